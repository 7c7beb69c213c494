// elogdecode reading FreeIPMI's ipmi-sel --hex-dump lines: the record's bytes
// from every field, the lines a hex-dump line is not, the form detected per
// line or named, and the same answers as the hex text of the same records.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "expected_lines.h"
#include "program_runner.h"
#include "tools/elogdecode/record_input.h"

namespace {

using elogsim_test::Lines;
using elogsim_test::RunElogdecode;
using Json = nlohmann::json;

// As ipmi-sel --hex-dump prints the driver's record of a PCIe system error
// (record ID 0x0102) and an OEM record without timestamp.
const std::string PcieDump =
    "RID:[02][01] RT:[02] TS:[78][56][34][12] GID:[21][00] ER:[04] ST:[13] SN:[00] EDIR:[6F] ED1: [A5] ED2: [12] "
    "ED3: [19]";
const std::string PcieHex = "0201027856341221000413006fa51219";
const std::string OemDump =
    "RID:[04][00] RT:[E0] TS:[01][02][03][04] GID:[05][06] ER:[07] ST:[08] SN:[09] EDIR:[0A] ED1: [0B] ED2: [0C] "
    "ED3: [0D]";
const std::string OemHex = "0400e00102030405060708090a0b0c0d";

struct DumpLine {
  const char *name;
  std::string line;
  std::string bytes;  // hex; empty when the line is bad
  std::string error = "";
};

void PrintTo(const DumpLine &c, std::ostream *os) { *os << c.name; }

class HexDumpLineTest : public ::testing::TestWithParam<DumpLine> {};

TEST_P(HexDumpLineTest, GivesTheRecordOrSaysWhatIsWrong) {
  const DumpLine &c = GetParam();
  std::vector<uint8_t> bytes = {0xEE};
  EXPECT_TRUE(elogdecode::IsHexDumpLine(c.line));
  EXPECT_EQ(elogdecode::ParseHexDumpLine(c.line, bytes), c.error);
  if (c.error.empty()) {
    EXPECT_EQ(bytes, elogsim_test::HexRecord(c.bytes));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, HexDumpLineTest,
    ::testing::Values(
        DumpLine{"AsIpmiSelPrintsIt", PcieDump, PcieHex},
        DumpLine{"AnOemRecordWithTheSameLabels", OemDump, OemHex},
        DumpLine{"LowerCaseTabsAndALineEnd",
                 "\tRID:[02][01]\tRT:[02] TS:[78][56][34][12] GID:[21][00] ER:[04] ST:[13] SN:[00] EDIR:[6f] "
                 "ED1:[a5] ED2: [12] ED3: [19]\r",
                 PcieHex},
        DumpLine{"AFieldMissing", PcieDump.substr(0, PcieDump.find(" ED3")), "",
                 "an ipmi-sel --hex-dump line without its field ED3: in column 108"},
        DumpLine{"ATimestampOfThreeBytes", "RID:[02][01] RT:[02] TS:[78][56][34] GID:[21][00]", "",
                 "field TS: of an ipmi-sel --hex-dump line holds 4 bytes as [XX] in column 37"},
        DumpLine{"NotHexInBrackets", "RID:[0G][01]", "", "field RID: of an ipmi-sel --hex-dump line holds 2 bytes as [XX] in column 5"},
        DumpLine{"AnUnclosedBracketAtTheEnd", "RID:[02", "",
                 "field RID: of an ipmi-sel --hex-dump line holds 2 bytes as [XX] in column 5"},
        DumpLine{"MoreAfterTheLastField", PcieDump + " [00]", "",
                 "more than the 16 bytes of an ipmi-sel --hex-dump line in column 119"}));

TEST(HexDumpInputTest, TheSameOutputAsTheHexTextOfTheRecords) {
  const std::pair<std::vector<std::string>, std::string> outputs[] = {
      {{}, "record 2 (line 2): SEL 04 00 e0"},
      {{"--format", "json"}, "\"bytes\":\"0400e00102030405060708090a0b0c0d\""},
      {{"--list"}, "0x0102  pre-init"},
      {{"--verbose", "--variant", "f17m3"}, "where: PCI bus 0x12, device 3, function 1"}};
  for (const auto &[args, part] : outputs) {
    const auto fromDump = RunElogdecode(args, PcieDump + "\n" + OemDump + "\n");
    const auto fromHex = RunElogdecode(args, PcieHex + "\n" + OemHex + "\n");
    EXPECT_EQ(fromDump.exitStatus, 0) << fromDump.err;
    EXPECT_EQ(fromDump.out, fromHex.out);
    EXPECT_NE(fromDump.out.find(part), std::string::npos) << fromDump.out;
  }
}

struct FormCase {
  const char *name;
  std::vector<std::string> args;
  std::string input;
  int exitStatus;
  std::vector<std::string> records;  // per JSON line: the bytes, or "error: REASON"
};

void PrintTo(const FormCase &c, std::ostream *os) { *os << c.name; }

class InputFormTest : public ::testing::TestWithParam<FormCase> {};

TEST_P(InputFormTest, ReadsTheLinesOfTheFormsItIsGiven) {
  const FormCase &c = GetParam();
  std::vector<std::string> args = c.args;
  args.insert(args.end(), {"--format", "json"});
  const auto result = RunElogdecode(args, c.input);
  EXPECT_EQ(result.exitStatus, c.exitStatus) << result.err;
  std::vector<std::string> records;
  for (const std::string &line : Lines(result.out)) {
    const Json o = Json::parse(line);
    records.push_back(o.contains("error") ? "error: " + o["error"].get<std::string>() : o["bytes"].get<std::string>());
  }
  EXPECT_EQ(records, c.records);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, InputFormTest,
    ::testing::Values(
        FormCase{"BothDetectedLineByLine", {}, PcieDump + "\n# a comment\n" + OemHex + "\n\n" + OemDump + "\n", 0,
                 {PcieHex, OemHex, OemHex}},
        FormCase{"HexOnly", {"--format-in", "hex"}, PcieDump + "\n" + OemHex + "\n", 1,
                 {"error: not hex: 'R' in column 1", OemHex}},
        FormCase{"HexDumpOnly", {"--format-in=ipmi-sel-hex"}, PcieDump + "\n\n" + OemHex + "\n", 1,
                 {PcieHex, "error: an ipmi-sel --hex-dump line without its field RID: in column 1"}},
        FormCase{"RawNamedAsAForm", {"--format-in", "raw"}, elogsim_test::RawBytes(PcieHex), 0, {PcieHex}},
        FormCase{"DescriptorsAreNoHexDump", {"--smbios"}, PcieDump + "\n90312403\n", 1,
                 {"error: an ipmi-sel --hex-dump line holds a SEL record; --smbios reads descriptors", "90312403"}}));

}  // namespace
