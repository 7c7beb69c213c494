// The UART writer's settings for the test program tests_diag_uart_fifo_off.
// FIFO setting 0x00: no transmit FIFO, bursts of 1.
#pragma once

#include "diag/uart_pci_path.h"

// TRUE: memory-mapped registers, memory windows, a memory BAR and memory
// decoding; FALSE: I/O ports, I/O windows, an I/O BAR and I/O decoding.
inline constexpr BOOLEAN UartMemoryMapped = FALSE;
// Distance in bytes between consecutive registers.
inline constexpr UINT32 UartRegisterSpacing = 1;
// Bit 0: the transmit FIFO is in use; bit 5: the large FIFO is in use.
inline constexpr UINT8 UartFifoSetting = 0x00;
// Burst length when bits 0 and 5 of UartFifoSetting are both set.
inline constexpr UINT32 UartLargeFifoDepth = 64;
// Hardware flow control, and with it whether both DSR and CTS are required.
inline constexpr BOOLEAN UartHandshakeOn = FALSE;
inline constexpr BOOLEAN UartStrictHandshake = FALSE;
inline constexpr UartPciPathEntry UartPciPath[] = {{UartPciPathEnd, 0, 0}};
