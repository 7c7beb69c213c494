// Image entry, the start-up sequence and the shutdown step.
#pragma once

#include "core/driver_entry_settings.h"
#include "efi_system_table.h"

extern "C" EFI_STATUS EFIAPI DriverEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);

// The start-up sequence proper, with the revision check and unload
// registration constants as arguments so that every setting can be exercised.
EFI_STATUS DriverEntryWith(UINT32 RequiredRevision, BOOLEAN RegisterUnload, EFI_HANDLE ImageHandle,
                           EFI_SYSTEM_TABLE *SystemTable);

void RunStartupSteps(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);
void RunShutdownSteps(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);
EFI_STATUS EFIAPI DriverUnload(EFI_HANDLE ImageHandle);

EFI_STATUS CaptureServiceTables(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);
EFI_STATUS CaptureRuntimeServices(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);
EFI_STATUS EmptyStartupStep(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);
