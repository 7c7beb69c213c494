// Numbers written as text, as report fields and --ecc-nodes take them: the
// boundaries of each width and what is not a number at all.
#include <gtest/gtest.h>

#include "tools/elogsim/number_text.h"

namespace {

using elogsim::NumberTextResult;
using elogsim::ParseNumberText;

// One text, the width in bits it must fit and what parsing must give back.
struct NumberCase {
  const char *text;
  unsigned bits;
  NumberTextResult result;
  uint64_t value;  // when Ok
};

// Around each width the largest value that fits is paired with the next one up, in decimal and in
// hex: 255 is Ok in 8 bits, 256 is TooLarge. Width is judged by value, not by length, so thirty
// digits ending in 42 still fit. A number past 64 bits must not wrap round to a smaller one, and
// the digits after an overflow are still checked.
constexpr NumberCase NumberCases[] = {
    {"0", 8, NumberTextResult::Ok, 0},
    {"255", 8, NumberTextResult::Ok, 255},
    {"256", 8, NumberTextResult::TooLarge, 0},
    {"0xff", 8, NumberTextResult::Ok, 255},
    {"0x0FF", 8, NumberTextResult::Ok, 255},
    {"0x100", 8, NumberTextResult::TooLarge, 0},
    {"65535", 16, NumberTextResult::Ok, 65535},
    {"65536", 16, NumberTextResult::TooLarge, 0},
    {"4294967295", 32, NumberTextResult::Ok, 0xFFFFFFFF},
    {"0x100000000", 32, NumberTextResult::TooLarge, 0},
    {"18446744073709551615", 64, NumberTextResult::Ok, UINT64_MAX},
    {"18446744073709551616", 64, NumberTextResult::TooLarge, 0},
    {"99999999999999999999", 64, NumberTextResult::TooLarge, 0},
    {"0xFFFFFFFFFFFFFFFF", 64, NumberTextResult::Ok, UINT64_MAX},
    {"0x10000000000000000", 64, NumberTextResult::TooLarge, 0},
    {"0x00000000000000000000000000001", 64, NumberTextResult::Ok, 1},
    {"000000000000000000000000000042", 64, NumberTextResult::Ok, 42},
    {"0xAbCdEf", 64, NumberTextResult::Ok, 0xABCDEF},
    // not numbers, also when a stray character follows an overflow
    {"", 64, NumberTextResult::NotANumber, 0},
    {"0x", 64, NumberTextResult::NotANumber, 0},
    {"0X10", 64, NumberTextResult::NotANumber, 0},
    {"x10", 64, NumberTextResult::NotANumber, 0},
    {"-1", 64, NumberTextResult::NotANumber, 0},
    {"+1", 64, NumberTextResult::NotANumber, 0},
    {" 1", 64, NumberTextResult::NotANumber, 0},
    {"1 ", 64, NumberTextResult::NotANumber, 0},
    {"1.0", 64, NumberTextResult::NotANumber, 0},
    {"1e3", 64, NumberTextResult::NotANumber, 0},
    {"12a", 64, NumberTextResult::NotANumber, 0},
    {"0x1g", 64, NumberTextResult::NotANumber, 0},
    {"99999999999999999999x", 64, NumberTextResult::NotANumber, 0},
    {"0x0x1", 64, NumberTextResult::NotANumber, 0},
};

TEST(NumberText, BoundariesAndSpellings) {
  for (const NumberCase &c : NumberCases) {
    SCOPED_TRACE(c.text);
    // A pattern that no case expects, so a write to the output on failure shows up: after "256" in
    // 8 bits it must still be there, not 0 or 256.
    uint64_t value = 0x5A5A5A5A5A5A5A5A;
    EXPECT_EQ(ParseNumberText(c.text, c.bits, value), c.result);
    EXPECT_EQ(value, c.result == NumberTextResult::Ok ? c.value : 0x5A5A5A5A5A5A5A5A);
  }
}

// Written back: at least the digits asked for, the whole value always.
TEST(NumberText, HexTextPadsToTheDigitsAskedForAndKeepsEveryDigit) {
  EXPECT_EQ(elogsim::HexText(0), "0x0");
  // 0x21 has two digits and gets two zeros in front; 0x12345 below has five and is not cut to
  // four.
  EXPECT_EQ(elogsim::HexText(0x21, 4), "0x0021");
  EXPECT_EQ(elogsim::HexText(0x12345, 4), "0x12345");
  EXPECT_EQ(elogsim::HexText(UINT64_MAX), "0xffffffffffffffff");
  // Hex2 differs from HexText in keeping the low byte only: 0x10C becomes 0x0c.
  EXPECT_EQ(elogsim::Hex2(0x10C), "0x0c");
}

}  // namespace
