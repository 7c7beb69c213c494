#include "diag/uart_send.h"

#include "diag/debug_output_settings.h"
#include "diag/uart_pci_discovery.h"
#include "diag/uart_settings.h"
#include "platform/cpu_primitives.h"

UINT8 UartGetRegister(UINTN Base, UINTN Index) {
  const UINTN Address = Base + Index * UartRegisterSpacing;
  if (UartMemoryMapped) {
    return MemIoRead8(Address);
  }
  return IoPortRead8(static_cast<UINT16>(Address));
}

void UartSetRegister(UINTN Base, UINTN Index, UINT8 Value) {
  const UINTN Address = Base + Index * UartRegisterSpacing;
  if (UartMemoryMapped) {
    MemIoWrite8(Address, Value);
    return;
  }
  IoPortWrite8(static_cast<UINT16>(Address), Value);
}

BOOLEAN UartMayTransmit(UINTN Base) {
  if (!UartHandshakeOn) {
    return TRUE;
  }
  constexpr UINT8 Both = UartModemDsr | UartModemCts;
  const UINT8 Status = UartGetRegister(Base, UartModemStatus) & Both;
  if (UartStrictHandshake) {
    return Status == Both;
  }
  return Status != UartModemDsr;
}

namespace {

constexpr UINT8 FifoInUse = 0x01;
constexpr UINT8 LargeFifoInUse = 0x20;
constexpr UINT32 SmallFifoDepth = 16;
constexpr UINT8 TransmitterIdle = UartLineTransmitHoldingEmpty | UartLineTransmitterEmpty;

// Reads the line status until all of Bits show; FALSE after UartWaitLimit reads without.
BOOLEAN WaitForLineStatus(UINTN Base, UINT8 Bits) {
  for (UINT32 Failed = 0; (UartGetRegister(Base, UartLineStatus) & Bits) != Bits;) {
    if (++Failed == UartWaitLimit) {
      return FALSE;
    }
  }
  return TRUE;
}

// Asks flow control until it lets go; FALSE after UartWaitLimit refusals.
BOOLEAN WaitForClearToSend(UINTN Base) {
  for (UINT32 Failed = 0; !UartMayTransmit(Base);) {
    if (++Failed == UartWaitLimit) {
      return FALSE;
    }
  }
  return TRUE;
}

}  // namespace

UINT32 UartBurstLength(void) {
  if ((UartFifoSetting & FifoInUse) == 0) {
    return 1;
  }
  return (UartFifoSetting & LargeFifoInUse) != 0 ? UartLargeFifoDepth : SmallFifoDepth;
}

UINTN UartSend(const UINT8 *Text, UINTN Count) {
  if (Text == nullptr) {
    return 0;
  }
  const UINTN Base = FindUartBase();
  if (Base == 0) {
    return 0;
  }

  if (Count == 0) {
    // A drain request: wait for the transmitter to empty and the line to clear.
    if (WaitForLineStatus(Base, TransmitterIdle)) {
      WaitForClearToSend(Base);
    }
    return 0;
  }

  const UINT32 Burst = UartBurstLength();
  UINTN Sent = 0;
  while (Sent < Count) {
    if (!WaitForLineStatus(Base, UartLineTransmitterEmpty)) {
      return 0;
    }
    for (UINT32 InBurst = 0; InBurst < Burst && Sent < Count; ++InBurst) {
      if (!WaitForClearToSend(Base)) {
        return 0;
      }
      UartSetRegister(Base, UartTransmitHolding, Text[Sent]);
      ++Sent;
    }
  }
  return Count;
}

namespace {

BOOLEAN UartIsSupported(void) { return UartOutputOn; }
// Nothing is set up ahead: every send finds the UART's base again, so a
// bridge or BAR the platform programs later is still followed.
void UartInitialize(void) {}
BOOLEAN UartQueryFilter(UINT64 *) { return FALSE; }

}  // namespace

void UartTargetWriteText(const UINT8 *Text, UINTN Length) { UartSend(Text, Length); }

constinit const DebugOutputTarget UartTarget = {
    UartIsSupported,
    UartInitialize,
    UartQueryFilter,
    UartTargetWriteText,
};
