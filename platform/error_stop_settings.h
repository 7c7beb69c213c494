// Build-time setting of the fatal stop. Put another
// platform/error_stop_settings.h first on the include path to build it with
// the stop switched off.
#pragma once

#include "efi_base.h"

// FALSE: ErrorStop does nothing but return.
inline constexpr BOOLEAN ErrorStopEnabled = TRUE;
