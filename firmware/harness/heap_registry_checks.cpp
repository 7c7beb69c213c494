// The heap-buffer registry in firmware, both ways the driver can meet it:
// no registry present (standard and flash scenarios), so the driver imports
// the firmware's heap-buffer HOBs and publishes its own (OVMF hands over
// none, so its list is empty);
// join-registry scenario, the harness publishes a registry with one buffer
// before the driver starts, and the driver must join it: no second registry,
// the harness's list left as it was.
#include "base/guid_compare.h"
#include "efi_guid.h"
#include "firmware/harness/check.h"
#include "firmware/harness/check_groups.h"
#include "firmware/harness/console.h"
#include "firmware/harness/image_origin.h"
#include "heap_buffer_registry_protocol.h"

namespace {

constexpr UINTN MaxRegistryHandles = 8;
constexpr UINT32 OwnBufferHandle = 0xA0B1;
constexpr UINTN OwnPayloadSize = 16;

struct __attribute__((packed, aligned(8))) OwnHeapBuffer {
  HeapBufferNode Node;
  UINT8 Payload[OwnPayloadSize];
};
static_assert(offsetof(OwnHeapBuffer, Payload) == HeapBufferPayloadOffset);

constinit HeapRegistryInterface OwnRegistry = {};
constinit OwnHeapBuffer OwnBuffer = {};
constinit EFI_HANDLE OwnRegistryHandle = nullptr;

UINT8 PayloadByte(UINTN I) { return static_cast<UINT8>(0x5A ^ (I * 7)); }

// Every handle carrying the registry protocol, in the firmware's order.
UINTN LocateRegistryHandles(HarnessContext &Context, EFI_HANDLE *Handles) {
  UINTN Size = MaxRegistryHandles * sizeof(EFI_HANDLE);
  EFI_STATUS Status = Context.BootServices->LocateHandle(ByProtocol, &HeapBufferRegistryProtocolGuid, nullptr,
                                                         &Size, Handles);
  if (Status == EFI_NOT_FOUND) return 0;
  if (EfiError(Status)) {
    ConsolePrint("LocateHandle(registry): %r, %u bytes\n", Status, Size);
    return 0;
  }
  return Size / sizeof(EFI_HANDLE);
}

constexpr UINTN MaxHeapBuffers = 32;
constexpr UINTN MaxHobSteps = 100000;
constexpr UINT16 GuidHobType = 0x0004;
constexpr UINT16 EndOfHobList = 0xFFFF;
constexpr UINTN GuidHobDataOffset = 0x18;
constexpr UINTN HeapHobPayloadOffset = GuidHobDataOffset + sizeof(HeapBufferHeader);

// The heap buffers the firmware's own HOB list hands over for import (GUID
// HOBs of the heap-buffer name, signature "HEAP", import flag 1, the payload
// within the HOB), in list order: what a driver that publishes the registry
// must have imported. *Named: every GUID HOB of the heap-buffer name.
UINTN CollectImportableHeapBuffers(HarnessContext &Context, const HeapBufferHeader **Buffers, UINTN *Named) {
  const EFI_SYSTEM_TABLE *St = Context.SystemTable;
  const UINT8 *Hob = nullptr;
  for (UINTN I = 0; I < St->NumberOfTableEntries; ++I) {
    if (GuidsEqual(&St->ConfigurationTable[I].VendorGuid, &HobListGuid)) {
      Hob = static_cast<const UINT8 *>(St->ConfigurationTable[I].VendorTable);
    }
  }
  if (!Check("registry/hob-list-in-the-configuration-table", Hob != nullptr)) return 0;
  UINTN Count = 0;
  UINTN Hobs = 0;
  *Named = 0;
  for (UINTN Steps = 0; Steps < MaxHobSteps; ++Steps, ++Hobs) {
    const UINT16 Type = static_cast<UINT16>(Hob[0] | (Hob[1] << 8));
    const UINT16 Length = static_cast<UINT16>(Hob[2] | (Hob[3] << 8));
    if (Type == EndOfHobList || Length < 8) break;
    if (Type == GuidHobType && Length >= GuidHobDataOffset &&
        GuidsEqual(reinterpret_cast<const EFI_GUID *>(Hob + 8), &HeapBufferHobGuid)) {
      ++*Named;
      const auto *Header = reinterpret_cast<const HeapBufferHeader *>(Hob + GuidHobDataOffset);
      if (Length >= HeapHobPayloadOffset && Header->Signature == HeapBufferSignature &&
          Header->ImportFlag == HeapBufferImportWanted && Header->Size <= Length - HeapHobPayloadOffset) {
        if (Count < MaxHeapBuffers) Buffers[Count] = Header;
        ++Count;
      }
    }
    Hob += Length;
  }
  ConsolePrint("HOB list: %u HOBs, %u named as heap buffers, %u to import\n", Hobs, *Named, Count);
  return Count;
}

}  // namespace

