// elogdecode's listing (--list): a line per SEL record with the BMC's record
// ID and time, and the first answer in a reader's terms; the same fields as
// JSON; the records kept by --driver-only and --show; and, for a record of
// every form of both variants, the line agrees with the full answer.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "expected_lines.h"
#include "program_runner.h"
#include "tools/elogdecode/record_explainer.h"
#include "tools/elogsim/options.h"
#include "tools/elogsim/record_decoder.h"

namespace {

using elogsim_test::Lines;
using elogsim_test::RunElogdecode;
using Json = nlohmann::json;

const std::string Head = "ID      TIME (UTC)           VARIANTS       UNIT; WHERE; HOW SEVERE";
const std::string PcieLine =
    "PCIe error; PCI bus 0x12, device 3, function 1; system error (PCI SERR) (Severity 0 or 1) (2 answers)";

struct ListedRecord {
  const char *name;
  std::string hex;
  std::string line;  // the listing's line
};

void PrintTo(const ListedRecord &c, std::ostream *os) { *os << c.name; }

class ListingLineTest : public ::testing::TestWithParam<ListedRecord> {};

TEST_P(ListingLineTest, IsTheRecordsLine) {
  const auto result = RunElogdecode({"--list"}, GetParam().hex + "\n");
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(Lines(result.out), (std::vector<std::string>{Head, GetParam().line}));
}

INSTANTIATE_TEST_SUITE_P(
    Records, ListingLineTest,
    ::testing::Values(
        // A PCIe system error of bus 0x12 at record ID 0x0102; by its timestamp.
        ListedRecord{"PreInitTimestamp", "0201027856341221000413006fa51219",
                     "0x0102  pre-init             default,f17m3  " + PcieLine},
        ListedRecord{"TheLastPreInitSecond", "020102ffffff1f21000413006fa51219",
                     "0x0102  pre-init             default,f17m3  " + PcieLine},
        ListedRecord{"TheFirstDate", "0201020000002021000413006fa51219",
                     "0x0102  1987-01-05 18:48:32  default,f17m3  " + PcieLine},
        ListedRecord{"ADateInUtc", "02010200e1f55f21000413006fa51219",
                     "0x0102  2021-01-06 16:10:40  default,f17m3  " + PcieLine},
        ListedRecord{"ADramEccErrorOfTheDefaultVariant", "060002000000002100040c006fa00101",
                     "0x0006  pre-init             default        memory controller (UMC) bank, DRAM ECC error (ext 0); "
                     "machine-check bank 16, socket 1, die 1; corrected"},
        ListedRecord{"ACoreErrorOfF17m3Only", "07000200000000210004c0006fa21282",
                     "0x0007  pre-init             f17m3          core L2 cache; socket 1, die 2; uncorrectable"},
        ListedRecord{"ASensorTypeTheDriverNeverWrites", "0300020000000021000407006fa21282",
                     "0x0003  pre-init             -              not the driver's"},
        ListedRecord{"AnOemRecordWithoutTimestamp", "0400e00102030405060708090a0b0c0d",
                     "0x0004  no timestamp         -              not the driver's"}));

// A SEL of the records above and a bad line.
const std::string Sel = "0201027856341221000413006fa51219\n"
                        "0300020000000021000407006fa21282\n"
                        "not a record\n"
                        "0400e00102030405060708090a0b0c0d\n"
                        "07000200000000210004c0006fa21282\n";

TEST(ListingTest, KeepsTheDriversRecordsOrTheRecordIdsShownAndNamesABadRecord) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> ids;  // the listed lines' record IDs, "bad" for the bad record
  };
  for (const Case &c : {Case{{}, {"0x0102", "0x0003", "bad", "0x0004", "0x0007"}},
                        Case{{"--driver-only"}, {"0x0102", "bad", "0x0007"}},
                        Case{{"--show", "3,0x0007"}, {"0x0003", "bad", "0x0007"}},
                        Case{{"--show=0x0004", "--driver-only"}, {"bad"}}}) {
    std::vector<std::string> args = {"--list"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto result = RunElogdecode(args, Sel);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "elogdecode: record 3 (line 3): not hex: 'n' in column 1\n");
    const std::vector<std::string> lines = Lines(result.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], Head);
    std::vector<std::string> ids;
    for (size_t i = 1; i < lines.size(); ++i) {
      ids.push_back(lines[i].rfind("record 3 (line 3): bad record, not decoded: not hex", 0) == 0 ? "bad"
                                                                                                  : lines[i].substr(0, 6));
    }
    EXPECT_EQ(ids, c.ids) << result.out;
  }
}

// Without --list the records kept are answered in full, at their places in the input.
TEST(ListingTest, DriverOnlyKeepsTheFullAnswersOfTheDriversRecords) {
  const auto result = RunElogdecode({"--driver-only"}, Sel);
  EXPECT_EQ(result.exitStatus, 1);
  std::vector<std::string> heads;
  for (const std::string &line : Lines(result.out)) {
    // "record 5 (line 5): SEL 07 00 02 ...": the place and the first word after it.
    if (line.rfind("record ", 0) == 0) heads.push_back(line.substr(0, line.find(' ', line.find(": ") + 2)));
  }
  EXPECT_EQ(heads, (std::vector<std::string>{"record 1 (line 1): SEL", "record 3 (line 3): bad",
                                             "record 5 (line 5): SEL"}));
}

