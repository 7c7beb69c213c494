// The 16550-compatible UART writer: access to its registers, hardware flow
// control, the transmit loop, and the writer as a debug output target.
#pragma once

#include "diag/debug_output_targets.h"

// Register Index lies at Base + Index x the register spacing, by port or
// memory-mapped as built. Every access is exactly one 8-bit access.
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

// Without flow control always TRUE, the modem status unread. With it, TRUE
// for DSR and CTS both set; without the strict form also for neither or CTS
// alone, FALSE only for DSR without CTS.
BOOLEAN UartMayTransmit(UINTN Base);

// Attempts, not counting the one that succeeds, after which a wait gives up.
inline constexpr UINT32 UartWaitLimit = 0xFFFF;

// Sends Count bytes of Text in bursts of the FIFO depth, each burst after the
// transmitter has emptied and each byte gated by flow control. Count when
// everything was sent; 0 on a drain request (Count 0), a NULL Text, without a
// usable UART, or after a wait ran out.
UINTN UartSend(const UINT8 *Text, UINTN Count);

// Bytes sent after each wait for an empty transmitter.
UINT32 UartBurstLength(void);

extern const DebugOutputTarget UartTarget;

// A debug output target reports nothing back, so what UartSend could not
// send is dropped.
void UartTargetWriteText(const UINT8 *Text, UINTN Length);
