// The driver's set-once globals: both sets of service pointers and the
// record variant.
#include "base/service_globals.h"

#include "base/record_variant.h"
#include "driver_state.h"

DRIVER_STATE constinit EFI_HANDLE ImageHandleGlobal = nullptr;
DRIVER_STATE constinit EFI_SYSTEM_TABLE *SystemTableGlobal = nullptr;
DRIVER_STATE constinit EFI_BOOT_SERVICES *BootServicesGlobal = nullptr;
DRIVER_STATE constinit EFI_RUNTIME_SERVICES *RuntimeServicesGlobal = nullptr;

// All four stay null until SaveDriverServices fills them together.
DRIVER_STATE constinit EFI_SYSTEM_TABLE *DriverSystemTable = nullptr;
DRIVER_STATE constinit EFI_BOOT_SERVICES *DriverBootServices = nullptr;
DRIVER_STATE constinit EFI_RUNTIME_SERVICES *DriverRuntimeServices = nullptr;
DRIVER_STATE constinit EFI_HANDLE DriverImageHandle = nullptr;

DRIVER_STATE constinit UINT8 RecordVariant = RecordVariantDefault;

void SaveDriverServices(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  // DriverSystemTable doubles as the "already filled" mark, so a second call keeps the first
  // tables and the first image handle.
  if (DriverSystemTable != nullptr) {
    return;
  }
  DriverSystemTable = SystemTable;
  // SystemTable is dereferenced without a check, so the caller must pass a valid one whose service
  // pointers are already set.
  DriverBootServices = SystemTable->BootServices;
  DriverRuntimeServices = SystemTable->RuntimeServices;
  DriverImageHandle = ImageHandle;
}