// The registry the driver published from the firmware's real HOB list: one
// registry, in the driver's own image, Version 1, and a list holding a copy
// of exactly the importable heap buffers, header and payload, in HOB order.
void RunHeapRegistryChecks(HarnessContext &Context) {
  const HeapBufferHeader *Expected[MaxHeapBuffers] = {};
  UINTN Named = 0;
  const UINTN ExpectedCount = CollectImportableHeapBuffers(Context, Expected, &Named);
  // OVMF hands over none: the node checks below compare no bytes there, and
  // a firmware that starts to hand some over shows up here first.
  CheckValue("registry/firmware-hands-over-no-heap-buffer-hobs", Named, 0);
  if (!Check("registry/hob-buffers-within-capacity", ExpectedCount <= MaxHeapBuffers)) return;
  EFI_HANDLE Handles[MaxRegistryHandles] = {};
  const UINTN Count = LocateRegistryHandles(Context, Handles);
  if (!CheckValue("registry/driver-installed-exactly-one", Count, 1)) return;

  HeapRegistryInterface *Registry = nullptr;
  EFI_STATUS Status = Context.BootServices->HandleProtocol(Handles[0], &HeapBufferRegistryProtocolGuid,
                                                           reinterpret_cast<void **>(&Registry));
  if (!CheckStatus("registry/interface-found", Status, EFI_SUCCESS) ||
      !Check("registry/interface-not-null", Registry != nullptr)) {
    return;
  }
  Check("registry/interface-in-the-driver-image",
        Context.DriverImage != nullptr && ImageHolds(Context.DriverImage, Registry));
  CheckValue("registry/version-1", Registry->Version, HeapRegistryVersion);

  UINTN Nodes = 0;
  bool Linked = true;
  bool Same = true;
  const ListLink *Previous = &Registry->Head;
  for (const ListLink *Link = Registry->Head.Next; Link != &Registry->Head && Nodes <= MaxHeapBuffers;
       Link = Link->Next, ++Nodes) {
    Linked = Linked && Link->Prev == Previous;
    const auto *Node = reinterpret_cast<const HeapBufferNode *>(Link);
    if (Nodes < ExpectedCount) {
      const HeapBufferHeader *Hob = Expected[Nodes];
      Same = Same && BytesEqual(&Node->Header, Hob, sizeof(HeapBufferHeader)) &&
             BytesEqual(reinterpret_cast<const UINT8 *>(Node) + HeapBufferPayloadOffset, Hob + 1, Hob->Size);
    }
    Previous = Link;
  }
  CheckValue("registry/one-node-per-importable-hob", Nodes, ExpectedCount);
  Check("registry/nodes-copy-the-hobs-in-order", Same);
  Check("registry/list-linked-both-ways", Linked && Registry->Head.Prev == Previous);
}

void PrepareHeapRegistryJoin(HarnessContext &Context) {
  OwnBuffer.Node.Header.Signature = HeapBufferSignature;
  OwnBuffer.Node.Header.Handle = OwnBufferHandle;
  OwnBuffer.Node.Header.Size = OwnPayloadSize;
  OwnBuffer.Node.Header.PoolKind = 0;
  OwnBuffer.Node.Header.ImportFlag = HeapBufferImportWanted;
  for (UINTN I = 0; I < OwnPayloadSize; ++I) OwnBuffer.Payload[I] = PayloadByte(I);
  OwnRegistry.Version = HeapRegistryVersion;
  OwnRegistry.Head.Next = &OwnBuffer.Node.Link;
  OwnRegistry.Head.Prev = &OwnBuffer.Node.Link;
  OwnBuffer.Node.Link.Next = &OwnRegistry.Head;
  OwnBuffer.Node.Link.Prev = &OwnRegistry.Head;
  Context.OwnHeapRegistry = &OwnRegistry;
  CheckStatus("registry-join/harness-registry-installed",
              Context.BootServices->InstallProtocolInterface(&OwnRegistryHandle, &HeapBufferRegistryProtocolGuid,
                                                             EFI_NATIVE_INTERFACE, &OwnRegistry),
              EFI_SUCCESS);
}

void RunHeapRegistryJoinChecks(HarnessContext &Context) {
  EFI_HANDLE Handles[MaxRegistryHandles] = {};
  const UINTN Count = LocateRegistryHandles(Context, Handles);
  if (CheckValue("registry-join/still-exactly-one-registry", Count, 1)) {
    Check("registry-join/the-one-is-the-harness-handle", Handles[0] == OwnRegistryHandle);
    void *Interface = nullptr;
    Context.BootServices->HandleProtocol(Handles[0], &HeapBufferRegistryProtocolGuid, &Interface);
    Check("registry-join/the-one-is-the-harness-interface", Interface == &OwnRegistry);
  }
  CheckValue("registry-join/version-unchanged", OwnRegistry.Version, HeapRegistryVersion);
  // The driver imports nothing when it joins: the list still holds exactly
  // the harness's one buffer, linked both ways, with its bytes intact.
  Check("registry-join/list-head-next-is-buffer", OwnRegistry.Head.Next == &OwnBuffer.Node.Link);
  Check("registry-join/list-head-prev-is-buffer", OwnRegistry.Head.Prev == &OwnBuffer.Node.Link);
  Check("registry-join/buffer-links-back-to-head",
        OwnBuffer.Node.Link.Next == &OwnRegistry.Head && OwnBuffer.Node.Link.Prev == &OwnRegistry.Head);
  bool Intact = OwnBuffer.Node.Header.Signature == HeapBufferSignature &&
                OwnBuffer.Node.Header.Handle == OwnBufferHandle && OwnBuffer.Node.Header.Size == OwnPayloadSize;
  for (UINTN I = 0; I < OwnPayloadSize; ++I) Intact = Intact && OwnBuffer.Payload[I] == PayloadByte(I);
  Check("registry-join/buffer-bytes-intact", Intact);
}
