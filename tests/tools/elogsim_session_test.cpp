// Behaviour across the lines of one run: the shared record buffer carried from
// one report to the next, the Data Fabric nodes that decide an ECC
// classification, and the debug-print lines of --trace.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expected_lines.h"
#include "program_runner.h"

namespace {

using elogsim_test::Lines;
using elogsim_test::RunElogsim;

using elogsim_test::SelHex;

std::vector<std::string> JsonRun(std::vector<std::string> args, const std::vector<std::string> &input,
                                 int expectedExit = 0) {
  args.push_back("--format");
  args.push_back("json");
  std::string text;
  for (const std::string &line : input) text += line + "\n";
  const auto result = RunElogsim(args, text);
  EXPECT_EQ(result.exitStatus, expectedExit) << result.err;
  return Lines(result.out);
}

// --- the shared record buffer ------------------------------------------------

// A SEL record whose build does not follow a descriptor build carries bytes
// 0-1 from whatever the buffer held: here the previous line's descriptor.
TEST(SharedBufferCarryOver, SelBytes01ComeFromThePreviousLinesRecord) {
  const std::string coreL2 =
      R"({"kind":"mca","socket":1,"die":2,"banks":[{"ipid":"0x000200B000000000","status":"0xA000000000000000"}]})";
  const std::string nbio =
      R"({"kind":"mca","socket":1,"die":2,"banks":[{"ipid":"0x0000001800000000","status":"0x8000000000000000"}]})";
  const auto out = JsonRun({"--variant", "f17m3"},
                           {coreL2,                                       // after load: zero
                            R"({"kind":"oem50","error_word":"0x00FC0000"})",  // leaves 09 50 3f
                            coreL2,                                       // 09 50
                            R"({"kind":"pcie","null":true})",              // writes nothing
                            R"({"kind":"pcie","severity":0})",             // leaves 0a 06, then its SEL
                            nbio,                                         // 0a 06
                            R"({"kind":"oem60","flags":3})",               // descriptor only: 90 60 00
                            nbio});                                       // 90 60
  EXPECT_EQ(out, (std::vector<std::string>{
                     R"({"line":1,"kind":"mca","smbios":null,"sel":")" + SelHex("0000", "c0", "a21282") + "\"}",
                     R"({"line":2,"kind":"oem50","smbios":"09503f","sel":null})",
                     R"({"line":3,"kind":"mca","smbios":null,"sel":")" + SelHex("0950", "c0", "a21282") + "\"}",
                     R"({"line":4,"kind":"pcie","smbios":null,"sel":null})",
                     R"({"line":5,"kind":"pcie","smbios":"0a0600","sel":")" + SelHex("0a06", "13", "a50000") + "\"}",
                     R"({"line":6,"kind":"mca","smbios":null,"sel":")" + SelHex("0a06", "c0", "a11240") + "\"}",
                     R"({"line":7,"kind":"oem60","smbios":"906000","sel":null})",
                     R"({"line":8,"kind":"mca","smbios":null,"sel":")" + SelHex("9060", "c0", "a11240") + "\"}",
                 }));
}

// A bad line never reaches the driver: the buffer keeps what the line before
// it left, as the SEL record after it shows.
TEST(SharedBufferCarryOver, BadLinesLeaveTheBufferAlone) {
  const std::string coreL2 =
      R"({"kind":"mca","socket":1,"die":2,"banks":[{"ipid":"0x000200B000000000","status":"0xA000000000000000"}]})";
  const auto out = JsonRun({"--variant", "f17m3"},
                           {R"({"kind":"oem40"})", R"({"kind":"pcie","severity":0,"bus":256})",
                            R"({"kind":"oem50","error_word":1.5})", coreL2},
                           1);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0], R"({"line":1,"kind":"oem40","smbios":"094000","sel":null})");
  EXPECT_EQ(out[3], R"({"line":4,"kind":"mca","smbios":null,"sel":")" + SelHex("0940", "c0", "a21282") + "\"}");
}

// --- Data Fabric nodes and the ECC classification ---------------------------

struct EccCase {
  const char *name;
  std::vector<std::string> args;
  std::string eventType;  // descriptor byte 0: 01 single-bit, 02 multi-bit
};

void PrintTo(const EccCase &c, std::ostream *os) { *os << c.name; }

class EccNodesTest : public ::testing::TestWithParam<EccCase> {};

