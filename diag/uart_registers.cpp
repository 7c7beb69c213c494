/*
 * Turns a register index into an address and makes one access of the kind the build selects. With
 * a spacing of 4, index 5 lies at Base + 0x14.
 */
#include "diag/uart_registers.h"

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
