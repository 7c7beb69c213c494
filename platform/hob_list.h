// Access to the PI hand-off block list found in the configuration table.
#pragma once

#include "efi_system_table.h"

// Start-up step: locates and caches the HOB list. Always EFI_SUCCESS.
EFI_STATUS CaptureHobList(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);
