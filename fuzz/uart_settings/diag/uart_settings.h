// UART writer settings of the path fuzz targets, found before the driver's
// own diag/uart_settings.h on their include path. The switches come from
// the target's compile definitions; the PCI path is read from storage that
// each fuzz input fills, and its last slot always ends the path.
#pragma once

#include "diag/uart_pci_path.h"

inline constexpr BOOLEAN UartMemoryMapped = FUZZ_UART_MEMORY_MAPPED;
inline constexpr UINT32 UartRegisterSpacing = FUZZ_UART_REGISTER_SPACING;
inline constexpr UINT8 UartFifoSetting = FUZZ_UART_FIFO_SETTING;
inline constexpr UINT32 UartLargeFifoDepth = 64;
inline constexpr BOOLEAN UartHandshakeOn = FUZZ_UART_HANDSHAKE;
inline constexpr BOOLEAN UartStrictHandshake = FUZZ_UART_STRICT_HANDSHAKE;

inline constexpr UINTN FuzzUartPathSlots = 6;
// Filled by the fuzz input before each call.
extern UartPciPathEntry FuzzUartPathEntries[FuzzUartPathSlots - 1];

// Reads like the driver's constant array: as many slots as the storage plus
// the end entry, the last one the end entry as a constant.
struct FuzzUartPath {
  UINT8 Footprint[FuzzUartPathSlots * sizeof(UartPciPathEntry)];
  constexpr UartPciPathEntry operator[](UINTN Index) const {
    return Index + 1 < FuzzUartPathSlots ? FuzzUartPathEntries[Index] : UartPciPathEntry{UartPciPathEnd, 0, 0};
  }
};
inline constexpr FuzzUartPath UartPciPath = {};
