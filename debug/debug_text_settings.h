// Build-time setting of the driver's own debug text. Only the debug print
// and the debug output targets include this header, so that an image can be
// built with the setting on by putting another debug/debug_text_settings.h
// first on its include path.
#pragma once

#include "efi_base.h"

// TRUE: every line DebugPrint hands to DebugPrintProtocol is also formatted
// by the driver itself and written to each supported debug output target
// (direct serial port, UART writer, ...), also while no DebugPrintProtocol
// is installed. FALSE: the protocol alone receives the driver's lines.
inline constexpr BOOLEAN DebugTextToOutputTargets = FALSE;
