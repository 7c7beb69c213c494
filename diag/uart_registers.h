// Access to the 16550 registers of the UART writer: register Index lies at
// Base + Index x the register spacing, by port or memory-mapped as built.
// Every access is exactly one 8-bit access.
#pragma once

#include "efi_base.h"

inline constexpr UINTN UartTransmitHolding = 0;
inline constexpr UINTN UartFifoControl = 2;
inline constexpr UINTN UartLineStatus = 5;
inline constexpr UINTN UartModemStatus = 6;

inline constexpr UINT8 UartLineTransmitHoldingEmpty = 0x20;
inline constexpr UINT8 UartLineTransmitterEmpty = 0x40;
inline constexpr UINT8 UartModemCts = 0x10;
inline constexpr UINT8 UartModemDsr = 0x20;

UINT8 UartGetRegister(UINTN Base, UINTN Index);
void UartSetRegister(UINTN Base, UINTN Index, UINT8 Value);