// VariantDefault, bank 16, symbol 8 with syndrome 0x100: one set bit under the
// 8-bit symbol mask 0xFF00 (single-bit), none under the 4-bit mask 0xF
// (multi-bit).
const std::string DefaultSymbol8 =
    R"({"kind":"mca","socket":1,"die":1,"banks":[{"number":16,"status":"0x8000000000000000","synd":"0x0000010002040800"}]})";
// VariantF17M3, memory controller, symbol 8 with syndrome 0x101: one set bit
// under 0xFF00 (size 8), two under 0xFFFF (size 16), one under 0xF (size 4).
const std::string F17M3Symbol8 =
    R"({"kind":"mca","socket":1,"die":2,"location":{"socket":1,"channel":2},"banks":[{"ipid":"0x0000009600150F00","status":"0x8000000000000000","synd":"0x0000010102040800"}]})";

TEST_P(EccNodesTest, NodeValuesDecideTheClassification) {
  const EccCase &c = GetParam();
  const bool f17m3 = c.args.size() >= 2 && c.args[1] == "f17m3";
  const auto out = JsonRun(c.args, {f17m3 ? F17M3Symbol8 : DefaultSymbol8});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].substr(0, out[0].find(",\"sel\"")),
            R"({"line":1,"kind":"mca","smbios":")" + c.eventType + "000000\"");
}

INSTANTIATE_TEST_SUITE_P(
    Nodes, EccNodesTest,
    ::testing::Values(
        // default: one node with 0x480 (bit 10 and bit 7): size 8
        EccCase{"DefaultOneNode0x480", {"--variant", "default"}, "01"},
        EccCase{"DefaultSize4Hex", {"--variant", "default", "--ecc-nodes", "0x400"}, "02"},
        EccCase{"DefaultSize4Decimal", {"--variant", "default", "--ecc-nodes", "1024"}, "02"},
        EccCase{"DefaultNoNodes", {"--variant", "default", "--ecc-nodes", "none"}, "01"},
        EccCase{"DefaultZeroNodeIsSkipped", {"--variant", "default", "--ecc-nodes", "0,0x400"}, "02"},
        EccCase{"DefaultNoBit10StaysAt8", {"--variant", "default", "--ecc-nodes", "0x080"}, "01"},
        EccCase{"DefaultBit7ClearGives4", {"--variant", "default", "--ecc-nodes", "0x600"}, "02"},
        EccCase{"DefaultFirstDecidingNodeWins", {"--variant", "default", "--ecc-nodes", "0x480,0x400"}, "01"},
        // nodes beyond eight are not walked: the 0x400 of node 8 is never read
        EccCase{"DefaultNinthNodeNotWalked",
                {"--variant", "default", "--ecc-nodes", "0,0,0,0,0,0,0,0,0x400"},
                "01"},
        EccCase{"DefaultEighthNodeWalked", {"--variant", "default", "--ecc-nodes", "0,0,0,0,0,0,0,0x400"}, "02"},
        EccCase{"F17M3OneNode0x480", {"--variant", "f17m3"}, "01"},
        EccCase{"F17M3Size16", {"--variant", "f17m3", "--ecc-nodes", "0x680"}, "02"},
        EccCase{"F17M3Bit9OnAnEarlierNode", {"--variant", "f17m3", "--ecc-nodes", "0x200,0x480"}, "02"},
        EccCase{"F17M3Bit9WithoutBit10", {"--variant", "f17m3", "--ecc-nodes", "512"}, "02"},
        EccCase{"F17M3NoNodes", {"--variant", "f17m3", "--ecc-nodes", "none"}, "01"},
        EccCase{"F17M3Size4", {"--variant", "f17m3", "--ecc-nodes", "0x600"}, "01"}),
    [](const ::testing::TestParamInfo<EccCase> &info) { return std::string(info.param.name); });

// The same node value classifies differently in the two variants: 0x680 is
// size 16 only for f17m3.
TEST(EccNodes, Size16ExistsOnlyInF17M3) {
  const std::string defaultWithSyndrome101 =
      R"({"kind":"mca","banks":[{"number":15,"status":"0x8000000000000000","synd":"0x0000010102040800"}]})";
  const auto out = JsonRun({"--variant", "default", "--ecc-nodes", "0x680"}, {defaultWithSyndrome101});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].substr(0, out[0].find(",\"sel\"")), R"({"line":1,"kind":"mca","smbios":"01000000")");
}

