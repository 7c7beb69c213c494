// Number of the lowest set bit of a 32-bit value.
#pragma once

#include "efi_base.h"

// 0 to 31, or 0xFF when no bit is set.
constexpr UINT8 LowestSetBitIndex32(UINT32 Value) {
  return Value == 0 ? 0xFF : static_cast<UINT8>(__builtin_ctz(Value));
}
