// The UART writer's settings for the test program tests_diag_uart_io_path.
// I/O registers behind a PCI path: one bridge (device 0x3C, function 0xC, so
// device 0x1C function 4 after masking; power register 0x50), then the UART
// function 1 of device 0 (power register 0x44).
#pragma once

#include "diag/uart_pci_path.h"

// TRUE: memory-mapped registers, memory windows, a memory BAR and memory
// decoding; FALSE: I/O ports, I/O windows, an I/O BAR and I/O decoding.
inline constexpr BOOLEAN UartMemoryMapped = FALSE;
// Distance in bytes between consecutive registers.
inline constexpr UINT32 UartRegisterSpacing = 1;
// Bit 0: the transmit FIFO is in use; bit 5: the large FIFO is in use.
inline constexpr UINT8 UartFifoSetting = 0x07;
// Burst length when bits 0 and 5 of UartFifoSetting are both set.
inline constexpr UINT32 UartLargeFifoDepth = 64;
// Hardware flow control, and with it whether both DSR and CTS are required.
inline constexpr BOOLEAN UartHandshakeOn = FALSE;
inline constexpr BOOLEAN UartStrictHandshake = FALSE;
inline constexpr UartPciPathEntry UartPciPath[] = {{0x3C, 0x0C, 0x50}, {0x00, 0x01, 0x44}, {UartPciPathEnd, 0, 0}};
