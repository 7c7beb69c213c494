// The canary behind the last driver static (see state_tail_canary.cpp).
#pragma once

#include <stddef.h>
#include <stdint.h>

inline constexpr size_t FuzzStateTailCanarySize = 64;
extern uint8_t FuzzStateTailCanary[FuzzStateTailCanarySize];
