// The UART writer's PCI path for the path fuzz targets, found before the
// driver's own diag/uart_path_settings.h on their include path: read from
// storage that each fuzz input fills, its last slot always the end entry.
// Their other UART settings are build settings as any build's
// (uart_*_path.settings).
#pragma once

#include "diag/uart_pci_path.h"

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