// A bad record has no record ID: it is named all the same.
TEST(ListingTest, ShowGivesTheFullAnswersOfTheRecordIdsOnly) {
  const auto shown = RunElogdecode({"--show", "0x0102"}, Sel);
  const auto one = RunElogdecode({}, "0201027856341221000413006fa51219\n");
  EXPECT_EQ(shown.exitStatus, 1);
  EXPECT_EQ(shown.out, one.out + "record 3 (line 3): bad record, not decoded: not hex: 'n' in column 1\n\n");
}

TEST(ListingTest, JsonHasTheSameFieldsOneObjectPerRecord) {
  const auto result = RunElogdecode({"--list", "--format", "json"}, Sel);
  EXPECT_EQ(result.exitStatus, 1);
  const std::vector<std::string> lines = Lines(result.out);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(Json::parse(lines[0]),
            Json::parse(R"j({"record":1,"line":1,"record_id":258,"timestamp":305419896,"time":"pre-init","driver":true,
              "variants":["default","f17m3"],"unit":"PCIe error","where":"PCI bus 0x12, device 3, function 1",
              "severity":"system error (PCI SERR) (Severity 0 or 1)","answers":2})j"));
  EXPECT_EQ(Json::parse(lines[1]), Json::parse(R"({"record":2,"line":2,"record_id":3,"timestamp":0,"time":"pre-init",
              "driver":false,"variants":[]})"));
  EXPECT_EQ(Json::parse(lines[2]), Json::parse(R"({"record":3,"line":3,"error":"not hex: 'n' in column 1"})"));
  EXPECT_EQ(Json::parse(lines[3]), Json::parse(R"({"record":4,"line":4,"record_id":4,"timestamp":null,
              "time":"no timestamp","driver":false,"variants":[]})"));
  EXPECT_EQ(Json::parse(lines[4])["variants"], Json::parse(R"(["f17m3"])"));
}

// The first answer's lines of the full text output: its title, where and how severe.
struct FirstAnswer {
  std::string unit, where, severity;
};

FirstAnswer FirstAnswerOf(const std::string &block) {
  FirstAnswer a;
  bool inFirst = false;
  for (const std::string &line : Lines(block)) {
    if (line.rfind("    1) ", 0) == 0) {
      a.unit = line.substr(7, line.rfind(", through ") - 7);
      inFirst = true;
    } else if (line.rfind("    2) ", 0) == 0 || (inFirst && line.rfind("  f17m3: ", 0) == 0)) {
      break;
    } else if (inFirst && line.rfind("       where: ", 0) == 0) {
      a.where = line.substr(14);
    } else if (inFirst && line.rfind("       how severe: ", 0) == 0) {
      a.severity = line.substr(19);
    }
  }
  return a;
}

// A record of every form the driver writes as a SEL record, in each variant:
// listed as the driver's, with the unit, where and how severe of the full
// answer's first.
TEST(ListingTest, ARecordOfEveryFormIsListedAsItsFullAnswerReads) {
  for (const elogsim::Variant variant : {elogsim::Variant::Default, elogsim::Variant::F17M3}) {
    elogdecode::RecordExplainer explainer;
    ASSERT_EQ(explainer.Start(variant), "");
    const std::string variantName(elogsim::VariantName(variant));
    size_t forms = 0;
    for (const elogdecode::FormTable &table : explainer.Tables()) {
      if (table.Form().record != elogdecode::RecordKind::Sel) continue;
      const elogdecode::FormState *written = nullptr;
      for (const elogdecode::FormState &state : table.States()) {
        if (state.record) {
          written = &state;
          break;
        }
      }
      if (written == nullptr) continue;
      ++forms;
      const std::string hex = elogsim::HexBytes(*written->record, false) + "\n";
      const auto listed = RunElogdecode({"--list", "--format", "json", "--variant", variantName}, hex);
      const auto full = RunElogdecode({"--variant", variantName}, hex);
      ASSERT_EQ(listed.exitStatus, 0) << table.Form().id;
      const Json o = Json::parse(Lines(listed.out).at(0));
      const FirstAnswer a = FirstAnswerOf(full.out);
      EXPECT_TRUE(o["driver"].get<bool>()) << table.Form().id;
      EXPECT_EQ(o["variants"], Json::array({variantName})) << table.Form().id;
      EXPECT_EQ(o["unit"], a.unit) << table.Form().id;
      EXPECT_EQ(o["where"], a.where) << table.Form().id;
      EXPECT_EQ(o["severity"], a.severity) << table.Form().id;
      EXPECT_EQ(o["answers"].get<size_t>() > 1, full.out.find("    2) ") != std::string::npos) << table.Form().id;
    }
    EXPECT_GT(forms, 0u);
  }
}

}  // namespace
