#include "diag/debugger_port_target.h"

#include "diag/debug_output_settings.h"
#include "diag/debugger_buffer.h"
#include "diag/debugger_port_signal.h"
#include "platform/cpu_primitives.h"
#include "platform/hw_access.h"

namespace {

constexpr UINT8 OutputWanted = 1;
constexpr UINT8 CollectInArea = 1;

}  // namespace

BOOLEAN DebuggerPortSupportedWith(BOOLEAN OutputOn, BOOLEAN ForceOn) {
  if (!OutputOn) {
    return FALSE;
  }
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
  Dr2Write(DebuggerPortNumber);
  Dr7Write(DebuggerDr7Value);
  Cr4Write(Cr4Read() | Cr4DebuggingExtensions);
}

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
