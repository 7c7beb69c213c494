// FramedPortTarget: text framed by start and end markers on the POST-code port.
#pragma once

#include "diag/debug_output_targets.h"

// Read from the most significant byte, the ASCII letters _STR and _END.
inline constexpr UINT32 FramedPortStartMarker = 0x5F535452;
inline constexpr UINT32 FramedPortEndMarker = 0x5F454E44;

extern const DebugOutputTarget FramedPortTarget;

// The start marker (32 bits), each byte (8 bits), the end marker (32 bits).
void FramedPortWriteText(const UINT8 *Text, UINTN Length);
