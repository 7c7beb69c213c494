// Build-time settings of the debug print, fixed when the driver is built as
// a platform's fixed PCDs are. Each default stands here; a build changes a
// setting with one line of a .settings file (cmake/settings.cmake), which
// defines its Pcd name for every source of that build.
#pragma once

#include "efi_base.h"

// Bit 0: assertions on; bit 1: debug printing on.
#ifndef PcdDebugSwitches
#define PcdDebugSwitches 0x2F
#endif
inline constexpr UINT8 DebugSwitches = PcdDebugSwitches;

// Levels DebugPrint hands to the protocol: bits 31, 6, 2 and 1.
#ifndef PcdProtocolLevelMask
#define PcdProtocolLevelMask 0x80000046
#endif
inline constexpr UINT32 ProtocolLevelMask = PcdProtocolLevelMask;

// Levels IsMessageLevelOn accepts.
#ifndef PcdMessageLevelMask
#define PcdMessageLevelMask 0xFFFFFFFF
#endif
inline constexpr UINT32 MessageLevelMask = PcdMessageLevelMask;

// TRUE: every line DebugPrint hands to DebugPrintProtocol is also formatted
// by the driver itself and written to each supported debug output target
// (direct serial port, UART writer, ...), also while no DebugPrintProtocol
// is installed. FALSE: the protocol alone receives the driver's lines.
#ifndef PcdDebugTextToOutputTargets
#define PcdDebugTextToOutputTargets FALSE
#endif
inline constexpr BOOLEAN DebugTextToOutputTargets = PcdDebugTextToOutputTargets;
