// UART writer settings of ErrorLogDxeUartPci: QEMU's pci-serial (registers in
// its I/O BAR, 8 bytes) at device 1 behind the pci-bridge at device 5 of bus
// 0 (-device pci-bridge,id=br1,chassis_nr=1,bus=pcie.0,addr=0x5
//  -device pci-serial,bus=br1,addr=0x1). Neither has a power management
// register the writer needs to touch.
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
inline constexpr UartPciPathEntry UartPciPath[] = {{0x05, 0x00, 0}, {0x01, 0x00, 0}, {UartPciPathEnd, 0, 0}};
