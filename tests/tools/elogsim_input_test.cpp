// The input side of elogsim: which lines are reports, which are skipped, and
// what happens to each class of bad line (the error line, the message on
// standard error, the exit status, and the lines after it still processed).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "program_runner.h"

namespace {

using elogsim_test::Lines;
using elogsim_test::RunElogsim;

struct BadLineCase {
  const char *name;
  const char *variant;
  std::string line;
};

void PrintTo(const BadLineCase &c, std::ostream *os) { *os << c.name; }

class BadLineTest : public ::testing::TestWithParam<BadLineCase> {};

// The bad line is reported in the json output and on standard error with the
// same reason, is not passed to the driver, and the next line is processed.
TEST_P(BadLineTest, ReportedSkippedAndTheRunGoesOn) {
  const BadLineCase &c = GetParam();
  const std::string input = "# first line\n" + c.line + "\n" + R"({"kind":"oem40"})" + "\n";
  const auto result = RunElogsim({"--variant", c.variant, "--format", "json"}, input);
  EXPECT_EQ(result.exitStatus, 1);
  const auto out = Lines(result.out);
  ASSERT_EQ(out.size(), 2u) << result.out;

  const std::string prefix = R"({"line":2,"error":")";
  ASSERT_EQ(out[0].substr(0, prefix.size()), prefix) << out[0];
  const nlohmann::ordered_json error = nlohmann::ordered_json::parse(out[0]);
  ASSERT_EQ(error.size(), 2u);
  const std::string reason = error["error"].get<std::string>();
  EXPECT_FALSE(reason.empty());
  EXPECT_EQ(result.err, "elogsim: line 2: " + reason + "\n");

  const std::string oem40 = std::string(c.variant) == "f17m3" ? "094000" : "090400";
  EXPECT_EQ(out[1], R"({"line":3,"kind":"oem40","smbios":")" + oem40 + R"(","sel":null})");
}

std::string Banks(int count) {
  std::string banks;
  for (int i = 0; i < count; ++i) banks += std::string(i ? "," : "") + "{}";
  return R"({"kind":"mca","banks":[)" + banks + "]}";
}

