// DebuggerPortTarget: a hardware debugger watching I/O port 0x99CC through a
// processor I/O breakpoint, optionally with a text buffer it shares.
#pragma once

#include "diag/debug_output_target.h"

// Bit 0 of this model-specific register is set and tested by the arming sequence.
inline constexpr UINT32 DebuggerEnableMsr = 0xC001100A;
inline constexpr UINT64 DebuggerEnableMsrBit = 0x1;
// Breakpoint 2 globally enabled (bit 5), the bit that always reads 1 (bit 10),
// break on I/O access (bits 25:24 = 10b), one byte (bits 27:26 = 00b).
inline constexpr UINT64 DebuggerDr7Value = 0x2000420;
// CR4.DE: debugging extensions, which make the I/O breakpoint form valid.
inline constexpr UINT64 Cr4DebuggingExtensions = 0x8;

extern const DebugOutputTarget DebuggerPortTarget;

// The debugger port test for the given switches: FALSE when the target is
// off, TRUE when forced on, else whether a debugger has put 0x99CC into DR2.
BOOLEAN DebuggerPortSupportedWith(BOOLEAN OutputOn, BOOLEAN ForceOn);
// DebuggerPortSupportedWith the build's switches.
BOOLEAN DebuggerPortIsSupported(void);

// The enabling MSR bit, the DR7 breakpoint bits and CR4.DE are all set,
// tested in this order up to the first that is not.
BOOLEAN DebuggerPortArmed(void);

// The arming sequence: completes the I/O breakpoint on port 0x99CC unless it
// is already armed. DR7 is replaced, not merged.
void DebuggerPortInitialize(void);

// The buffer's filter word when there is a buffer; TRUE in both cases.
BOOLEAN DebuggerPortQueryFilter(UINT64 *Filter);

// Collected in the buffer, signalled directly, or dropped, as the buffer asks.
void DebuggerPortWriteText(const UINT8 *Text, UINTN Length);
