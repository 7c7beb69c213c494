// Debug output settings of ErrorLogDxeUartPci: the UART writer (always on)
// behind its PCI path; the base it gives an unassigned BAR lies in the I/O
// window the flash boot's test peers open on the bridge before PCI
// enumeration (0x6000-0x6FFF).
#pragma once

#include "efi_base.h"

inline constexpr BOOLEAN FramedPortOutputOn = FALSE;
inline constexpr BOOLEAN SerialDirectOutputOn = FALSE;
inline constexpr BOOLEAN UartOutputOn = TRUE;
// The debugger port target is tested for a debugger only when this is on.
inline constexpr BOOLEAN DebuggerPortOutputOn = TRUE;
// Count the debugger port as supported without testing DR2.
inline constexpr BOOLEAN DebuggerPortForceOn = FALSE;
// I/O port of the framed output.
inline constexpr UINT16 FramedPortNumber = 0x0080;
// Register base of the direct serial output, and the default base the UART
// writer gives an unassigned BAR.
inline constexpr UINT64 SerialPortBase = 0x6000;