INSTANTIATE_TEST_SUITE_P(
    Classes, BadLineTest,
    ::testing::Values(
        // not a JSON object
        BadLineCase{"Truncated", "default", R"({"kind":"pcie")"},
        BadLineCase{"Array", "default", R"([{"kind":"pcie"}])"},
        BadLineCase{"Number", "default", "42"},
        BadLineCase{"String", "default", R"("pcie")"},
        BadLineCase{"JsonNull", "default", "null"},
        BadLineCase{"TrailingText", "default", R"({"kind":"pcie"} x)"},
        BadLineCase{"TwoObjects", "default", R"({"kind":"pcie"}{"kind":"pcie"})"},
        BadLineCase{"SingleQuotes", "default", "{'kind':'pcie'}"},
        BadLineCase{"TrailingComment", "default", R"({"kind":"pcie"} # x)"},
        // a NUL byte is no JSON text, and what follows it is still part of the line
        BadLineCase{"NulThenText", "default", std::string(R"({"kind":"pcie"})") + '\0' + "x"},
        BadLineCase{"NulAtEnd", "f17m3", std::string(R"({"kind":"oem40"})") + '\0'},
        // a key given twice, whatever the values
        BadLineCase{"KindTwice", "default", R"({"kind":"pcie","kind":"oem40"})"},
        BadLineCase{"FieldTwiceSameValue", "default", R"({"kind":"pcie","bus":1,"bus":1})"},
        BadLineCase{"BankFieldTwice", "f17m3", R"({"kind":"mca","banks":[{"status":1,"status":2}]})"},
        // kind
        BadLineCase{"NoKind", "default", "{}"},
        BadLineCase{"KindNumber", "default", R"({"kind":5})"},
        BadLineCase{"KindNull", "default", R"({"kind":null})"},
        BadLineCase{"KindUppercase", "default", R"({"kind":"PCIE"})"},
        BadLineCase{"KindUnknown", "f17m3", R"({"kind":"reserved"})"},
        // unknown fields
        BadLineCase{"MisspeltField", "default", R"({"kind":"pcie","sevrity":1})"},
        BadLineCase{"FieldOfAnotherKind", "default", R"({"kind":"oem40","severity":0})"},
        BadLineCase{"MemTestBus", "f17m3", R"({"kind":"memtest","bus":1})"},
        BadLineCase{"Oem50Flags", "default", R"({"kind":"oem50","flags":1})"},
        BadLineCase{"PcieDimmNull", "default", R"({"kind":"pcie","dimm":null})"},
        BadLineCase{"PcieBanks", "default", R"({"kind":"pcie","banks":[]})"},
        BadLineCase{"BankField", "f17m3", R"({"kind":"mca","banks":[{"nmber":1}]})"},
        BadLineCase{"LocationField", "f17m3", R"({"kind":"mca","location":{"socket":1,"die":2}})"},
        // values that are not non-negative integers
        BadLineCase{"Fraction", "default", R"({"kind":"pcie","severity":1.5})"},
        BadLineCase{"FractionZero", "default", R"({"kind":"pcie","severity":1.0})"},
        BadLineCase{"Exponent", "default", R"({"kind":"pcie","severity":1e2})"},
        BadLineCase{"Negative", "default", R"({"kind":"pcie","severity":-1})"},
        BadLineCase{"Boolean", "default", R"({"kind":"pcie","bus":true})"},
        BadLineCase{"NullValue", "default", R"({"kind":"pcie","bus":null})"},
        BadLineCase{"ObjectValue", "default", R"({"kind":"oem50","error_word":{"a":1}})"},
        BadLineCase{"ArrayValue", "default", R"({"kind":"oem50","error_word":[1]})"},
        BadLineCase{"StringNotDigits", "default", R"({"kind":"oem50","error_word":"12a"})"},
        BadLineCase{"StringEmpty", "default", R"({"kind":"oem50","error_word":""})"},
        BadLineCase{"StringBareHexPrefix", "default", R"({"kind":"oem50","error_word":"0x"})"},
        BadLineCase{"StringUppercasePrefix", "default", R"({"kind":"oem50","error_word":"0X10"})"},
        BadLineCase{"StringNegative", "default", R"({"kind":"oem50","error_word":"-1"})"},
        BadLineCase{"StringPlus", "default", R"({"kind":"oem50","error_word":"+1"})"},
        BadLineCase{"StringSpace", "default", R"({"kind":"oem50","error_word":" 1"})"},
        BadLineCase{"StringFraction", "default", R"({"kind":"oem50","error_word":"1.0"})"},
        BadLineCase{"BankStatusNull", "f17m3", R"({"kind":"mca","banks":[{"status":null}]})"},
        BadLineCase{"BankStatusFraction", "default", R"({"kind":"mca","banks":[{"status":0.5}]})"},
        BadLineCase{"LocationSocketText", "f17m3", R"({"kind":"mca","location":{"socket":"x"}})"},
        BadLineCase{"DimmBoolean", "f17m3", R"({"kind":"mca","dimm":true})"},
        BadLineCase{"BankCountNegative", "f17m3", R"({"kind":"mca","bank_count":-1})"},
        // values wider than their field
        BadLineCase{"U8Over", "default", R"({"kind":"pcie","bus":256})"},
        BadLineCase{"U8OverHex", "f17m3", R"({"kind":"pcie","function":"0x100"})"},
        BadLineCase{"U32Over", "default", R"({"kind":"pcie","severity":4294967296})"},
        BadLineCase{"U32OverHex", "default", R"({"kind":"oem60","flags":"0x100000000"})"},
        BadLineCase{"U16Over", "f17m3", R"({"kind":"memtest","socket":65536})"},
        BadLineCase{"ErrorIdOver", "f17m3", R"({"kind":"oem60","error_id":256})"},
        BadLineCase{"McaSocketOver", "default", R"({"kind":"mca","socket":"256"})"},
        BadLineCase{"BankCountOver", "f17m3", R"({"kind":"mca","bank_count":256})"},
        BadLineCase{"BankIndexOverInDefault", "default", R"({"kind":"mca","bank_index":256})"},
        BadLineCase{"U64OverHex", "default", R"({"kind":"mca","banks":[{"status":"0x10000000000000000"}]})"},
        BadLineCase{"U64OverDecimal", "default",
                    R"({"kind":"mca","banks":[{"synd":"18446744073709551616"}]})"},
        BadLineCase{"U64OverInteger", "f17m3", R"({"kind":"mca","banks":[{"ipid":18446744073709551616}]})"},
        BadLineCase{"LocationChannelOver", "f17m3", R"({"kind":"mca","location":{"channel":256}})"},
        BadLineCase{"DimmOver", "f17m3", R"({"kind":"mca","dimm":256})"},
        // null takes only true or false
        BadLineCase{"NullNumber", "default", R"({"kind":"pcie","null":1})"},
        BadLineCase{"NullNull", "default", R"({"kind":"pcie","null":null})"},
        BadLineCase{"NullString", "default", R"({"kind":"pcie","null":"true"})"},
        // banks and location shapes
        BadLineCase{"BanksObject", "default", R"({"kind":"mca","banks":{}})"},
        BadLineCase{"BanksNull", "default", R"({"kind":"mca","banks":null})"},
        BadLineCase{"BankNotObject", "f17m3", R"({"kind":"mca","banks":[1]})"},
        BadLineCase{"LocationNumber", "f17m3", R"({"kind":"mca","location":5})"},
        BadLineCase{"LocationArray", "f17m3", R"({"kind":"mca","location":[]})"},
        BadLineCase{"TwentyFourBanksInDefault", "default", Banks(24)},
        BadLineCase{"TooManyBanksInF17M3", "f17m3", Banks(256)},
        BadLineCase{"MoreBanksThanBankCount", "f17m3", R"({"kind":"mca","bank_count":1,"banks":[{},{}]})"},
        BadLineCase{"BanksGivenWithBankCountZero", "f17m3", R"({"kind":"mca","banks":[{}],"bank_count":0})"}),
    [](const ::testing::TestParamInfo<BadLineCase> &info) { return std::string(info.param.name); });

