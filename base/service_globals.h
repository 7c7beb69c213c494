// The two sets of global service pointers that every layer reads. The
// start-up set is written by the first start-up steps; the driver set is
// written once by SaveDriverServices. Reading them pulls in nothing else.
#pragma once

#include "efi_system_table.h"

extern EFI_HANDLE ImageHandleGlobal;
extern EFI_SYSTEM_TABLE *SystemTableGlobal;
extern EFI_BOOT_SERVICES *BootServicesGlobal;
extern EFI_RUNTIME_SERVICES *RuntimeServicesGlobal;

extern EFI_SYSTEM_TABLE *DriverSystemTable;
extern EFI_BOOT_SERVICES *DriverBootServices;
extern EFI_RUNTIME_SERVICES *DriverRuntimeServices;
extern EFI_HANDLE DriverImageHandle;

// Fills the driver set once; later calls change nothing.
void SaveDriverServices(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);
