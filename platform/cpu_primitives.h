// The instruction-level operations the driver needs. Two instances answer
// these declarations, chosen at link time: platform/x86/ (the real
// instructions, firmware image only) and sim/ (the simulated machine, host
// binaries only). Nothing above this layer knows which one it runs on.
#pragma once

#include "efi_base.h"

extern "C" {

UINT8 IoPortRead8(UINT16 Port);
UINT16 IoPortRead16(UINT16 Port);
UINT32 IoPortRead32(UINT16 Port);
UINT8 IoPortWrite8(UINT16 Port, UINT8 Value);
UINT16 IoPortWrite16(UINT16 Port, UINT16 Value);
UINT32 IoPortWrite32(UINT16 Port, UINT32 Value);

// One access of exactly the stated width, never merged, split, elided or
// moved across neighbouring accesses.
UINT8 MemIoRead8(UINT64 Address);
UINT16 MemIoRead16(UINT64 Address);
UINT32 MemIoRead32(UINT64 Address);
UINT8 MemIoWrite8(UINT64 Address, UINT8 Value);
UINT16 MemIoWrite16(UINT64 Address, UINT16 Value);
UINT32 MemIoWrite32(UINT64 Address, UINT32 Value);

UINT64 MsrRead64(UINT32 Index);
UINT64 MsrWrite64(UINT32 Index, UINT64 Value);

// CPUID for a leaf with no sub-leaf selected; each register is stored through
// its pointer when that pointer is not NULL.
void CpuidQuery(UINT32 Leaf, UINT32 *Eax, UINT32 *Ebx, UINT32 *Ecx, UINT32 *Edx);

UINT64 TscRead(void);
void CpuPause(void);

UINT64 Cr4Read(void);
UINT64 Cr4Write(UINT64 Value);
UINT64 Dr2Read(void);
UINT64 Dr2Write(UINT64 Value);
UINT64 Dr3Read(void);
UINT64 Dr7Read(void);
UINT64 Dr7Write(UINT64 Value);

// One 32-bit port output with EDX = Edx (the port is its low 16 bits),
// EAX = Eax (the value written) and EBX = Ebx: a debugger stopped at the
// output reads all three registers.
void DebuggerPortOutput(UINT32 Edx, UINT32 Eax, UINT32 Ebx);

// Asks the execution environment whether a fatal stop may return: CPUID leaf
// 0xBACCD00B with RBX 2 and SI 0, answering SI. Real processors leave SI at 0.
UINT16 ErrorStopExitProbe(void);

}  // extern "C"
