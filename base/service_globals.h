// The two sets of global service pointers that every layer reads. The
// start-up set is written by the first start-up steps; the driver set is
// written once by SaveDriverServices. Reading them pulls in nothing else.
//
// Both sets point at the same firmware tables; which set a caller reads is
// fixed by what it is, not by convenience:
// - The start-up set (*Global) serves the services the start-up sequence
//   sets up and everything they call: debug/ (the debug print), handoff/
//   (HOB list, configuration table, heap-buffer registry), the start-up
//   steps and unload registration of core/driver_entry.cpp, and
//   CreateProtocolNotifyEvent, a general helper of the same kind.
// - The driver set (Driver*) serves the driver's own protocol work after
//   InitializeDriver has filled it: InitializeDriver's installation of
//   ErrorLogProtocol and the logger discovery of targets/.
// InitializeDriver therefore uses both: the installation goes through
// DriverBootServices, the notification set-up through CreateProtocolNotifyEvent.
// Keep each caller on its set: merging them changes which pointer a caller
// reads while SaveDriverServices keeps its first tables for good.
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
