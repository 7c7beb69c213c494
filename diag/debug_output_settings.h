// Build-time settings of the debug output targets. Only the targets' own
// sources include this header, so that an image can be built with other
// settings by putting another diag/debug_output_settings.h first on its
// include path.
#pragma once

#include "efi_base.h"

// The framed port, direct serial and UART targets test no hardware: their
// IsSupported answers the switch as built.
inline constexpr BOOLEAN FramedPortOutputOn = FALSE;
inline constexpr BOOLEAN SerialDirectOutputOn = FALSE;
inline constexpr BOOLEAN UartOutputOn = TRUE;
// The debugger port target is tested for a debugger only when this is on.
inline constexpr BOOLEAN DebuggerPortOutputOn = TRUE;
// Count the debugger port as supported without testing DR2.
inline constexpr BOOLEAN DebuggerPortForceOn = FALSE;
// I/O port of the framed output.
inline constexpr UINT16 FramedPortNumber = 0x0080;
// Register base of the direct serial output, and the fixed base of the UART
// writer: up to 0xFFFF an I/O port base, above it a memory-mapped base.
inline constexpr UINT64 SerialPortBase = 0x3F8;
