// Build-time settings of the image entry, fixed when the driver is built
// (their defaults here; a build changes one with a line of a .settings file,
// cmake/settings.cmake).
#pragma once

#include "efi_base.h"

// Lowest accepted system-table revision; 0 switches the check off.
#ifndef PcdRequiredFirmwareRevision
#define PcdRequiredFirmwareRevision 0
#endif
inline constexpr UINT32 RequiredFirmwareRevision = PcdRequiredFirmwareRevision;

// Non-zero registers DriverUnload as the image's Unload function.
#ifndef PcdUnloadSupport
#define PcdUnloadSupport 0
#endif
inline constexpr UINT8 UnloadSupport = PcdUnloadSupport;
