// Build-time settings of the image entry. Put another
// core/driver_entry_settings.h first on the include path to build an image
// with other settings.
#pragma once

#include "efi_base.h"

// Lowest accepted system-table revision; 0 switches the check off.
inline constexpr UINT32 RequiredFirmwareRevision = 0;
// Non-zero registers DriverUnload as the image's Unload function.
inline constexpr UINT8 UnloadSupport = 0;
