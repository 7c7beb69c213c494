// The x86-64 instance of the processor primitives: each operation is the one
// instruction it names, in inline assembly. Linked into the firmware image
// only; host binaries link the simulated machine instead.
#include "platform/cpu_primitives.h"

namespace {

// Orders the compiler's memory accesses around a hardware access without
// emitting an instruction.
inline void CompilerBarrier() { __asm__ __volatile__("" ::: "memory"); }

}  // namespace

extern "C" {

UINT8 IoPortRead8(UINT16 Port) {
  UINT8 Value;
  __asm__ __volatile__("inb %w1, %b0" : "=a"(Value) : "Nd"(Port) : "memory");
  return Value;
}

UINT16 IoPortRead16(UINT16 Port) {
  UINT16 Value;
  __asm__ __volatile__("inw %w1, %w0" : "=a"(Value) : "Nd"(Port) : "memory");
  return Value;
}

UINT32 IoPortRead32(UINT16 Port) {
  UINT32 Value;
  __asm__ __volatile__("inl %w1, %k0" : "=a"(Value) : "Nd"(Port) : "memory");
  return Value;
}

UINT8 IoPortWrite8(UINT16 Port, UINT8 Value) {
  __asm__ __volatile__("outb %b0, %w1" : : "a"(Value), "Nd"(Port) : "memory");
  return Value;
}

UINT16 IoPortWrite16(UINT16 Port, UINT16 Value) {
  __asm__ __volatile__("outw %w0, %w1" : : "a"(Value), "Nd"(Port) : "memory");
  return Value;
}

UINT32 IoPortWrite32(UINT16 Port, UINT32 Value) {
  __asm__ __volatile__("outl %k0, %w1" : : "a"(Value), "Nd"(Port) : "memory");
  return Value;
}

// Memory-mapped accesses: one mov of exactly the stated width each, between
// two compiler barriers, so it is never merged, split, elided or reordered.
UINT8 MemIoRead8(UINT64 Address) {
  UINT8 Value;
  CompilerBarrier();
  __asm__ __volatile__("movb (%1), %b0" : "=q"(Value) : "r"(Address) : "memory");
  CompilerBarrier();
  return Value;
}

UINT16 MemIoRead16(UINT64 Address) {
  UINT16 Value;
  CompilerBarrier();
  __asm__ __volatile__("movw (%1), %w0" : "=r"(Value) : "r"(Address) : "memory");
  CompilerBarrier();
  return Value;
}

UINT32 MemIoRead32(UINT64 Address) {
  UINT32 Value;
  CompilerBarrier();
  __asm__ __volatile__("movl (%1), %k0" : "=r"(Value) : "r"(Address) : "memory");
  CompilerBarrier();
  return Value;
}

UINT8 MemIoWrite8(UINT64 Address, UINT8 Value) {
  CompilerBarrier();
  __asm__ __volatile__("movb %b0, (%1)" : : "q"(Value), "r"(Address) : "memory");
  CompilerBarrier();
  return Value;
}

UINT16 MemIoWrite16(UINT64 Address, UINT16 Value) {
  CompilerBarrier();
  __asm__ __volatile__("movw %w0, (%1)" : : "r"(Value), "r"(Address) : "memory");
  CompilerBarrier();
  return Value;
}

UINT32 MemIoWrite32(UINT64 Address, UINT32 Value) {
  CompilerBarrier();
  __asm__ __volatile__("movl %k0, (%1)" : : "r"(Value), "r"(Address) : "memory");
  CompilerBarrier();
  return Value;
}

UINT64 MsrRead64(UINT32 Index) {
  UINT32 Low;
  UINT32 High;
  __asm__ __volatile__("rdmsr" : "=a"(Low), "=d"(High) : "c"(Index) : "memory");
  return (static_cast<UINT64>(High) << 32) | Low;
}

UINT64 MsrWrite64(UINT32 Index, UINT64 Value) {
  const UINT32 Low = static_cast<UINT32>(Value);
  const UINT32 High = static_cast<UINT32>(Value >> 32);
  __asm__ __volatile__("wrmsr" : : "c"(Index), "a"(Low), "d"(High) : "memory");
  return Value;
}

void CpuidQuery(UINT32 Leaf, UINT32 *Eax, UINT32 *Ebx, UINT32 *Ecx, UINT32 *Edx) {
  UINT32 A;
  UINT32 B;
  UINT32 C;
  UINT32 D;
  // No sub-leaf is selected: ECX is left as it is.
  __asm__ __volatile__("cpuid" : "=a"(A), "=b"(B), "=c"(C), "=d"(D) : "a"(Leaf));
  if (Eax != nullptr) *Eax = A;
  if (Ebx != nullptr) *Ebx = B;
  if (Ecx != nullptr) *Ecx = C;
  if (Edx != nullptr) *Edx = D;
}

UINT64 TscRead(void) {
  UINT32 Low;
  UINT32 High;
  __asm__ __volatile__("rdtsc" : "=a"(Low), "=d"(High));
  return (static_cast<UINT64>(High) << 32) | Low;
}

void CpuPause(void) { __asm__ __volatile__("pause" ::: "memory"); }

UINT64 Cr4Read(void) {
  UINT64 Value;
  __asm__ __volatile__("movq %%cr4, %0" : "=r"(Value) : : "memory");
  return Value;
}

UINT64 Cr4Write(UINT64 Value) {
  __asm__ __volatile__("movq %0, %%cr4" : : "r"(Value) : "memory");
  return Value;
}

UINT64 Dr2Read(void) {
  UINT64 Value;
  __asm__ __volatile__("movq %%dr2, %0" : "=r"(Value) : : "memory");
  return Value;
}

UINT64 Dr2Write(UINT64 Value) {
  __asm__ __volatile__("movq %0, %%dr2" : : "r"(Value) : "memory");
  return Value;
}

UINT64 Dr3Read(void) {
  UINT64 Value;
  __asm__ __volatile__("movq %%dr3, %0" : "=r"(Value) : : "memory");
  return Value;
}

UINT64 Dr7Read(void) {
  UINT64 Value;
  __asm__ __volatile__("movq %%dr7, %0" : "=r"(Value) : : "memory");
  return Value;
}

UINT64 Dr7Write(UINT64 Value) {
  __asm__ __volatile__("movq %0, %%dr7" : : "r"(Value) : "memory");
  return Value;
}

void DebuggerPortOutput(UINT32 Edx, UINT32 Eax, UINT32 Ebx) {
  // The port is DX; a debugger stopped at the output reads EAX and EBX too.
  __asm__ __volatile__("outl %%eax, %%dx" : : "d"(Edx), "a"(Eax), "b"(Ebx) : "memory");
}

UINT16 ErrorStopExitProbe(void) {
  UINT16 Answer;
  // Flags and RBX, RCX, RDX, RSI are saved and restored around the query;
  // only SI's answer leaves, in AX. An environment that answers this leaf
  // itself sets SI; a processor leaves it at 0.
  __asm__ __volatile__(
      "pushfq\n\t"
      "pushq %%rbx\n\t"
      "pushq %%rcx\n\t"
      "pushq %%rdx\n\t"
      "pushq %%rsi\n\t"
      "xorw %%si, %%si\n\t"
      "movl $0xBACCD00B, %%eax\n\t"
      "movq $2, %%rbx\n\t"
      "cpuid\n\t"
      "movw %%si, %%ax\n\t"
      "popq %%rsi\n\t"
      "popq %%rdx\n\t"
      "popq %%rcx\n\t"
      "popq %%rbx\n\t"
      "popfq"
      : "=a"(Answer)
      :
      : "memory");
  return Answer;
}

}  // extern "C"
