#include "core/driver_entry.h"

#include "core/driver_init.h"
#include "base/service_globals.h"
#include "diag/debug_output_targets.h"
#include "debug/debug_print.h"
#include "handoff/heap_buffer_registry.h"
#include "handoff/hob_list.h"

namespace {

EFI_STATUS EFIAPI UnloadImageResources(EFI_HANDLE) { return EFI_SUCCESS; }

}  // namespace

EFI_STATUS CaptureServiceTables(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  ImageHandleGlobal = ImageHandle;
  SystemTableGlobal = SystemTable;
  BootServicesGlobal = SystemTable->BootServices;
  return EFI_SUCCESS;
}

EFI_STATUS CaptureRuntimeServices(EFI_HANDLE, EFI_SYSTEM_TABLE *SystemTable) {
  RuntimeServicesGlobal = SystemTable->RuntimeServices;
  return EFI_SUCCESS;
}

// Holds the third place of the fixed six-step sequence, a place this driver
// has nothing for: it stays so that the steps keep their order and positions.
EFI_STATUS EmptyStartupStep(EFI_HANDLE, EFI_SYSTEM_TABLE *) { return EFI_SUCCESS; }

// The fixed start-up order: the debug output targets come last, after the HOB
// list and the heap-buffer registry that one of them looks its buffer up in.
void RunStartupSteps(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  AssertStatus(CaptureServiceTables(ImageHandle, SystemTable));
  AssertStatus(CaptureRuntimeServices(ImageHandle, SystemTable));
  AssertStatus(EmptyStartupStep(ImageHandle, SystemTable));
  AssertStatus(CaptureHobList(ImageHandle, SystemTable));
  AssertStatus(InitHeapBufferRegistry(ImageHandle, SystemTable));
  AssertStatus(InitDebugOutputTargets());
}

// Empty on purpose: no start-up step takes anything that must be given back.
// The service pointers are only copies, and the heap-buffer registry and its
// nodes are published for the life of the firmware, where other drivers may
// already hold them.
void RunShutdownSteps(EFI_HANDLE, EFI_SYSTEM_TABLE *) {}

EFI_STATUS EFIAPI DriverUnload(EFI_HANDLE ImageHandle) {
  EFI_STATUS Status = UnloadImageResources(ImageHandle);
  if (!EfiError(Status)) {
    RunShutdownSteps(ImageHandle, SystemTableGlobal);
  }
  return Status;
}

EFI_STATUS DriverEntryWith(UINT32 RequiredRevision, BOOLEAN RegisterUnload, EFI_HANDLE ImageHandle,
                           EFI_SYSTEM_TABLE *SystemTable) {
  if (RequiredRevision != 0 && SystemTable->Hdr.Revision < RequiredRevision) {
    return EFI_INCOMPATIBLE_VERSION;
  }

  RunStartupSteps(ImageHandle, SystemTable);

  if (RegisterUnload) {
    EFI_LOADED_IMAGE_PROTOCOL *LoadedImage = nullptr;
    EFI_STATUS Status = BootServicesGlobal->HandleProtocol(ImageHandle, &LoadedImageProtocolGuid,
                                                           reinterpret_cast<void **>(&LoadedImage));
    AssertStatus(Status);
    if (!EfiError(Status) && LoadedImage != nullptr) {
      LoadedImage->Unload = DriverUnload;
    }
  }

  EFI_STATUS Status = InitializeDriver(ImageHandle, SystemTable);
  if (EfiError(Status)) {
    RunShutdownSteps(ImageHandle, SystemTable);
  }
  return Status;
}

extern "C" EFI_STATUS EFIAPI DriverEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  return DriverEntryWith(RequiredFirmwareRevision, UnloadSupport != 0, ImageHandle, SystemTable);
}
