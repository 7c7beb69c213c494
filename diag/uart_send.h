// The transmit loop of the 16550-compatible UART writer.
#pragma once

#include "efi_base.h"

// Attempts, not counting the one that succeeds, after which a wait gives up.
inline constexpr UINT32 UartWaitLimit = 0xFFFF;

// Sends Count bytes of Text in bursts of the FIFO depth, each burst after the
// transmitter has emptied and each byte gated by flow control. Count when
// everything was sent; 0 on a drain request (Count 0), a NULL Text, without a
// usable UART, or after a wait ran out.
UINTN UartSend(const UINT8 *Text, UINTN Count);

// Bytes sent after each wait for an empty transmitter.
UINT32 UartBurstLength(void);
