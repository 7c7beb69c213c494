// MemZero and MemCopy: exact extents at every alignment, and overlapping
// copies in both directions compared with a byte-exact reference.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <numeric>

#include "base/mem_ops.h"

namespace {

// Room for the furthest range used below: the Disjoint copy reads from 48 for 40 bytes and ends at
// 88, which leaves bytes after it to show a write past the end.
constexpr size_t ArenaSize = 96;
// Non-zero, so a byte that MemZero cleared can be told from one it left alone.
constexpr uint8_t Guard = 0xA5;

// Since 7 is odd, i * 7 + 1 repeats modulo 256 only after 256 steps, so all 96 bytes differ and a
// byte copied from the wrong place shows up.
std::array<uint8_t, ArenaSize> Pattern() {
  std::array<uint8_t, ArenaSize> a;
  for (size_t i = 0; i < a.size(); ++i) {
    a[i] = static_cast<uint8_t>(i * 7 + 1);  // every byte distinct from its neighbours, none 0
  }
  return a;
}

TEST(MemZeroTest, ClearsExactlyLengthBytesAtEveryAlignment) {
  // Eight consecutive offsets meet every address modulo 8, wherever the arena itself happens to
  // start.
  for (size_t offset = 0; offset < 8; ++offset) {
    for (size_t length = 0; length <= 40; ++length) {
      std::array<uint8_t, ArenaSize> arena;
      arena.fill(Guard);
      EXPECT_EQ(MemZero(arena.data() + offset, length), arena.data() + offset);
      for (size_t i = 0; i < arena.size(); ++i) {
        // The range is half open. With length 0 it is empty, so the whole arena must still hold
        // the guard value.
        const bool inside = i >= offset && i < offset + length;
        ASSERT_EQ(arena[i], inside ? 0 : Guard) << "offset " << offset << " length " << length << " byte " << i;
      }
    }
  }
}

TEST(MemZeroTest, ThirteenBytesLeaveTheFourteenth) {
  // 13 is not a multiple of 2, 4 or 8, so a clear that works in wider units has to finish with a
  // shorter tail.
  uint8_t buffer[16];
  std::memset(buffer, 0xFF, sizeof buffer);
  MemZero(buffer, 13);
  for (size_t i = 0; i < 13; ++i) {
    EXPECT_EQ(buffer[i], 0) << i;
  }
  EXPECT_EQ(buffer[13], 0xFF);
  EXPECT_EQ(buffer[14], 0xFF);
}

struct CopyCase {
  const char *name;
  size_t destination;
  size_t source;
  size_t length;
};

// Offsets into one arena, so that the ranges may overlap.
constexpr CopyCase CopyCases[] = {
    {"Disjoint", 0, 48, 40},
    {"DisjointUnaligned", 3, 50, 29},
    {"AdjacentBelow", 0, 16, 16},       // last destination byte just below the source
    {"AdjacentAbove", 16, 0, 16},       // last source byte just below the destination
    {"DestinationOneAbove", 9, 8, 16},  // backward, byte by byte
    {"SourceOneAbove", 8, 9, 16},       // forward
    {"DestinationSevenAbove", 2, 1, 31},
    {"DestinationEightAbove", 8, 0, 35},
    {"SourceThreeAbove", 5, 8, 45},
    {"SourceEightAbove", 0, 8, 41},
    {"SameRange", 12, 12, 20},
    {"ZeroLength", 4, 20, 0},
    {"OneByteOverlapAbove", 1, 0, 2},
    {"LastByteOnly", 30, 0, 31},  // the source's last byte is the destination's first
};

class MemCopyTest : public ::testing::TestWithParam<CopyCase> {};

// The same move is made by memmove on a twin of the arena. Comparing whole arenas catches wrong
// bytes inside the destination as well as writes outside it.
TEST_P(MemCopyTest, MatchesAByteExactMove) {
  const CopyCase &c = GetParam();
  std::array<uint8_t, ArenaSize> arena = Pattern();
  std::array<uint8_t, ArenaSize> expected = arena;
  std::memmove(expected.data() + c.destination, expected.data() + c.source, c.length);

  EXPECT_EQ(MemCopy(arena.data() + c.destination, arena.data() + c.source, c.length), arena.data() + c.destination);
  EXPECT_EQ(arena, expected);
}

// The row's name becomes part of the test name, so it must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Ranges, MemCopyTest, ::testing::ValuesIn(CopyCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(MemCopyShiftTest, SixteenBytesShiftUpAndDownByOneWithoutDuplicates) {
  const uint8_t original[18] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18,
                                0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x20, 0x21};
  uint8_t up[18];
  std::memcpy(up, original, sizeof up);
  // The destination lies one above the source. Copying upwards would overwrite up[1] before it is
  // read and spread 0x10 over the range, so the bytes must move from the end down. up[17] lies
  // outside and keeps 0x21.
  MemCopy(up + 1, up, 16);
  const uint8_t shiftedUp[18] = {0x10, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
                                 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x21};
  EXPECT_EQ(0, std::memcmp(up, shiftedUp, sizeof up));

  uint8_t down[18];
  std::memcpy(down, original, sizeof down);
  // The opposite overlap: copying downwards would spread 0x20 over the range, so the low bytes
  // must move first. down[16] is read but not written, which is why 0x20 appears twice.
  MemCopy(down, down + 1, 16);
  const uint8_t shiftedDown[18] = {0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19,
                                   0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x20, 0x20, 0x21};
  EXPECT_EQ(0, std::memcmp(down, shiftedDown, sizeof down));
}

TEST(MemCopyShiftTest, EveryOverlapDistanceAndLength) {
  for (size_t length = 1; length <= 33; ++length) {
    // Distances at or above the length give ranges that do not overlap, so the sweep crosses the
    // border between the two situations for lengths up to 12.
    for (size_t distance = 1; distance <= 12; ++distance) {
      for (int direction = 0; direction < 2; ++direction) {
        // 20 leaves room both ways: the lowest destination is 20 - 12 = 8, and the highest range
        // ends at 20 + 12 + 33 = 65, inside the 96 bytes.
        const size_t base = 20;
        const size_t destination = direction == 0 ? base + distance : base - distance;
        std::array<uint8_t, ArenaSize> arena = Pattern();
        std::array<uint8_t, ArenaSize> expected = arena;
        std::memmove(expected.data() + destination, expected.data() + base, length);
        MemCopy(arena.data() + destination, arena.data() + base, length);
        ASSERT_EQ(arena, expected) << "length " << length << " distance " << distance << " direction " << direction;
      }
    }
  }
}

}  // namespace
