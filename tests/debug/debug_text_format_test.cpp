// The driver's own formatting of a debug message (for the debug output
// targets): the exact text of each conversion, the same text the simulated
// debug-print peer formats for the same call, and the hand-off in chunks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debug/debug_text_format.h"
#include "debug/status_text.h"
#include "sim/debug_print_peer.h"

namespace {

// Formats messages through the driver's formatter and compares the text with literal expectations
// and with the simulated peer's own formatting. The formatter hands its output to Collect piece by
// piece; Collect appends to this shared list, and DriverText joins the pieces. DriverText empties
// the list before each run, so it describes the latest call only, and chunk checks must come
// before the next one.
std::vector<std::string> Chunks;

// The length bounds the copy, so Text needs no terminator, and the stored string does not depend
// on the formatter's buffer afterwards.
void Collect(const UINT8 *Text, UINTN Length) { Chunks.emplace_back(reinterpret_cast<const char *>(Text), Length); }

std::string Joined() {
  std::string all;
  for (const std::string &c : Chunks) all += c;
  return all;
}

// The driver's text and the peer's text for one call with the same arguments.
std::string EFIAPI DriverText(const CHAR8 *Format, ...) {
  Chunks.clear();
  VA_LIST Marker;
  VA_START(Marker, Format);
  FormatDebugText(Collect, Format, Marker);
  VA_END(Marker);
  return Joined();
}

// Has the same calling convention and variadic form as DriverText, so both formatters read
// identically laid out arguments, each from its own marker.
std::string EFIAPI PeerText(const CHAR8 *Format, ...) {
  VA_LIST Marker;
  VA_START(Marker, Format);
  std::string text = sim::FormatDebugMessage(Format, Marker);
  VA_END(Marker);
  return text;
}

const char NamedText[] = "name";

// a, b and c are passed for every format, even one that reads fewer; the surplus is ignored. Each
// is 64 bits wide, so a case can also show what a conversion does with the upper half.
struct FormatCase {
  const char *format;
  uint64_t a, b, c;
  const char *expected;
};

class DebugTextFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DebugTextFormatTest, TextOfEachConversion) {
  const FormatCase &f = GetParam();
  EXPECT_EQ(DriverText(f.format, f.a, f.b, f.c), f.expected);
  EXPECT_EQ(DriverText(f.format, f.a, f.b, f.c), PeerText(f.format, f.a, f.b, f.c));
}

// %a takes an address, carried here as an integer to fit FormatCase. The array is static, so the
// address stays valid while the cases run.
const uint64_t Named = reinterpret_cast<uint64_t>(NamedText);

// Without l, a number is cut to 32 bits: 0x1ABCDEF0123 gives cdef0123, and 0xFFFFFFFF as %d gives
// -1. Width is a minimum, so %4x leaves 12345 whole, and it includes the sign: -42 as %05d is
// -0042. An unknown %q is copied as it stands, while a lone % at the end is dropped.
INSTANTIATE_TEST_SUITE_P(
    Formats, DebugTextFormatTest,
    ::testing::Values(
        FormatCase{"Mem Test Error: Socket %x Channel %x DIMM %x\n", 1, 0x5, 0xA,
                   "Mem Test Error: Socket 1 Channel 5 DIMM a\n"},
        FormatCase{"\nASSERT_EFI_ERROR (Status = %r)\n", EFI_OUT_OF_RESOURCES, 0, 0,
                   "\nASSERT_EFI_ERROR (Status = Out of Resources)\n"},
        FormatCase{"%r|%r|%r", EFI_SUCCESS, EFI_NOT_FOUND, EFI_INCOMPATIBLE_VERSION,
                   "Success|Not Found|Incompatible Version"},
        FormatCase{"%r %r", EfiErrorBit | 0x55, 0x7, 0, "Error 55 Warning 7"},
        FormatCase{"%x %X %lx", 0x1ABCDEF0123ULL, 0xabcdef, 0x1ABCDEF0123ULL, "cdef0123 ABCDEF 1abcdef0123"},
        FormatCase{"[%08x] [%-6x] [%4x]", 0x2F8, 0xAB, 0x12345, "[000002f8] [ab    ] [12345]"},
        FormatCase{"%d %d %ld", 0xFFFFFFFF, 42, static_cast<uint64_t>(-7), "-1 42 -7"},
        FormatCase{"[%05d] %u %lu", static_cast<uint64_t>(-42), 0x1FFFFFFFFULL, 0x1FFFFFFFFULL,
                   "[-0042] 4294967295 8589934591"},
        FormatCase{"%a=%c%c", Named, 'o', 'k', "name=ok"},
        FormatCase{"[%6a] [%-6a]", Named, Named, 0, "[  name] [name  ]"},
        FormatCase{"%a", 0, 0, 0, "<null string>"},
        FormatCase{"%p", 0xE0000000, 0, 0, "00000000E0000000"},
        FormatCase{"100%% %q %", 0, 0, 0, "100% %q "}),
    [](const auto &info) { return "Case" + std::to_string(info.index); });

// 150 characters plus ".\n" make 152. The first two chunks are full and the third takes the
// remainder, so three chunks require a limit from 51 to 75.
TEST(DebugTextFormatChunks, LongTextArrivesWholeInChunksOfTheLimit) {
  const std::string Long(150, 'x');
  EXPECT_EQ(DriverText("%a.\n", reinterpret_cast<uint64_t>(Long.c_str())), Long + ".\n");
  ASSERT_EQ(Chunks.size(), 3u);
  EXPECT_EQ(Chunks[0].size(), DebugTextChunk);
  EXPECT_EQ(Chunks[1].size(), DebugTextChunk);
  EXPECT_EQ(Chunks[2].size(), 152 - 2 * DebugTextChunk);
}

// A call with length zero would still add an empty string to Chunks, so the empty list proves that
// the callback was not called at all.
TEST(DebugTextFormatChunks, EmptyTextAndNullFormatHandOnNothing) {
  EXPECT_EQ(DriverText(""), "");
  EXPECT_TRUE(Chunks.empty());
  EXPECT_EQ(DriverText(nullptr), "");
  EXPECT_TRUE(Chunks.empty());
}

// A status without a name gives null rather than a made-up text; the formatter shows that same
// value as "Error 55".
TEST(StatusTextTest, KnownNamesAndNullForOthers) {
  EXPECT_STREQ(StatusText(EFI_NOT_FOUND), "Not Found");
  EXPECT_STREQ(StatusText(EFI_OUT_OF_RESOURCES), "Out of Resources");
  EXPECT_EQ(StatusText(EfiErrorBit | 0x55), nullptr);
  for (EFI_STATUS s : {EFI_SUCCESS, EFI_LOAD_ERROR, EFI_INVALID_PARAMETER, EFI_UNSUPPORTED, EFI_BAD_BUFFER_SIZE,
                       EFI_BUFFER_TOO_SMALL, EFI_NOT_READY, EFI_DEVICE_ERROR, EFI_VOLUME_CORRUPTED, EFI_ACCESS_DENIED,
                       EFI_TIMEOUT, EFI_ALREADY_STARTED, EFI_ABORTED, EFI_INCOMPATIBLE_VERSION}) {
    // An ASSERT, so that a missing name ends the test before the comparison below uses it.
    ASSERT_NE(StatusText(s), nullptr) << s;
    EXPECT_EQ(StatusText(s), sim::StatusName(s)) << s;
  }
}

}  // namespace
