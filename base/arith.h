// 64-bit arithmetic and bit helpers.
#pragma once

#include "efi_base.h"

// Bit numbers 0..31 of the highest and the lowest set bit; both answer -1
// for 0, where no bit is set.
INT64 HighestSetBitIndex32(UINT32 Value);
INT64 LowestSetBitIndex32(UINT32 Value);
UINT64 RotateLeft64(UINT64 Value, UINT32 Count);
UINT64 ShiftLeft64(UINT64 Value, UINT32 Count);
UINT64 Multiply64(UINT64 A, UINT64 B);
UINT64 DivideU64ByU32(UINT64 Dividend, UINT32 Divisor);
