// 64-bit arithmetic and bit helpers.
#include "base/arith.h"

namespace {
constexpr UINT32 CountMask = 63;
}  // namespace

INT64 HighestSetBitIndex32(UINT32 Value) {
  if (Value == 0) {
    return -1;
  }
  // One bit-scan instruction rather than a shift per bit.
  return 31 - __builtin_clz(Value);
}

INT64 LowestSetBitIndex32(UINT32 Value) {
  if (Value == 0) {
    return -1;
  }
  return __builtin_ctz(Value);
}

// Counts are taken modulo 64, as the rotate and shift instructions do, so
// that no count makes an undefined shift.
UINT64 RotateLeft64(UINT64 Value, UINT32 Count) {
  const UINT32 Left = Count & CountMask;
  return (Value << Left) | (Value >> ((64 - Left) & CountMask));
}

UINT64 ShiftLeft64(UINT64 Value, UINT32 Count) { return Value << (Count & CountMask); }

UINT64 Multiply64(UINT64 A, UINT64 B) { return A * B; }

UINT64 DivideU64ByU32(UINT64 Dividend, UINT32 Divisor) { return Dividend / Divisor; }
