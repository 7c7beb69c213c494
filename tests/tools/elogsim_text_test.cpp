// The text format: each record in spaced hex and decoded from the bytes the
// loggers received, one block per report; and the shipped examples.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expected_lines.h"
#include "program_runner.h"

namespace {

using elogsim_test::Lines;
using elogsim_test::RunElogsim;

// Compares the whole output, so indentation, line order and the blank line after a block all
// count. Multi-byte SEL fields are low byte first: 0a 06 reads as record id 0x060a, and 21 00 as
// generator id 0x0021, which shifted right by one gives software ID 0x10. In the event data, bus
// 18 is 0x12, and device 3 with function 1 packs to 3 * 8 + 1 = 25, or 0x19.
TEST(TextFormat, OneBlockPerReport) {
  const auto result = RunElogsim({"--variant", "f17m3"},
                                 "{\"kind\":\"pcie\",\"severity\":0,\"bus\":18,\"device\":3,\"function\":1}\n"
                                 "{\"kind\":\"oem40\"}\n");
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out,
            "line 1: pcie\n"
            "  SMBIOS (logger A, log type 0): 0a 06 00\n"
            "      event type 0x0a: PCI system error\n"
            "      event code 0x06, event detail 0x00\n"
            "  SEL    (logger B, log type 1): 0a 06 02 00 00 00 00 21 00 04 13 00 6f a5 12 19\n"
            "      record id 0x060a: not written by the driver, left in the shared buffer by the previous record"
            " (the BMC assigns its own ID)\n"
            "      record type 0x02 (system event record), timestamp 0x00000000\n"
            "      generator id 0x0021 (system software ID 0x10), EvM rev 0x04\n"
            "      sensor type 0x13: Critical Interrupt, sensor number 0x00\n"
            "      event dir/type 0x6f: assertion, sensor-specific\n"
            "      event data 1 0xa5: offset 5 PCI SERR\n"
            "      event data 2 0x12 (OEM code), event data 3 0x19 (OEM code)\n"
            "\n"
            "line 2: oem40\n"
            "  SMBIOS (logger A, log type 0): 09 40 00\n"
            "      event type 0x09: PCI parity error\n"
            "      event code 0x40, event detail 0x00\n"
            "  SEL    (logger B, log type 1): none\n"
            "\n");
}

