// Busy-wait delay calibrated from the time-stamp counter and the current P-state.
#pragma once

#include "efi_base.h"

UINT64 TscFrequencyHz(void);
void TscWaitTicks(UINT64 Ticks);
UINT64 MicroDelay(UINT64 Microseconds);