// What makes a line ambiguous or not JSON is named: the key given twice and
// where, or the byte column (from 1) of the fault; a value of the wrong type
// by its type.
TEST(BadLineReason, NamesTheKeyOrTheByteColumn) {
  struct Row {
    std::string line;
    std::string reason;  // the whole reason, or its start up to the parser's own words
  };
  const Row rows[] = {
      {R"({"kind":"pcie","kind":"oem40"})", R"(duplicated key "kind")"},
      {R"({"kind":"oem60","flags":4,"severity":0,"flags":4})", R"(duplicated key "flags")"},
      {R"({"kind":"mca","banks":[{"status":1},{"addr":1,"status":1,"addr":2}]})",
       R"(duplicated key "addr" in "banks"[1])"},
      {R"({"kind":"mca","location":{"socket":1,"channel":0,"socket":1}})", R"(duplicated key "socket" in "location")"},
      {R"({"kind":"pcie","bus":1e400})", R"(number out of range at byte column 22: "1e400")"},
      {R"({"kind":"pcie","severity":-1e400,"bus":1})", R"(number out of range at byte column 27: "-1e400")"},
      {std::string(R"({"kind":"pcie","x":")") + "\xff\xfe\"}", "not valid JSON at byte column 21: "},
      {R"({"kind":"pcie"} x)", "not valid JSON at byte column 17: "},
      {R"({"kind":"pcie",})", "not valid JSON at byte column 16: "},
      {R"({"kind":"pcie")", "not valid JSON at the end of the line: "},
      {std::string(R"({"kind":"oem40"})") + '\0', "not valid JSON at byte column 17: a NUL byte"},
      // Nesting: 8 levels are read (and then refused for their shape), the 9th is not.
      {R"({"kind":"mca","banks":[{"status":[[[[[1]]]]]}]})", R"(field "banks"[0].status: an array is not a number)"},
      {R"({"kind":"mca","banks":[{"status":[[[[[[1]]]]]]}]})", "nested deeper than 8 levels at byte column 39"},
      // Brackets inside strings open nothing; the column is that of the 9th real one.
      {R"({"x":"[[[[[[[[[\"{","a":[[[[[[[{}]]]]]]]})", "nested deeper than 8 levels at byte column 32"},
      {std::string(70000, '['), "nested deeper than 8 levels at byte column 9"},
      // The type of a value that is not the one a field takes, with its article.
      {R"({"kind":"pcie","bus":[1]})", R"(field "bus": an array is not a number)"},
      {R"({"kind":"pcie","bus":{"a":1}})", R"(field "bus": an object is not a number)"},
      {R"({"kind":"pcie","bus":"1x"})", R"(field "bus": "1x" is not a decimal or 0x-hex number)"},
      {R"({"kind":"pcie","bus":null})", R"(field "bus": null is not a number)"},
      {R"({"kind":"pcie","bus":true})", R"(field "bus": a boolean is not a number)"},
      {R"({"kind":{}})", R"(field "kind": an object is not a kind name)"},
      {R"({"kind":"mca","banks":{}})", R"(field "banks": an object is not an array)"},
      {R"({"kind":"mca","banks":[[]]})", R"(field "banks"[0]: an array is not an object)"},
      {R"({"kind":"mca","location":[]})", R"(field "location": an array is not an object or null)"},
      {"[]", "not a JSON object (an array)"},
      {"null", "not a JSON object (null)"},
  };
  std::string input;
  for (const Row &row : rows) input += row.line + "\n";
  const auto result = RunElogsim({"--format", "json"}, input);
  EXPECT_EQ(result.exitStatus, 1);
  const auto err = Lines(result.err);
  ASSERT_EQ(err.size(), std::size(rows)) << result.err;
  for (size_t i = 0; i < err.size(); ++i) {
    const std::string prefix = "elogsim: line " + std::to_string(i + 1) + ": " + rows[i].reason;
    if (rows[i].reason.back() == ' ') {
      EXPECT_EQ(err[i].substr(0, prefix.size()), prefix) << err[i];
    } else {
      EXPECT_EQ(err[i], prefix);
    }
  }
}

// The limits themselves are good input.
TEST(GoodInput, BankLimitsOfEachLayout) {
  const auto defaultRun = RunElogsim({"--format", "json"}, Banks(23) + "\n");
  EXPECT_EQ(defaultRun.exitStatus, 0) << defaultRun.err;
  EXPECT_EQ(defaultRun.out, "{\"line\":1,\"kind\":\"mca\",\"smbios\":null,\"sel\":null}\n");
  const auto f17m3Run = RunElogsim({"--variant", "f17m3", "--format", "json"}, Banks(255) + "\n");
  EXPECT_EQ(f17m3Run.exitStatus, 0) << f17m3Run.err;
  EXPECT_EQ(f17m3Run.out, "{\"line\":1,\"kind\":\"mca\",\"smbios\":null,\"sel\":null}\n");
}

// The default layout ignores bank_count: more banks than it says are fine.
TEST(GoodInput, BankCountIsIgnoredByTheDefaultLayout) {
  const auto result = RunElogsim(
      {"--format", "json"},
      R"({"kind":"mca","socket":1,"die":1,"bank_count":1,"banks":[{},{"number":16,"status":"0x8000000000000000"}]})"
      "\n");
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out,
            R"({"line":1,"kind":"mca","smbios":"03000000","sel":"030002000000002100040c006fa00101"})"
            "\n");
}

// Every accepted spelling of a number reaches the record as its value.
TEST(GoodInput, NumberSpellings) {
  const std::string input =
      R"({"kind":"pcie","severity":"4294967295","bus":"0x0000000012","device":"003","function":1})"
      "\n"
      R"({"kind":"pcie","severity":1,"bus":"0XFF","device":0})"
      "\n"
      R"({"kind":"pcie","severity":"0x0000000000000000000001","bus":"0xfF","device":"0x1F","function":"0x7"})"
      "\n"
      R"({"kind":"mca","socket":"1","die":"0x1","banks":[{"number":"16","status":"0xFFFFFFFFFFFFFFFF"}]})"
      "\n"
      R"({"kind":"mca","socket":1,"die":1,"banks":[{"number":16,"status":18446744073709551615,"synd":0}]})"
      "\n";
  const auto result = RunElogsim({"--format", "json"}, input);
  EXPECT_EQ(result.exitStatus, 1);  // "0XFF" is not a number
  const auto out = Lines(result.out);
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(out[0], R"({"line":1,"kind":"pcie","smbios":"090600","sel":"0906020000000021000413006fa41219"})");
  const std::string errorStart = R"({"line":2,"error":")";
  EXPECT_EQ(out[1].substr(0, errorStart.size()), errorStart);
  EXPECT_EQ(out[2], R"({"line":3,"kind":"pcie","smbios":"090600","sel":"0906020000000021000413006fa5ffff"})");
  // Status all ones: UC, deferred, ext 0x3F: bank 16 with another ext is skipped.
  EXPECT_EQ(out[3], R"({"line":4,"kind":"mca","smbios":null,"sel":null})");
  EXPECT_EQ(out[4], R"({"line":5,"kind":"mca","smbios":null,"sel":null})");
}

// Blank and comment lines produce nothing but count for the line numbers;
// CR line ends, a missing final newline and surrounding blanks are fine.
TEST(GoodInput, SkippedLinesAndLineNumbers) {
  const std::string input = "\n   \n\t# a comment\n# {\"kind\":\"pcie\"}\n  {\"kind\":\"oem40\"}  \r\n\r\n"
                            "{\"kind\" : \"oem50\" , \"error_word\" : 262144 }\r\n#\n{\"kind\":\"oem40\"}";
  const auto result = RunElogsim({"--format", "json"}, input);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(Lines(result.out), (std::vector<std::string>{
                                   R"({"line":5,"kind":"oem40","smbios":"090400","sel":null})",
                                   R"({"line":7,"kind":"oem50","smbios":"090501","sel":null})",
                                   R"({"line":9,"kind":"oem40","smbios":"090400","sel":null})",
                               }));
}

TEST(GoodInput, EmptyInputPrintsNothing) {
  for (const std::string input : {"", "\n\n", "# only a comment\n"}) {
    const auto result = RunElogsim({"--format", "json"}, input);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
  }
}

// In text format the bad line is reported too, readably, with the line number.
TEST(GoodInput, TextFormatReportsBadLines) {
  const auto result = RunElogsim({}, "{\"kind\":\"pcie\",\"bus\":256}\n{\"kind\":\"oem40\"}\n");
  EXPECT_EQ(result.exitStatus, 1);
  const auto out = Lines(result.out);
  ASSERT_FALSE(out.empty());
  const std::string reason = result.err.substr(std::string("elogsim: line 1: ").size());
  EXPECT_EQ(result.err.substr(0, 17), "elogsim: line 1: ");
  EXPECT_EQ(out[0], "line 1: bad input, not passed to the driver: " + reason.substr(0, reason.size() - 1));
  EXPECT_NE(result.out.find("line 2: oem40"), std::string::npos);
}

}  // namespace
