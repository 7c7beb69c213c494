// UartTarget: the 16550-compatible UART writer as a debug output target.
#pragma once

#include "diag/debug_output_target.h"

extern const DebugOutputTarget UartTarget;

// UartSend(Text, Length), its result discarded.
void UartTargetWriteText(const UINT8 *Text, UINTN Length);
