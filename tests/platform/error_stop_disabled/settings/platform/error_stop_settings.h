// The fatal stop switched off, for the test program that checks it returns.
#pragma once

#include "efi_base.h"

inline constexpr BOOLEAN ErrorStopEnabled = FALSE;
