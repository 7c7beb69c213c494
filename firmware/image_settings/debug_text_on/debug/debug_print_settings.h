// Debug print settings of the test images that show the driver's lines on a
// serial device: the product's, but the lines go to the debug output targets
// too.
#pragma once

#include "efi_base.h"

inline constexpr UINT8 DebugSwitches = 0x2F;
inline constexpr UINT32 ProtocolLevelMask = 0x80000046;
inline constexpr UINT32 MessageLevelMask = 0xFFFFFFFF;

inline constexpr BOOLEAN DebugTextToOutputTargets = TRUE;
