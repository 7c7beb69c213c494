// Debug output settings of ErrorLogDxeSerial: the direct serial output at the
// second legacy 16550 (I/O 0x2F8, QEMU's -device isa-serial,iobase=0x2f8),
// the UART writer off so that only one target writes to that port.
#pragma once

#include "efi_base.h"

inline constexpr BOOLEAN FramedPortOutputOn = FALSE;
inline constexpr BOOLEAN SerialDirectOutputOn = TRUE;
inline constexpr BOOLEAN UartOutputOn = FALSE;
// The debugger port target is tested for a debugger only when this is on.
inline constexpr BOOLEAN DebuggerPortOutputOn = TRUE;
// Count the debugger port as supported without testing DR2.
inline constexpr BOOLEAN DebuggerPortForceOn = FALSE;
// I/O port of the framed output.
inline constexpr UINT16 FramedPortNumber = 0x0080;
// Register base of the direct serial output, and the fixed base of the UART
// writer: up to 0xFFFF an I/O port base, above it a memory-mapped base.
inline constexpr UINT64 SerialPortBase = 0x2F8;
