// Debug text settings of the test images that show the driver's lines on a
// serial device: the lines go to the debug output targets too.
#pragma once

#include "efi_base.h"

// TRUE: every line DebugPrint hands to DebugPrintProtocol is also formatted
// by the driver itself and written to each supported debug output target.
inline constexpr BOOLEAN DebugTextToOutputTargets = TRUE;
