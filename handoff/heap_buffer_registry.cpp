
#include "handoff/heap_buffer_registry.h"

#include "base/mem_ops.h"
#include "base/service_globals.h"
#include "driver_state.h"
#include "handoff/heap_buffer_list.h"
#include "handoff/hob_list.h"
#include "platform/error_stop.h"

// Zero until InitHeapBufferRegistry fills it (Version too) before installing
// it: zero state takes no bytes of the image file.
DRIVER_STATE constinit HeapRegistryInterface HeapRegistry = {};
DRIVER_STATE constinit ListLink *HeapRegistryHead = nullptr;

namespace {

// Where a heap-buffer HOB keeps its header, and the first byte past its
// payload counted from the HOB's start.
constexpr UINTN HeapHobHeaderOffset = GuidHobDataOffset;
constexpr UINTN HeapHobPayloadOffset = HeapHobHeaderOffset + sizeof(HeapBufferHeader);

}  // namespace

EFI_STATUS ImportHeapBuffer(const HeapBufferHeader *Header, HeapBufferNode **Node) {
  const UINTN NodeSize = static_cast<UINTN>(Header->Size) + sizeof(HeapBufferNode);
  const bool Runtime = Header->PoolKind == HeapBufferRuntimePoolKind;
  auto *NewNode = static_cast<HeapBufferNode *>(Runtime ? AllocRuntimePool(NodeSize) : AllocBootPool(NodeSize));
  if (NewNode == nullptr) {
    // The stop returns where the environment lets it.
    ErrorStop(Runtime ? ErrorStopRuntimePoolExhausted : ErrorStopBootPoolExhausted);
    return EFI_UNSUPPORTED;
  }
  *Node = NewNode;
  MemCopy(&NewNode->Header, Header, sizeof(HeapBufferHeader));
  ListAppend(HeapRegistryHead, &NewNode->Link);
  return EFI_SUCCESS;
}

void ImportHeapBufferHobs(void) {
  // The search tests the HOB it is given, so it must resume at NextHob; passing Hob again would
  // find the same one forever.
  for (const HobGenericHeader *Hob = FindFirstGuidHob(&HeapBufferHobGuid); Hob != nullptr;
       Hob = FindNextGuidHob(&HeapBufferHobGuid, NextHob(Hob))) {
    // A HOB too short for a header, or whose payload reaches past its own
    // end, is skipped: copying it would read beyond the HOB.
    if (Hob->HobLength < HeapHobPayloadOffset) {
      continue;
    }
    const UINT8 *HobBytes = reinterpret_cast<const UINT8 *>(Hob);
    HeapBufferHeader Header;
    __builtin_memcpy(&Header, HobBytes + HeapHobHeaderOffset, sizeof Header);
    if (Header.Signature != HeapBufferSignature || Header.ImportFlag != HeapBufferImportWanted) {
      continue;
    }
    // A payload that ends exactly at HobLength is accepted.
    if (HeapHobPayloadOffset + static_cast<UINTN>(Header.Size) > Hob->HobLength) {
      continue;
    }
    HeapBufferNode *Node = nullptr;
    if (ImportHeapBuffer(&Header, &Node) == EFI_SUCCESS) {
      MemCopy(reinterpret_cast<UINT8 *>(Node) + HeapBufferPayloadOffset, HobBytes + HeapHobPayloadOffset,
              Header.Size);
    }
  }
}

EFI_STATUS InitHeapBufferRegistry(EFI_HANDLE, EFI_SYSTEM_TABLE *) {
  HeapRegistryInterface *Found = nullptr;
  const EFI_STATUS Located = BootServicesGlobal->LocateProtocol(&HeapBufferRegistryProtocolGuid, nullptr,
                                                                reinterpret_cast<void **>(&Found));
  // An instance installed without an interface has no list to join.
  if (Located == EFI_SUCCESS && Found != nullptr) {
    // Joining imports no HOBs and leaves this driver's own record unpublished.
    HeapRegistryHead = &Found->Head;
    return EFI_SUCCESS;
  }

  HeapRegistry.Version = HeapRegistryVersion;
  HeapRegistryHead = ListInit(&HeapRegistry.Head);
  ImportHeapBufferHobs();

  // A NULL handle asks the firmware to create a new one for the protocol.
  EFI_HANDLE Handle = nullptr;
  const EFI_STATUS Status = BootServicesGlobal->InstallProtocolInterface(
      &Handle, &HeapBufferRegistryProtocolGuid, EFI_NATIVE_INTERFACE, &HeapRegistry);
  if (Status != EFI_SUCCESS) {
    ErrorStop(ErrorStopRegistryInstallFailed);
  }
  return Status;
}

void *AllocPoolOfType(UINT32 MemoryType, UINTN Size) {
  void *Buffer = nullptr;
  if (EfiError(BootServicesGlobal->AllocatePool(MemoryType, Size, &Buffer))) {
    return nullptr;
  }
  return Buffer;
}

void *AllocBootPool(UINTN Size) { return AllocPoolOfType(EfiBootServicesData, Size); }

void *AllocRuntimePool(UINTN Size) { return AllocPoolOfType(EfiRuntimeServicesData, Size); }
