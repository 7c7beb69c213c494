// Build-time settings of the debug output targets, fixed when the driver is
// built (their defaults here; a build changes one with a line of a
// .settings file, cmake/settings.cmake).
#pragma once

#include "efi_base.h"

// The framed port, direct serial and UART targets test no hardware: their
// IsSupported answers the switch as built.
#ifndef PcdFramedPortOutputOn
#define PcdFramedPortOutputOn FALSE
#endif
inline constexpr BOOLEAN FramedPortOutputOn = PcdFramedPortOutputOn;

#ifndef PcdSerialDirectOutputOn
#define PcdSerialDirectOutputOn FALSE
#endif
inline constexpr BOOLEAN SerialDirectOutputOn = PcdSerialDirectOutputOn;

#ifndef PcdUartOutputOn
#define PcdUartOutputOn TRUE
#endif
inline constexpr BOOLEAN UartOutputOn = PcdUartOutputOn;

// The debugger port target is tested for a debugger only when this is on.
#ifndef PcdDebuggerPortOutputOn
#define PcdDebuggerPortOutputOn TRUE
#endif
inline constexpr BOOLEAN DebuggerPortOutputOn = PcdDebuggerPortOutputOn;

// Count the debugger port as supported without testing DR2.
#ifndef PcdDebuggerPortForceOn
#define PcdDebuggerPortForceOn FALSE
#endif
inline constexpr BOOLEAN DebuggerPortForceOn = PcdDebuggerPortForceOn;

// I/O port of the framed output.
#ifndef PcdFramedPortNumber
#define PcdFramedPortNumber 0x0080
#endif
inline constexpr UINT16 FramedPortNumber = PcdFramedPortNumber;

// Register base of the direct serial output, and the fixed base of the UART
// writer: up to 0xFFFF an I/O port base, above it a memory-mapped base.
#ifndef PcdSerialPortBase
#define PcdSerialPortBase 0x3F8
#endif
inline constexpr UINT64 SerialPortBase = PcdSerialPortBase;
