// The arithmetic and bit helpers, as tables of cases.
#include <gtest/gtest.h>

#include "base/arith.h"

namespace {

// Both bit-number helpers, one table: the highest and the lowest set bit,
// -1 for each when no bit is set.
struct SetBitCase {
  UINT32 value;
  INT64 highest;
  INT64 lowest;
};

// Worked rows: 0x0C is binary 1100, so its set bits run from 3 down to 2; 0x00012345 has bit 16 as
// its top bit and is odd, so its lowest is 0.
constexpr SetBitCase SetBitCases[] = {
    {0, -1, -1},          {1, 0, 0},          {2, 1, 1},          {3, 1, 0},
    {0x0C, 3, 2},         {0x00012345, 16, 0}, {0x0000FFFF, 15, 0}, {0x00010000, 16, 16},
    {0x7FFFFFFF, 30, 0},  {0x80000000, 31, 31}, {0xFFFFFFFF, 31, 0}, {0xFFFFFFF0, 31, 4},
};

TEST(ArithTest, HighestAndLowestSetBitIndex32) {
  for (const SetBitCase &c : SetBitCases) {
    EXPECT_EQ(HighestSetBitIndex32(c.value), c.highest) << std::hex << c.value;
    EXPECT_EQ(LowestSetBitIndex32(c.value), c.lowest) << std::hex << c.value;
  }
}

TEST(ArithTest, SetBitIndicesAgreeWithEverySingleBit) {
  for (UINT32 bit = 0; bit < 32; ++bit) {
    EXPECT_EQ(HighestSetBitIndex32(1u << bit), bit);
    // Bit 0 is set as well, so a search that starts from the wrong end would answer 0 for any bit
    // above 0.
    EXPECT_EQ(HighestSetBitIndex32((1u << bit) | 1u), bit);
    EXPECT_EQ(LowestSetBitIndex32(1u << bit), bit);
    // Higher bits do not matter.
    EXPECT_EQ(LowestSetBitIndex32(0xFFFFFFFFu << bit), bit);
  }
}

// One input with both results: rotated brings the bits that leave at the top back in at the
// bottom, shifted fills with zeros.
struct ShiftCase {
  UINT64 value;
  UINT32 count;
  UINT64 rotated;
  UINT64 shifted;
};

// With 0x8000000000000001 by 1 the top bit leaves: the rotation brings it back as bit 0 and gives
// 3, the shift drops it and gives 2. Count 0 matters because a rotation built from a right shift
// by 64 - count would then shift by 64, which C++ leaves undefined.
constexpr ShiftCase ShiftCases[] = {
    {0x0123456789ABCDEFULL, 0, 0x0123456789ABCDEFULL, 0x0123456789ABCDEFULL},
    {0x8000000000000000ULL, 8, 0x0000000000000080ULL, 0},
    {0x8000000000000001ULL, 1, 0x0000000000000003ULL, 0x0000000000000002ULL},
    {0x0123456789ABCDEFULL, 4, 0x123456789ABCDEF0ULL, 0x123456789ABCDEF0ULL},
    {0x0123456789ABCDEFULL, 32, 0x89ABCDEF01234567ULL, 0x89ABCDEF00000000ULL},
    {0x0123456789ABCDEFULL, 63, 0x8091A2B3C4D5E6F7ULL, 0x8000000000000000ULL},
    {0xDEAD000701770000ULL, 8, 0xAD000701770000DEULL, 0xAD00070177000000ULL},
    {0x0000000000070177ULL, 16, 0x0000000701770000ULL, 0x0000000701770000ULL},
};

TEST(ArithTest, RotateLeft64AndShiftLeft64) {
  for (const ShiftCase &c : ShiftCases) {
    EXPECT_EQ(RotateLeft64(c.value, c.count), c.rotated) << std::hex << c.value << " by " << std::dec << c.count;
    EXPECT_EQ(ShiftLeft64(c.value, c.count), c.shifted) << std::hex << c.value << " by " << std::dec << c.count;
  }
}

TEST(ArithTest, EightRotationsByEightAreTheIdentity) {
  UINT64 value = 0xDEAD000701770000ULL;
  // Eight steps of 8 bits make 64, so each byte passes through all positions and returns; a bit
  // lost in one step would still be missing at the end.
  for (int i = 0; i < 8; ++i) {
    value = RotateLeft64(value, 8);
  }
  EXPECT_EQ(value, 0xDEAD000701770000ULL);
}

struct MultiplyCase {
  UINT64 a;
  UINT64 b;
  UINT64 product;
};

// All ones is -1 modulo 2^64, so its square is 1. The last product also exceeds 64 bits; its
// expected value comes from the built-in unsigned multiplication, which wraps the same way.
constexpr MultiplyCase MultiplyCases[] = {
    {0, 0xFFFFFFFFFFFFFFFFULL, 0},
    {0x88, 200000000, 27200000000ULL},
    {3400000000ULL, 2500000, 8500000000000000ULL},
    {0xFFFFFFFFFFFFFFFFULL, 0xFFFFFFFFFFFFFFFFULL, 1},                    // low 64 bits only
    {0x100000000ULL, 0x100000000ULL, 0},                                  // 2^64 wraps to 0
    {0x123456789ULL, 0x987654321ULL, 0x123456789ULL * 0x987654321ULL},
};

TEST(ArithTest, Multiply64KeepsTheLow64Bits) {
  for (const MultiplyCase &c : MultiplyCases) {
    EXPECT_EQ(Multiply64(c.a, c.b), c.product) << std::hex << c.a << " * " << c.b;
  }
}

struct DivideCase {
  UINT64 dividend;
  UINT32 divisor;
  UINT64 quotient;
};

// All ones divided by 0xFFFFFFFF is exactly 0x100000001, a quotient that does not fit in 32 bits.
// 51000000000 / 63 is 809523809.5 and loses its fraction. No row divides by zero.
constexpr DivideCase DivideCases[] = {
    {27200000000ULL, 8, 3400000000ULL},
    {8500000000000000ULL, 1000000, 8500000000ULL},
    {51000000000ULL, 63, 809523809ULL},  // truncates
    {0xFFFFFFFFFFFFFFFFULL, 0xFFFFFFFF, 0x100000001ULL},
    {0xFFFFFFFFFFFFFFFFULL, 1, 0xFFFFFFFFFFFFFFFFULL},
    {7, 8, 0},
};

TEST(ArithTest, DivideU64ByU32IsTheUnsignedQuotient) {
  for (const DivideCase &c : DivideCases) {
    EXPECT_EQ(DivideU64ByU32(c.dividend, c.divisor), c.quotient) << c.dividend << " / " << c.divisor;
  }
}

}  // namespace
