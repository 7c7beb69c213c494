// Build-time setting of the UART writer: the PCI path from bus 0 to a PCI
// UART, a table of UartPciPathEntry ending in its end entry (its default
// here; a build changes it with a line of a .settings file,
// cmake/settings.cmake). A header of its own, so that the fuzzers can read
// the path from their input instead (fuzz/uart_settings/).
#pragma once

#include "diag/uart_pci_path.h"

// Empty: the registers are at SerialPortBase.
#ifndef PcdUartPciPath
#define PcdUartPciPath {UartPciPathEnd, 0, 0}
#endif
inline constexpr UartPciPathEntry UartPciPath[] = {PcdUartPciPath};
