/*
 * Turns the handshake switches and one modem status read into a yes or no for sending.
 */
#include "diag/uart_flow_control.h"

#include "diag/uart_registers.h"
#include "diag/uart_settings.h"

BOOLEAN UartMayTransmit(UINTN Base) {
  if (!UartHandshakeOn) {
    return TRUE;
  }
  constexpr UINT8 Both = UartModemDsr | UartModemCts;
  // Masking leaves 0x00, 0x10, 0x20 or 0x30, so other status bits cannot upset the comparisons.
  const UINT8 Status = UartGetRegister(Base, UartModemStatus) & Both;
  if (UartStrictHandshake) {
    return Status == Both;
  }
  return Status != UartModemDsr;
}