// name becomes part of the gtest test name, so it must be unique in the suite and hold just
// letters, digits or underscores. line has no newline; the test adds it.
struct DecodeCase {
  const char *name;
  const char *variant;
  std::string line;
  std::vector<std::string> expected;  // lines that the block must contain
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of DecodeCase.
void PrintTo(const DecodeCase &c, std::ostream *os) { *os << c.name; }

class TextDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

// A wanted line has to equal an output line in full, leading spaces included; order and additional
// lines are ignored. EXPECT rather than ASSERT lets one run report all the missing lines. --trace
// is passed so that a case can also ask for debug lines.
TEST_P(TextDecodeTest, NamesTheCodesReceived) {
  const DecodeCase &c = GetParam();
  const auto result = RunElogsim({"--variant", c.variant, "--trace"}, c.line + "\n");
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  const auto lines = Lines(result.out);
  for (const std::string &want : c.expected) {
    bool found = false;
    for (const std::string &line : lines) found = found || line == want;
    EXPECT_TRUE(found) << "missing: \"" << want << "\" in\n" << result.out;
  }
}

// Leaves the banks array open: the user appends a bank object and then the closing ]}.
const std::string F17M3Umc = R"({"kind":"mca","socket":1,"die":2,"location":{"socket":1,"channel":2},"banks":[)";

// The two ECC cases differ in two inputs. The upper 32 bits of synd are 1 (one set bit, event type
// 0x01) or 3 (two set bits, 0x02), and status gains bit 61, which moves event data 1 from 0xa0 to
// 0xa1. The upper digit of event data 1 decides the label of the other two bytes: 0xa prints OEM
// code, 0 prints unspecified. PcieParity omits device, so its data 3 is function 2 alone.
INSTANTIATE_TEST_SUITE_P(
    Kinds, TextDecodeTest,
    ::testing::Values(
        DecodeCase{"PcieParity",
                   "f17m3",
                   R"({"kind":"pcie","severity":2,"bus":"0x40","function":2})",
                   {"      event type 0x09: PCI parity error", "      event data 1 0xa4: offset 4 PCI PERR",
                    "      event data 2 0x40 (OEM code), event data 3 0x02 (OEM code)"}},
        DecodeCase{"SingleBitEcc",
                   "default",
                   R"({"kind":"mca","socket":1,"die":1,"banks":[{"number":16,"status":"0x8000000000000000","synd":"0x0000000102040300"}]})",
                   {"  SMBIOS (logger A, log type 0): 01 00 00 00", "      event type 0x01: single-bit ECC memory error",
                    "      event code 0x00, event detail 0x00, event extra 0x00",
                    "      sensor type 0x0c: Memory, sensor number 0x00",
                    "      event data 1 0xa0: offset 0 Correctable ECC / other correctable memory error"}},
        DecodeCase{"MultiBitEccUncorrected",
                   "default",
                   R"({"kind":"mca","socket":1,"die":1,"banks":[{"number":16,"status":"0xA000000000000000","synd":"0x0000000302040300"}]})",
                   {"      event type 0x02: multi-bit ECC memory error",
                    "      event data 1 0xa1: offset 1 Uncorrectable ECC / other uncorrectable memory error"}},
        DecodeCase{"ParityMemoryAndDramEccData",
                   "f17m3",
                   F17M3Umc + R"({"ipid":"0x0000009600150F00","status":"0x8000000000000000"}]})",
                   {"      event type 0x03: parity memory error",
                    "      event data 1 0x00: offset 0 Correctable ECC / other correctable memory error",
                    "      event data 2 0x06 (unspecified), event data 3 0x01 (unspecified)",
                    "  debug: MCA UMC Error:Type 0 Socket 1 Channel 2 DIMM 0"}},
        DecodeCase{"MemoryTestDeviceDisabled",
                   "f17m3",
                   R"({"kind":"memtest","socket":1,"channel":5,"dimm":1})",
                   {"      event type 0x90: OEM", "      event code 0xa0, event detail 0x00",
                    "      sensor type 0x0c: Memory, sensor number 0x00",
                    "      event data 1 0xa4: offset 4 Memory Device Disabled",
                    "  debug: Mem Test Error: Socket 1 Channel 5 DIMM 1"}},
        DecodeCase{"OemSensor",
                   "f17m3",
                   R"({"kind":"oem60","severity":1,"flags":4,"error_id":"0x33"})",
                   {"      event type 0x90: OEM", "      sensor type 0xc0: OEM, sensor number 0x00",
                    "      event data 1 0xa2: offset 2 (OEM-defined)",
                    "      event data 2 0x33 (OEM code), event data 3 0x60 (OEM code)", "  debug: none"}},
        DecodeCase{"NothingLogged",
                   "default",
                   R"({"kind":"memtest"})",
                   {"line 1: memtest", "  SMBIOS (logger A, log type 0): none", "  SEL    (logger B, log type 1): none"}}),
    [](const ::testing::TestParamInfo<DecodeCase> &info) { return std::string(info.param.name); });

// --- the shipped examples -----------------------------------------------------

using elogsim_test::Line;
using elogsim_test::Null;
using elogsim_test::Q;
using elogsim_test::Sel;

// output lists the JSON lines of the well-formed reports in file order, without the error line.
// Line numbers are positions in the example file, where some lines produce no output, hence the
// gaps; inserting a line there shifts the numbers expected here.
struct ExampleCase {
  const char *variant;
  const char *file;
  std::vector<std::string> output;
  int badLine;           // the malformed line
  const char *eccNodes;  // --ecc-nodes that make the first report multi-bit
};

void PrintTo(const ExampleCase &c, std::ostream *os) { *os << c.file; }

class ExamplesTest : public ::testing::TestWithParam<ExampleCase> {};

// Runs the file as JSON, as JSON with other Data Fabric nodes, and as text. The first run is
// checked against the table and then serves as the reference for the other two.
TEST_P(ExamplesTest, DeliverTheDocumentedRecords) {
  const ExampleCase &c = GetParam();
  const std::string path = std::string(ELOGSIM_EXAMPLES) + "/" + c.file;
  const auto json = RunElogsim({"--variant", c.variant, "--format", "json", path});
  EXPECT_EQ(json.exitStatus, 1);  // each file ends with one malformed line
  const auto out = Lines(json.out);
  // The malformed line yields an error object on stdout too, hence the + 1. ASSERT is needed
  // because the indexing and out.back() below rely on this size.
  ASSERT_EQ(out.size(), c.output.size() + 1) << json.out;
  for (size_t i = 0; i < c.output.size(); ++i) EXPECT_EQ(out[i], c.output[i]);
  // Comparing prefixes pins the line number on both streams but leaves the wording of the error
  // free.
  const std::string errorStart = "{\"line\":" + std::to_string(c.badLine) + ",\"error\":\"";
  EXPECT_EQ(out.back().substr(0, errorStart.size()), errorStart);
  const std::string message = "elogsim: line " + std::to_string(c.badLine) + ": ";
  EXPECT_EQ(json.err.substr(0, message.size()), message);
  EXPECT_EQ(Lines(json.err).size(), 1u);

  // Another ECC symbol size turns the first (single-bit) report multi-bit.
  const auto multiBit = RunElogsim({"--variant", c.variant, "--ecc-nodes", c.eccNodes, "--format", "json", path});
  const auto multiBitOut = Lines(multiBit.out);
  ASSERT_EQ(multiBitOut.size(), out.size());
  // Two places change: the descriptor's event type, and SEL byte 0, which carries that descriptor
  // byte over in the shared buffer. Event data 1 stays, since a multi-bit classification does not
  // make the error uncorrectable. 12 and 9 are the lengths of the texts sought. If find fails,
  // replace throws std::out_of_range, so the first report must start as single-bit with both
  // records.
  std::string expectedFirst = out[0];
  expectedFirst.replace(expectedFirst.find("\"smbios\":\"01"), 12, "\"smbios\":\"02");
  expectedFirst.replace(expectedFirst.find("\"sel\":\"01"), 9, "\"sel\":\"02");
  EXPECT_EQ(multiBitOut[0], expectedFirst);
  // The second report writes its own descriptor, so the changed byte cannot carry over into later
  // SEL records.
  for (size_t i = 1; i < out.size(); ++i) EXPECT_EQ(multiBitOut[i], out[i]);

  // The text run shows the same reports, one block each.
  const auto text = RunElogsim({"--variant", c.variant, path});
  EXPECT_EQ(text.exitStatus, 1);
  EXPECT_EQ(text.err, json.err);
  size_t blocks = 0;
  // rfind at position 0 tests for a prefix. Detail lines are indented and not counted; the
  // malformed line has a block of its own, so the total matches out.size().
  for (const std::string &line : Lines(text.out)) blocks += line.rfind("line ", 0) == 0 ? 1 : 0;
  EXPECT_EQ(blocks, out.size());
}

// Sel takes bytes 0-1, the sensor type and event data 1 to 3. In f17m3.jsonl the reports at 20 and
// 23 build no descriptor, so their SEL records carry 90 31 left by the one at 17; reordering the
// reports would change them. Tests are named by variant because gtest rejects the dot in a file
// name.
INSTANTIATE_TEST_SUITE_P(
    Files, ExamplesTest,
    ::testing::Values(
        ExampleCase{"default",
                    "default.jsonl",
                    {Line(9, "mca", Q("01000000"), Sel("0100", "0c", "a00101")),
                     Line(11, "mca", Q("02000000"), Sel("0200", "0c", "a10101")),
                     Line(13, "mca", Q("90100100"), Sel("9010", "0c", "a10011")),
                     Line(15, "mca", Q("90321103"), Sel("9032", "c0", "a21133")), Line(18, "mca", Null, Null),
                     Line(19, "mca", Null, Null), Line(21, "pcie", Q("090600"), Sel("0906", "13", "a51219")),
                     Line(23, "pcie", Q("090600"), Sel("0906", "13", "a44002")), Line(25, "memtest", Null, Null),
                     Line(27, "oem40", Q("090400"), Null), Line(28, "oem50", Q("09053f"), Null),
                     Line(29, "oem60", Q("090600"), Null)},
                    32, "0x400"},
        ExampleCase{"f17m3",
                    "f17m3.jsonl",
                    {Line(11, "mca", Q("01000000"), Sel("0100", "0c", "000601")),
                     Line(13, "mca", Q("02000000"), Sel("0200", "0c", "010601")),
                     Line(15, "mca", Q("90100100"), Sel("9010", "0c", "a03111")),
                     Line(17, "mca", Q("90311203"), Sel("9031", "c0", "a11233")),
                     Line(20, "mca", Null, Sel("9031", "c0", "a21282")),
                     Line(23, "mca", Null, Sel("9031", "c0", "a11240")),
                     Line(25, "pcie", Q("0a0600"), Sel("0a06", "13", "a51219")),
                     Line(27, "pcie", Q("090600"), Sel("0906", "13", "a44002")),
                     Line(29, "memtest", Q("90a000"), Sel("90a0", "0c", "a45101")),
                     Line(31, "oem40", Q("094000"), Null), Line(32, "oem50", Q("09503f"), Null),
                     Line(33, "oem60", Q("906001"), Sel("9060", "c0", "a23360"))},
                    36, "0x680"}),
    [](const ::testing::TestParamInfo<ExampleCase> &info) { return std::string(info.param.variant); });

}  // namespace
