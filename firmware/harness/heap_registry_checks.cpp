// The heap-buffer registry in firmware, both ways the driver can meet it:
// standard scenario, no registry present, so the driver publishes its own
// (Version 1, and an empty list, since OVMF hands over no heap-buffer HOBs);
// join-registry scenario, the harness publishes a registry with one buffer
// before the driver starts, and the driver must join it: no second registry,
// the harness's list left as it was.
#include "efi_guid.h"
#include "firmware/harness/check.h"
#include "firmware/harness/check_groups.h"
#include "firmware/harness/console.h"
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

// Counts the GUID HOBs named like heap buffers in the firmware's HOB list.
UINTN CountHeapBufferHobs(HarnessContext &Context) {
  const EFI_SYSTEM_TABLE *St = Context.SystemTable;
  const UINT8 *Hob = nullptr;
  for (UINTN I = 0; I < St->NumberOfTableEntries; ++I) {
    const EFI_GUID &G = St->ConfigurationTable[I].VendorGuid;
    const UINT8 *A = reinterpret_cast<const UINT8 *>(&G);
    const UINT8 *B = reinterpret_cast<const UINT8 *>(&HobListGuid);
    bool Same = true;
    for (UINTN K = 0; K < sizeof(EFI_GUID); ++K) Same = Same && A[K] == B[K];
    if (Same) Hob = static_cast<const UINT8 *>(St->ConfigurationTable[I].VendorTable);
  }
  if (Hob == nullptr) return 0;
  UINTN Count = 0;
  for (UINTN Steps = 0; Steps < 100000; ++Steps) {
    const UINT16 Type = static_cast<UINT16>(Hob[0] | (Hob[1] << 8));
    const UINT16 Length = static_cast<UINT16>(Hob[2] | (Hob[3] << 8));
    if (Type == 0xFFFF || Length < 8) break;
    if (Type == 0x0004) {
      const UINT8 *B = reinterpret_cast<const UINT8 *>(&HeapBufferHobGuid);
      bool Same = true;
      for (UINTN K = 0; K < sizeof(EFI_GUID); ++K) Same = Same && Hob[8 + K] == B[K];
      if (Same) ++Count;
    }
    Hob += Length;
  }
  return Count;
}

}  // namespace

void RunHeapRegistryChecks(HarnessContext &Context) {
  CheckValue("registry/firmware-hands-over-no-heap-buffer-hobs", CountHeapBufferHobs(Context), 0);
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
  CheckValue("registry/version-1", Registry->Version, HeapRegistryVersion);
  Check("registry/list-empty-next-is-head", Registry->Head.Next == &Registry->Head);
  Check("registry/list-empty-prev-is-head", Registry->Head.Prev == &Registry->Head);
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
