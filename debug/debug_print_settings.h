// Build-time settings of the debug print. Put another
// debug/debug_print_settings.h first on the include path to build an image
// with other settings (firmware/image_settings/README.md lists the test
// images' ones).
#pragma once

#include "efi_base.h"

// Bit 0: assertions on; bit 1: debug printing on.
inline constexpr UINT8 DebugSwitches = 0x2F;
// Levels DebugPrint hands to the protocol: bits 31, 6, 2 and 1.
inline constexpr UINT32 ProtocolLevelMask = 0x80000046;
// Levels IsMessageLevelOn accepts.
inline constexpr UINT32 MessageLevelMask = 0xFFFFFFFF;

// TRUE: every line DebugPrint hands to DebugPrintProtocol is also formatted
// by the driver itself and written to each supported debug output target
// (direct serial port, UART writer, ...), also while no DebugPrintProtocol
// is installed. FALSE: the protocol alone receives the driver's lines.
inline constexpr BOOLEAN DebugTextToOutputTargets = FALSE;
