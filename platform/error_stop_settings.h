// Build-time setting of the fatal stop, fixed when the driver is built (its
// default here; a build changes it with a line of a .settings file,
// cmake/settings.cmake).
#pragma once

#include "efi_base.h"

// FALSE: ErrorStop does nothing but return.
#ifndef PcdErrorStopEnabled
#define PcdErrorStopEnabled TRUE
#endif
inline constexpr BOOLEAN ErrorStopEnabled = PcdErrorStopEnabled;
