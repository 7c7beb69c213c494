// Build-time settings of the UART writer, fixed when the driver is built
// (their defaults here; a build changes one with a line of a .settings file,
// cmake/settings.cmake). Only the writer's own sources include this header.
#pragma once

#include "diag/uart_path_settings.h"

// TRUE: memory-mapped registers, memory windows, a memory BAR and memory
// decoding; FALSE: I/O ports, I/O windows, an I/O BAR and I/O decoding.
#ifndef PcdUartMemoryMapped
#define PcdUartMemoryMapped FALSE
#endif
inline constexpr BOOLEAN UartMemoryMapped = PcdUartMemoryMapped;

// Distance in bytes between consecutive registers.
#ifndef PcdUartRegisterSpacing
#define PcdUartRegisterSpacing 1
#endif
inline constexpr UINT32 UartRegisterSpacing = PcdUartRegisterSpacing;

// Bit 0: the transmit FIFO is in use; bit 5: the large FIFO is in use.
#ifndef PcdUartFifoSetting
#define PcdUartFifoSetting 0x07
#endif
inline constexpr UINT8 UartFifoSetting = PcdUartFifoSetting;

// Burst length when bits 0 and 5 of UartFifoSetting are both set.
#ifndef PcdUartLargeFifoDepth
#define PcdUartLargeFifoDepth 64
#endif
inline constexpr UINT32 UartLargeFifoDepth = PcdUartLargeFifoDepth;

// Hardware flow control, and with it whether both DSR and CTS are required.
#ifndef PcdUartHandshakeOn
#define PcdUartHandshakeOn FALSE
#endif
inline constexpr BOOLEAN UartHandshakeOn = PcdUartHandshakeOn;

#ifndef PcdUartStrictHandshake
#define PcdUartStrictHandshake FALSE
#endif
inline constexpr BOOLEAN UartStrictHandshake = PcdUartStrictHandshake;
