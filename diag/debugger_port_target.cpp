/*
 * Passes debug text to a hardware debugger by stopping the processor at an I/O breakpoint with the
 * text's address and length in registers. Initialize arms that breakpoint through an MSR, DR2, DR7
 * and CR4. WriteText looks for the shared buffer on each call and lets its header choose between
 * dropping, collecting and signalling at once; without a valid buffer it signals directly.
 * FillCount lives in the shared buffer, so collected text carries over from one call to the next.
 */
#include "diag/debugger_port_target.h"

#include "diag/debug_output_settings.h"
#include "handoff/heap_buffer_lookup.h"
#include "platform/cpu_primitives.h"
#include "platform/hw_access.h"

// An ordinary port output cannot place the count in EBX: the primitive loads
// all three registers and issues the output itself.
void SignalDebuggerPort(UINT32 Command, UINT32 Value, UINT32 Count) { DebuggerPortOutput(Command, Value, Count); }

namespace {

constexpr AccessWidthCode Width16 = 2;

UINT32 Low32(const void *Address) { return static_cast<UINT32>(reinterpret_cast<UINTN>(Address)); }

// The first two text bytes, the first in the low half; never a byte beyond the text.
UINT16 LeadingTextWord(const UINT8 *Text, UINTN Length) {
  if (Length == 0) {
    return 0;
  }
  // Bytes 0x41 0x42 give 0x4241; a lone 0x41 gives 0x0041.
  const UINT16 High = Length >= 2 ? static_cast<UINT16>(Text[1] << 8) : 0;
  return static_cast<UINT16>(High | Text[0]);
}

}  // namespace

BOOLEAN FindDebuggerBuffer(DebuggerBufferHeader **Header) {
  if (Dr3Read() == 0) {
    return FALSE;
  }
  HeapBufferQuery Query = {DebuggerBufferHandle, 0, nullptr};
  if (LocateHeapBuffer(&Query) != HeapBufferFound) {
    return FALSE;
  }
  // A buffer too small for the header and a text area is not read at all.
  if (Query.Size <= DebuggerTextAreaOffset) {
    return FALSE;
  }
  auto *Found = static_cast<DebuggerBufferHeader *>(Query.Buffer);
  if (Found->Signature != DebuggerBufferSignature) {
    return FALSE;
  }
  // The area may end exactly at the reported size: with Size 0x301, an AreaSize of 0x100 is
  // accepted and 0x101 refused.
  if (Found->AreaSize == 0 || DebuggerTextAreaOffset + Found->AreaSize > Query.Size) {
    return FALSE;
  }
  *Header = Found;
  return TRUE;
}

void DebuggerBufferedWrite(const UINT8 *Text, UINTN Length, DebuggerBufferHeader *Header) {
  if (Header == nullptr || Text == nullptr) {
    return;
  }
  // FindDebuggerBuffer already refuses such a header, so this covers other callers; the loop below
  // would store a byte where there is no room.
  if (Header->AreaSize == 0) {
    SignalDebuggerPort(DebuggerPortCommand, Low32(Text), static_cast<UINT32>(Length));
    return;
  }
  const UINT16 Leading = LeadingTextWord(Text, Length);
  IoPortWriteByWidth(Width16, DebuggerTextPort, &Leading);

  UINT8 *Area = reinterpret_cast<UINT8 *>(Header) + DebuggerTextAreaOffset;
  for (UINTN Index = 0; Index < Length; ++Index) {
    // With AreaSize 4 and an empty area, six bytes signal the first four and leave FillCount at 2.
    // Testing with >= also catches a FillCount beyond the area before it serves as an index.
    if (Header->FillCount >= Header->AreaSize) {
      SignalDebuggerPort(DebuggerPortCommand, Low32(Area), Header->AreaSize);
      Header->FillCount = 0;
    }
    Area[Header->FillCount] = Text[Index];
    Header->FillCount = static_cast<UINT16>(Header->FillCount + 1);
  }
}

namespace {

constexpr UINT8 OutputWanted = 1;
constexpr UINT8 CollectInArea = 1;

}  // namespace

BOOLEAN DebuggerPortSupportedWith(BOOLEAN OutputOn, BOOLEAN ForceOn) {
  if (!OutputOn) {
    return FALSE;
  }
  // Forcing skips the DR2 test, so Initialize can run before anything has put the port number
  // there.
  if (ForceOn) {
    return TRUE;
  }
  return Dr2Read() == DebuggerPortNumber;
}

BOOLEAN DebuggerPortIsSupported(void) { return DebuggerPortSupportedWith(DebuggerPortOutputOn, DebuggerPortForceOn); }

BOOLEAN DebuggerPortArmed(void) {
  if ((MsrRead64(DebuggerEnableMsr) & DebuggerEnableMsrBit) == 0) {
    return FALSE;
  }
  // All bits of the value must be present; further bits set in DR7 do not matter.
  if ((Dr7Read() & DebuggerDr7Value) != DebuggerDr7Value) {
    return FALSE;
  }
  return (Cr4Read() & Cr4DebuggingExtensions) != 0;
}

void DebuggerPortInitialize(void) {
  if (!DebuggerPortIsSupported()) {
    return;
  }
  if (DebuggerPortArmed()) {
    return;
  }
  MsrOr64(DebuggerEnableMsr, DebuggerEnableMsrBit);
  // The port goes into DR2 before DR7 enables breakpoint 2, so the enable finds its address in
  // place.
  Dr2Write(DebuggerPortNumber);
  Dr7Write(DebuggerDr7Value);
  Cr4Write(Cr4Read() | Cr4DebuggingExtensions);
}

// Without a buffer *Filter keeps the caller's value although the answer is TRUE, so the caller
// must preset it.
BOOLEAN DebuggerPortQueryFilter(UINT64 *Filter) {
  DebuggerBufferHeader *Header = nullptr;
  if (FindDebuggerBuffer(&Header)) {
    *Filter = Header->FilterMask;
  }
  return TRUE;
}

void DebuggerPortWriteText(const UINT8 *Text, UINTN Length) {
  if (!DebuggerPortIsSupported()) {
    return;
  }
  DebuggerBufferHeader *Header = nullptr;
  if (FindDebuggerBuffer(&Header)) {
    if (Header->OutputEnabled != OutputWanted) {
      return;
    }
    if (Header->CollectMode == CollectInArea) {
      DebuggerBufferedWrite(Text, Length, Header);
      return;
    }
  }
  SignalDebuggerPort(DebuggerPortCommand, static_cast<UINT32>(reinterpret_cast<UINTN>(Text)),
                     static_cast<UINT32>(Length));
}

constinit const DebugOutputTarget DebuggerPortTarget = {
    DebuggerPortIsSupported,
    DebuggerPortInitialize,
    DebuggerPortQueryFilter,
    DebuggerPortWriteText,
};
