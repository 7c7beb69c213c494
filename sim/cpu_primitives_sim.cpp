// The simulated machine's instance of the processor primitives.
#include "platform/cpu_primitives.h"
#include "sim/machine.h"

using sim::Machine;
using sim::Op;

extern "C" {

// The second argument of the machine's port and memory calls is the access width in bytes; it has
// to match the width of the type the result is cut to.
UINT8 IoPortRead8(UINT16 Port) { return static_cast<UINT8>(Machine::Get().PortRead(Port, 1)); }
UINT16 IoPortRead16(UINT16 Port) { return static_cast<UINT16>(Machine::Get().PortRead(Port, 2)); }
UINT32 IoPortRead32(UINT16 Port) { return static_cast<UINT32>(Machine::Get().PortRead(Port, 4)); }
// Writes return the value they were given, as the x86 instance does, and do not read the port
// back.
UINT8 IoPortWrite8(UINT16 Port, UINT8 Value) {
  Machine::Get().PortWrite(Port, 1, Value);
  return Value;
}
UINT16 IoPortWrite16(UINT16 Port, UINT16 Value) {
  Machine::Get().PortWrite(Port, 2, Value);
  return Value;
}
UINT32 IoPortWrite32(UINT16 Port, UINT32 Value) {
  Machine::Get().PortWrite(Port, 4, Value);
  return Value;
}

UINT8 MemIoRead8(UINT64 Address) { return static_cast<UINT8>(Machine::Get().MmioRead(Address, 1)); }
UINT16 MemIoRead16(UINT64 Address) { return static_cast<UINT16>(Machine::Get().MmioRead(Address, 2)); }
UINT32 MemIoRead32(UINT64 Address) { return static_cast<UINT32>(Machine::Get().MmioRead(Address, 4)); }
// MemIoOr16 and MemIoAnd16 pass the result of the 16-bit write on, so their callers see the merged
// value that was written, not a fresh read.
UINT8 MemIoWrite8(UINT64 Address, UINT8 Value) {
  Machine::Get().MmioWrite(Address, 1, Value);
  return Value;
}
UINT16 MemIoWrite16(UINT64 Address, UINT16 Value) {
  Machine::Get().MmioWrite(Address, 2, Value);
  return Value;
}
UINT32 MemIoWrite32(UINT64 Address, UINT32 Value) {
  Machine::Get().MmioWrite(Address, 4, Value);
  return Value;
}

UINT64 MsrRead64(UINT32 Index) { return Machine::Get().MsrReadOp(Index); }
UINT64 MsrWrite64(UINT32 Index, UINT64 Value) {
  Machine::Get().MsrWriteOp(Index, Value);
  return Value;
}

// Regs is in the order EAX, EBX, ECX, EDX. A null pointer skips that register, so a caller can ask
// for just the ones it needs.
void CpuidQuery(UINT32 Leaf, UINT32 *Eax, UINT32 *Ebx, UINT32 *Ecx, UINT32 *Edx) {
  UINT32 Regs[4];
  Machine::Get().CpuidOp(Leaf, Regs);
  if (Eax != nullptr) *Eax = Regs[0];
  if (Ebx != nullptr) *Ebx = Regs[1];
  if (Ecx != nullptr) *Ecx = Regs[2];
  if (Edx != nullptr) *Edx = Regs[3];
}

// TscWaitTicks spins on these two calls alone, so simulated time has to move forward in one of
// them for a delay to end.
UINT64 TscRead(void) { return Machine::Get().TscReadOp(); }
void CpuPause(void) { Machine::Get().PauseOp(); }

// The Op tag and the machine field passed with it have to name the same register.
UINT64 Cr4Read(void) { return Machine::Get().RegisterRead(Op::Cr4Read, Machine::Get().cr4); }
UINT64 Cr4Write(UINT64 Value) {
  Machine::Get().RegisterWrite(Op::Cr4Write, Machine::Get().cr4, Value);
  return Value;
}
UINT64 Dr2Read(void) { return Machine::Get().RegisterRead(Op::Dr2Read, Machine::Get().dr2); }
UINT64 Dr2Write(UINT64 Value) {
  Machine::Get().RegisterWrite(Op::Dr2Write, Machine::Get().dr2, Value);
  return Value;
}
UINT64 Dr3Read(void) { return Machine::Get().RegisterRead(Op::Dr3Read, Machine::Get().dr3); }
UINT64 Dr7Read(void) { return Machine::Get().RegisterRead(Op::Dr7Read, Machine::Get().dr7); }
UINT64 Dr7Write(UINT64 Value) {
  Machine::Get().RegisterWrite(Op::Dr7Write, Machine::Get().dr7, Value);
  return Value;
}

void DebuggerPortOutput(UINT32 Edx, UINT32 Eax, UINT32 Ebx) { Machine::Get().DebuggerSignalOp(Edx, Eax, Ebx); }

// ErrorStopDisplay asks this once: a nonzero answer makes it return, while 0 sends it into its
// endless display loop.
UINT16 ErrorStopExitProbe(void) { return Machine::Get().ExitProbeOp(); }

}  // extern "C"