// --- --trace ---------------------------------------------------------------

TEST(Trace, DebugLinesOfEachReportInJson) {
  const std::string umc = R"({"kind":"mca","socket":1,"die":2,"location":{"socket":1,"channel":2},)";
  const auto out = JsonRun(
      {"--variant", "f17m3", "--trace"},
      {R"({"kind":"memtest","socket":1,"channel":5,"dimm":1})",
       R"({"kind":"memtest","socket":"0x1234","channel":"0xABCD","dimm":0})",
       umc + R"("banks":[{"ipid":"0x0000009600150F00","status":"0x8000000000000000"}]})",
       umc + R"("dimm":2,"banks":[{"ipid":"0x0000009600150F00","status":"0x8000000000000000"}]})",
       umc + R"("dimm":1,"banks":[{"ipid":"0x0000009600150F00","status":"0x8000000000000000"}]})",
       umc + R"("dimm":null,"banks":[{"ipid":"0x0000009600150F00","status":"0x8000000000000000"}]})",
       // another ext: no record, the line is still printed, in lowercase hex
       umc + R"("banks":[{"ipid":"0x0000009600150F00","status":"0x80000000002A0000"}]})",
       // no location: refused before anything is printed
       R"({"kind":"mca","location":null,"banks":[{"ipid":"0x0000009600150F00","status":"0x8000000000000000"}]})",
       R"({"kind":"pcie"})"});
  const std::vector<std::string> debug = {
      R"(["Mem Test Error: Socket 1 Channel 5 DIMM 1\n"])",
      R"(["Mem Test Error: Socket 1234 Channel abcd DIMM 0\n"])",
      R"(["MCA UMC Error:Type 0 Socket 1 Channel 2 DIMM 0\n"])",
      R"(["MCA UMC Error:Type 0 Socket 1 Channel 2 DIMM 1\n"])",
      R"(["MCA UMC Error:Type 0 Socket 1 Channel 2 DIMM 0\n"])",
      R"(["MCA UMC Error:Type 0 Socket 1 Channel 2 DIMM 0\n"])",
      R"(["MCA UMC Error:Type 2a Socket 1 Channel 2 DIMM 0\n"])",
      "[]",
      "[]",
  };
  ASSERT_EQ(out.size(), debug.size());
  for (size_t i = 0; i < out.size(); ++i) {
    SCOPED_TRACE(out[i]);
    const std::string suffix = ",\"debug\":" + debug[i] + "}";
    ASSERT_GE(out[i].size(), suffix.size());
    EXPECT_EQ(out[i].substr(out[i].size() - suffix.size()), suffix);
  }
  // The records are unchanged by tracing.
  EXPECT_EQ(out[0], R"({"line":1,"kind":"memtest","smbios":"90a000","sel":")" + SelHex("90a0", "0c", "a45101") +
                        R"(","debug":["Mem Test Error: Socket 1 Channel 5 DIMM 1\n"]})");
  EXPECT_EQ(out[6], R"({"line":7,"kind":"mca","smbios":null,"sel":null,"debug":["MCA UMC Error:Type 2a Socket 1 Channel 2 DIMM 0\n"]})");
}

TEST(Trace, DefaultVariantPrintsNothing) {
  const auto out = JsonRun({"--trace"}, {R"({"kind":"memtest","socket":1,"channel":5,"dimm":1})",
                                         R"({"kind":"mca","banks":[{"number":16,"status":"0x8000000000000000"}]})"});
  EXPECT_EQ(out, (std::vector<std::string>{
                     R"({"line":1,"kind":"memtest","smbios":null,"sel":null,"debug":[]})",
                     R"({"line":2,"kind":"mca","smbios":"03000000","sel":")" + SelHex("0300", "0c", "a00200") +
                         R"(","debug":[]})",
                 }));
}

TEST(Trace, WithoutTraceThereIsNoDebugMember) {
  const auto out = JsonRun({"--variant", "f17m3"}, {R"({"kind":"memtest","socket":1,"channel":5,"dimm":1})"});
  EXPECT_EQ(out, (std::vector<std::string>{R"({"line":1,"kind":"memtest","smbios":"90a000","sel":")" +
                                           SelHex("90a0", "0c", "a45101") + "\"}"}));
}

}  // namespace
