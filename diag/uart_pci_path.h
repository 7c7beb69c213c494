// UartPciPathEntry: one step of the PCI path from bus 0 down to a PCI UART
// function. Every entry before the last real one is a PCI-to-PCI bridge,
// starting with a bridge on bus 0; the last real entry is the UART function.
// The path ends at the first entry whose Device is UartPciPathEnd.
#pragma once

#include "efi_base.h"

inline constexpr UINT8 UartPciPathEnd = 0xFF;

struct __attribute__((packed)) UartPciPathEntry {
  UINT8 Device;                // bits 4:0 used
  UINT8 Function;              // bits 2:0 used
  UINT16 PowerControlOffset;   // power management control/status register; 0 for none
};
static_assert(offsetof(UartPciPathEntry, Device) == 0);
static_assert(offsetof(UartPciPathEntry, Function) == 1);
static_assert(offsetof(UartPciPathEntry, PowerControlOffset) == 2);
static_assert(sizeof(UartPciPathEntry) == 4);
