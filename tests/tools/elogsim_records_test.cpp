// What the two loggers receive for each kind of report, through the real
// driver entries, in both variants: the json lines elogsim prints, checked
// byte for byte against the records the driver must build.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expected_lines.h"
#include "program_runner.h"

namespace {

using elogsim_test::Lines;
using elogsim_test::RunElogsim;

using elogsim_test::Line;
using elogsim_test::Null;
using elogsim_test::Q;
using elogsim_test::Sel;

// One run of elogsim: options, report lines and the exact lines they must print. Several reports
// share a case when they differ in one detail, so the pair shows what that detail changes.
struct RecordCase {
  // Becomes the suffix of the test name, so it must be unique in the suite and made of letters and
  // digits.
  const char *name;
  // An empty list leaves the variant to elogsim, which then gives the same 090400 for oem40 as an
  // explicit default would.
  std::vector<std::string> args;    // the options before the input
  // All lines of a case go through a single run, so driver state carries over from one to the
  // next. The f17m3 case for banks with only SEL records depends on this: its 0000 holds because
  // no earlier line of that run built a descriptor. Adding or reordering lines there can change
  // the expected bytes.
  std::vector<std::string> input;   // the JSON Lines, in order
  // One entry per input line, starting with its number counted from 1. Null means that logger got
  // nothing. Sel takes only the parts that vary: for "0a06", "13", "a51219" the full record is
  // 0a06020000000021000413006fa51219, as the command line test spells out. Where both records
  // exist, the first two SEL bytes equal those of the descriptor.
  std::vector<std::string> output;  // the expected json lines
};

// Makes a failure show the case name instead of a byte dump of the vectors.
void PrintTo(const RecordCase &c, std::ostream *os) { *os << c.name; }

class ReportRecordsTest : public ::testing::TestWithParam<RecordCase> {};

// The format option is appended here, so cases give only the options that matter to them and their
// output is always compared as json.
TEST_P(ReportRecordsTest, LoggersReceiveExactlyTheseBytes) {
  const RecordCase &c = GetParam();
  std::vector<std::string> args = c.args;
  args.push_back("--format");
  args.push_back("json");
  std::string input;
  for (const std::string &line : c.input) input += line + "\n";
  const auto result = RunElogsim(args, input);
  // Cases whose records are all null must also end with status 0 and no message: a report the
  // driver cannot encode is not an input error.
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // Comparing whole vectors also catches a missing, extra or reordered line, not just a wrong
  // byte.
  EXPECT_EQ(Lines(result.out), c.output);
}

// In this layout the ipid decides what kind of bank a machine check comes from, and bank_index
// picks the single bank that is looked at; the cases give no bank number.
const std::vector<std::string> F17M3 = {"--variant", "f17m3"};
// In this layout the bank number decides instead: 15 and 16 are the memory banks and 22 the data
// fabric. Entries are searched, so a bank that cannot be encoded does not hide a later one.
const std::vector<std::string> Default = {"--variant", "default"};

// A memory-controller bank of the f17m3 layout on socket 1, die 2, with the
// failing channel at socket 1, channel 2 (location byte 0x12).
std::string F17M3Mca(const std::string &bank, const std::string &more = "") {
  // The bank argument may hold several objects joined by commas. The more argument lands after the
  // closing bracket of banks, so it must start with a comma, as in ,"bank_index":1. Without
  // bank_count the number of banks given is the count, so that index picks the second of two banks
  // but finds nothing when there is one. Socket and die form the 0x12 seen in data fabric records,
  // while the DRAM ECC records take their last byte from the socket in location: 3 there gives 03
  // although the outer socket is 1.
  return R"({"kind":"mca","socket":1,"die":2,"location":{"socket":1,"channel":2},"banks":[)" + bank + "]" + more +
         "}";
}

// The default layout with socket 1, die 1 (location byte 0x11).
std::string DefaultMca(const std::string &banks) {
  // An empty argument gives an empty array and no records. Bank 15 gives 00 and bank 16 gives 01
  // in Event Data 2, and Event Data 1 goes from a0 to a1 when status has bit 61 (uncorrected) or
  // bit 44 (deferred) set: bank 15 with 0x8000100000050000 ends in a10021. Bank 22 needs bit 63,
  // the valid bit, and without it nothing is written. Unlike f17m3, its syndrome information is
  // used even with SyndV, bit 53, clear, hence the 03 in 90321103.
  return R"({"kind":"mca","socket":1,"die":1,"banks":[)" + banks + "]}";
}

// ECC syndromes: type 2, length 1, symbol 2 with syndrome 3 (two bits) or 1.
const std::string SyndMultiBitAnySize = R"("synd":"0x0000000302040300")";
// Both constants are bare fields, so the caller adds the comma before and the brace after. They
// differ only from bit 32 up, where 3 has two bits set and 1 has one. That alone moves the first
// descriptor byte to 02 or 01; with no syndrome it stays 03. The cases leave SyndV clear in
// status, and the syndrome is still used for DRAM ECC.
const std::string SyndSingleBitAnySize = R"("synd":"0x0000000102040300")";

// Worked values for the other kinds. PCIe packs device * 8 + function into the last byte, so
// device 0x20 shifts out and leaves 00; severities 0 and 1 give a5, 2 and 7 give a4. Memtest puts
// channel 5 and dimm 1 into 0x51 and keeps the low byte of the socket, 0x0102 becoming 02. Oem50
// takes eight bits from bit 18: 0x00FC0000 >> 18 is 0x3f. Oem60 in f17m3 looks at bit 2 of flags:
// 4 gives 906001 and a SEL, 3 gives 906000 and none.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ReportRecordsTest,
    ::testing::Values(
        // --- PCIe: the severity picks system or parity codes; the layout
        // offsets differ per variant.
        RecordCase{"PcieDefaultSystemError",
                   Default,
                   {R"({"kind":"pcie","severity":0,"bus":"0x12","device":3,"function":1})"},
                   {Line(1, "pcie", Q("090600"), Sel("0906", "13", "a51219"))}},
        RecordCase{"PcieDefaultParityError",
                   Default,
                   {R"({"kind":"pcie","severity":2,"bus":"0x12","device":3,"function":1})"},
                   {Line(1, "pcie", Q("090600"), Sel("0906", "13", "a41219"))}},
        RecordCase{"PcieF17M3SystemError",
                   F17M3,
                   {R"({"kind":"pcie","severity":1,"bus":18,"device":3,"function":1})"},
                   {Line(1, "pcie", Q("0a0600"), Sel("0a06", "13", "a51219"))}},
        RecordCase{"PcieF17M3ParityErrorAndDeviceTruncated",
                   F17M3,
                   {R"({"kind":"pcie","severity":7,"bus":"0xff","device":"0x20","function":0})"},
                   {Line(1, "pcie", Q("090600"), Sel("0906", "13", "a4ff00"))}},
        // --- memory test: only f17m3 has builders.
        RecordCase{"MemTestF17M3",
                   F17M3,
                   {R"({"kind":"memtest","socket":1,"channel":5,"dimm":1})"},
                   {Line(1, "memtest", Q("90a000"), Sel("90a0", "0c", "a45101"))}},
        RecordCase{"MemTestF17M3WideFieldsTruncated",
                   F17M3,
                   {R"({"kind":"memtest","socket":"0x0102","channel":"0x10","dimm":0})"},
                   {Line(1, "memtest", Q("90a000"), Sel("90a0", "0c", "a40002"))}},
        RecordCase{"MemTestDefaultWritesNothing",
                   Default,
                   {R"({"kind":"memtest","socket":1,"channel":5,"dimm":1})"},
                   {Line(1, "memtest", Null, Null)}},
        // --- OEM kinds.
        RecordCase{"Oem40BothVariants",
                   {},
                   {R"({"kind":"oem40"})", R"({"kind":"oem40","null":false})"},
                   {Line(1, "oem40", Q("090400"), Null), Line(2, "oem40", Q("090400"), Null)}},
        RecordCase{"Oem40F17M3", F17M3, {R"({"kind":"oem40"})"}, {Line(1, "oem40", Q("094000"), Null)}},
        RecordCase{"Oem50Default",
                   Default,
                   {R"({"kind":"oem50","error_word":"0x00FC0000"})", R"({"kind":"oem50","error_word":4294967295})"},
                   {Line(1, "oem50", Q("09053f"), Null), Line(2, "oem50", Q("0905ff"), Null)}},
        RecordCase{"Oem50F17M3",
                   F17M3,
                   {R"({"kind":"oem50","error_word":"0x00FC0000"})"},
                   {Line(1, "oem50", Q("09503f"), Null)}},
        RecordCase{"Oem60F17M3Reported",
                   F17M3,
                   {R"({"kind":"oem60","severity":1,"flags":4,"error_id":"0x33"})",
                    R"({"kind":"oem60","severity":2,"flags":"0xFFFFFFFF","error_id":7})"},
                   {Line(1, "oem60", Q("906001"), Sel("9060", "c0", "a23360")),
                    Line(2, "oem60", Q("906001"), Sel("9060", "c0", "a10760"))}},
        RecordCase{"Oem60F17M3FlagClearGivesNoSel",
                   F17M3,
                   {R"({"kind":"oem60","severity":1,"flags":3,"error_id":"0x33"})"},
                   {Line(1, "oem60", Q("906000"), Null)}},
        RecordCase{"Oem60DefaultIsThePcieDescriptor",
                   Default,
                   {R"({"kind":"oem60","severity":1,"flags":4,"error_id":"0x33"})"},
                   {Line(1, "oem60", Q("090600"), Null)}},
        // --- NULL records: both builders refuse, nothing is written.
        RecordCase{"NullRecordOfEveryKind",
                   F17M3,
                   {R"({"kind":"pcie","null":true})", R"({"kind":"memtest","null":true})",
                    R"({"kind":"oem40","null":true})", R"({"kind":"oem50","null":true})",
                    R"({"kind":"oem60","null":true,"flags":4})",
                    R"({"kind":"mca","null":true,"banks":[{"ipid":"0x0000009600150F00"}]})"},
                   {Line(1, "pcie", Null, Null), Line(2, "memtest", Null, Null), Line(3, "oem40", Null, Null),
                    Line(4, "oem50", Null, Null), Line(5, "oem60", Null, Null), Line(6, "mca", Null, Null)}},

        // --- machine checks, f17m3 layout.
        RecordCase{"McaF17M3DramEccWithoutSyndrome",
                   F17M3,
                   {F17M3Mca(R"({"ipid":"0x0000009600150F00","status":"0x8000000000000000"})")},
                   {Line(1, "mca", Q("03000000"), Sel("0300", "0c", "000601"))}},
        RecordCase{"McaF17M3DramEccUncorrectedAndDeferred",
                   F17M3,
                   {F17M3Mca(R"({"ipid":"0x0000009600150F00","status":"0xA000000000000000"})"),
                    F17M3Mca(R"({"ipid":"0x0000009600150F00","status":"0x8000100000000000"})")},
                   {Line(1, "mca", Q("03000000"), Sel("0300", "0c", "010601")),
                    Line(2, "mca", Q("03000000"), Sel("0300", "0c", "010601"))}},
        RecordCase{"McaF17M3DramEccClassified",
                   F17M3,
                   {F17M3Mca(R"({"ipid":"0x0000009600150F00","status":"0x8000000000000000",)" +
                             SyndMultiBitAnySize + "}"),
                    F17M3Mca(R"({"ipid":"0x0000009600150F00","status":"0x8000000000000000",)" +
                             SyndSingleBitAnySize + "}")},
                   {Line(1, "mca", Q("02000000"), Sel("0200", "0c", "000601")),
                    Line(2, "mca", Q("01000000"), Sel("0100", "0c", "000601"))}},
        RecordCase{"McaF17M3AddressCommandErrors",
                   F17M3,
                   {F17M3Mca(R"({"ipid":"0x0000009600350F00","status":"0x8000000000040000","addr":"0x0000000400000000"})"),
                    F17M3Mca(R"({"ipid":"0x0000009600350F00","status":"0x8000000000050000"})"),
                    F17M3Mca(R"({"ipid":"0x0000009600950F00","status":"0x8000000000040000","addr":"0x0000000400000000"})")},
                   {Line(1, "mca", Q("90100100"), Sel("9010", "0c", "a03111")),
                    Line(2, "mca", Q("90200100"), Sel("9020", "0c", "a03021")),
                    Line(3, "mca", Q("90100100"), Sel("9010", "0c", "a0f111"))}},
        RecordCase{"McaF17M3DataFabric",
                   F17M3,
                   {F17M3Mca(R"({"ipid":"0x0001002E00000000","status":"0x8020000000020000","synd":"0x0D"})"),
                    F17M3Mca(R"({"ipid":"0x0001002E00000000","status":"0xA000000000020000","synd":"0x0D"})")},
                   {Line(1, "mca", Q("90311203"), Sel("9031", "c0", "a11233")),
                    // SyndV clear: no information bits, Event Data 3 is the bare code.
                    Line(2, "mca", Q("90321200"), Sel("9032", "c0", "a21230"))}},
        RecordCase{"McaF17M3OtherBanksHaveOnlySelRecords",
                   F17M3,
                   {F17M3Mca(R"({"ipid":"0x000200B000000000","status":"0xA000000000000000"})"),
                    F17M3Mca(R"({"ipid":"0x0000001800000000","status":"0x8000000000000000"})"),
                    F17M3Mca(R"({"ipid":"0x0000004600000000","status":"0x8000000000000000"})")},
                   // Their SEL bytes 0-1 are what the previous build left in
                   // the buffer: zero after load, then the SEL's own bytes 0-1.
                   {Line(1, "mca", Null, Sel("0000", "c0", "a21282")),
                    Line(2, "mca", Null, Sel("0000", "c0", "a11240")),
                    Line(3, "mca", Null, Sel("0000", "c0", "a1128d"))}},
        RecordCase{"McaF17M3UnknownKindsAndStates",
                   F17M3,
                   {F17M3Mca(R"({"ipid":"0x000400B000000000","status":"0xA000000000000000"})"),
                    F17M3Mca(R"({"ipid":"0x0001002E00000000","status":"0x8020000000030000"})"),
                    F17M3Mca(R"({"ipid":"0x0000009600150F00","status":"0x8000000000030000"})"),
                    F17M3Mca(R"({"ipid":"0x0000001800000000","status":"0x8000000000010000"})")},
                   {Line(1, "mca", Null, Null), Line(2, "mca", Null, Null), Line(3, "mca", Null, Null),
                    Line(4, "mca", Null, Null)}},
        RecordCase{"McaF17M3BankIndexAndCount",
                   F17M3,
                   {// bank 1 of two is chosen
                    F17M3Mca(R"({"ipid":"0x000200B000000000","status":"0xA000000000000000"},)"
                             R"({"ipid":"0x0000009600150F00","status":"0x8000000000000000"})",
                             R"(,"bank_index":1)"),
                    // the index is not below the count: nothing
                    F17M3Mca(R"({"ipid":"0x0000009600150F00","status":"0x8000000000000000"})", R"(,"bank_index":1)"),
                    R"({"kind":"mca","bank_count":0,"bank_index":0,"banks":[]})",
                    // entries beyond the banks given are zero: no bank kind
                    F17M3Mca(R"({"ipid":"0x0000009600150F00","status":"0x8000000000000000"})",
                             R"(,"bank_count":3,"bank_index":2)"),
                    // no banks at all, count 0
                    R"({"kind":"mca"})"},
                   {Line(1, "mca", Q("03000000"), Sel("0300", "0c", "000601")), Line(2, "mca", Null, Null),
                    Line(3, "mca", Null, Null), Line(4, "mca", Null, Null), Line(5, "mca", Null, Null)}},
        RecordCase{"McaF17M3LocationChannelAndNull",
                   F17M3,
                   {R"({"kind":"mca","socket":1,"die":2,"location":{"socket":3,"channel":7},"banks":[{"ipid":"0x0000009600150F00","status":"0x8000000000000000"}]})",
                    // a channel past the table: Event Data 2 0xFF, record kept
                    R"({"kind":"mca","socket":1,"die":2,"location":{"socket":3,"channel":9},"banks":[{"ipid":"0x0000009600150F00","status":"0x8000000000000000"}]})",
                    // no location: the descriptor only
                    R"({"kind":"mca","socket":1,"die":2,"location":null,"banks":[{"ipid":"0x0000009600150F00","status":"0x8000000000000000"}]})",
                    // location left out: socket 0, channel 0
                    R"({"kind":"mca","socket":1,"die":2,"banks":[{"ipid":"0x0000009600150F00","status":"0x8000000000000000"}]})"},
                   {Line(1, "mca", Q("03000000"), Sel("0300", "0c", "000a03")),
                    Line(2, "mca", Q("03000000"), Sel("0300", "0c", "00ff03")), Line(3, "mca", Q("03000000"), Null),
                    Line(4, "mca", Q("03000000"), Sel("0300", "0c", "000000"))}},

        // --- machine checks, default layout.
        RecordCase{"McaDefaultMemoryBanks",
                   Default,
                   {DefaultMca(R"({"number":16,"status":"0x8000000000000000"})"),
                    DefaultMca(R"({"number":16,"status":"0x8000000000000000",)" + SyndMultiBitAnySize + "}"),
                    DefaultMca(R"({"number":16,"status":"0xA000000000000000",)" + SyndSingleBitAnySize + "}"),
                    DefaultMca(R"({"number":3,"status":"0x8000000000000000"},)"
                               R"({"number":15,"status":"0x8000100000050000"})"),
                    DefaultMca(R"({"number":15,"status":"0x8000000000030000"},)"
                               R"({"number":16,"status":"0x8000000000040000"})")},
                   {Line(1, "mca", Q("03000000"), Sel("0300", "0c", "a00101")),
                    Line(2, "mca", Q("02000000"), Sel("0200", "0c", "a00101")),
                    Line(3, "mca", Q("01000000"), Sel("0100", "0c", "a10101")),
                    Line(4, "mca", Q("90200100"), Sel("9020", "0c", "a10021")),
                    Line(5, "mca", Q("90100100"), Sel("9010", "0c", "a00111"))}},
        RecordCase{"McaDefaultDataFabricBank22",
                   Default,
                   {DefaultMca(R"({},{},{"number":22,"status":"0x8000000000020000","synd":"0x0E"})"),
                    DefaultMca(R"({"number":22,"status":"0x0000000000020000","synd":"0x0E"})"),
                    DefaultMca(R"({"number":22,"status":"0x8000000000010000","synd":"0x0E"})")},
                   {Line(1, "mca", Q("90321103"), Sel("9032", "c0", "a21133")), Line(2, "mca", Null, Null),
                    Line(3, "mca", Null, Null)}},
        RecordCase{"McaDefaultNothingEncodable",
                   Default,
                   {DefaultMca(""), DefaultMca(R"({"number":17,"status":"0x8000000000000000"})"),
                    // bank_count and bank_index are accepted and ignored
                    R"({"kind":"mca","socket":1,"die":1,"bank_count":5,"bank_index":4,"banks":[{"number":16,"status":"0x8000000000000000"}]})"},
                   {Line(1, "mca", Null, Null), Line(2, "mca", Null, Null),
                    Line(3, "mca", Q("03000000"), Sel("0300", "0c", "a00101"))}},
        RecordCase{"McaDefaultTwentyThirdEntryIsRead",
                   Default,
                   {DefaultMca(R"({},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},)"
                               R"({"number":15,"status":"0x8000000000040000"})")},
                   {Line(1, "mca", Q("90100100"), Sel("9010", "0c", "a00011"))}}),
    [](const ::testing::TestParamInfo<RecordCase> &info) { return std::string(info.param.name); });

}  // namespace
