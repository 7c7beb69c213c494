// The debugger port signal: one 32-bit output to the port in the low half of
// Command, with EDX = Command, EAX = Value and EBX = Count loaded. The I/O
// breakpoint set by the arming sequence stops the processor at this output,
// and the debugger reads the three registers.
#pragma once

#include "efi_base.h"

inline constexpr UINT16 DebuggerPortNumber = 0x99CC;
// Port number in the low half, 0xC0BF in the high half.
inline constexpr UINT32 DebuggerPortCommand = 0xC0BF99CC;

void SignalDebuggerPort(UINT32 Command, UINT32 Value, UINT32 Count);
