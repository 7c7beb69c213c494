// The command line of elogsim: bad options and files (exit status 2, a
// message, nothing processed), --help, --variant, FILE against standard input.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "program_runner.h"

namespace {

using elogsim_test::Lines;
using elogsim_test::RunElogsim;
using elogsim_test::TemporaryFile;

// The first line of --help must equal this text exactly, and the error output for a bad option
// must contain it, so a change to the options has to be made here as well.
const std::string Usage =
    "Usage: elogsim [--variant default|f17m3] [--ecc-nodes LIST|none] [--format text|json] [--trace] [FILE]";

// One command line that must be refused. A row without a message is still checked for the exit
// status, the empty output and some reason after the prefix, but not for its wording.
struct BadCommandLine {
  const char *name;
  std::vector<std::string> args;
  std::string message = "";  // the first line after "elogsim: ", when given
};

// GoogleTest finds this by argument-dependent lookup and prints the case name when a test fails;
// without it the parameter would be shown as raw bytes.
void PrintTo(const BadCommandLine &c, std::ostream *os) { *os << c.name; }

class BadCommandLineTest : public ::testing::TestWithParam<BadCommandLine> {};

TEST_P(BadCommandLineTest, ExitsWithStatus2AndProcessesNothing) {
  // Standard input holds a good report that would print a line, so the empty output below shows
  // that elogsim stopped before processing it.
  const auto result = RunElogsim(GetParam().args, "{\"kind\":\"oem40\"}\n");
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err.substr(0, 9), "elogsim: ") << result.err;
  // The prefix takes nine characters with its space, so a longer first line means that some reason
  // follows it.
  EXPECT_GT(Lines(result.err)[0].size(), 9u);
  if (!GetParam().message.empty()) {
    EXPECT_EQ(Lines(result.err)[0], "elogsim: " + GetParam().message);
  }
}

std::string ManyNodes(int count) {
  // The comma goes before every item but the first: a count of 3 gives "0x480,0x480,0x480". A
  // trailing comma would be refused for its own sake and hide the limit under test.
  std::string list;
  for (int i = 0; i < count; ++i) list += std::string(i ? "," : "") + "0x480";
  return list;
}

// The numeric rows sit just past a limit: 0x100000000 and 4294967296 are both 2^32, one more than
// 32 bits hold, and 256 nodes is one more than the accepted 255. "/" exists but is a directory, so
// being present is not enough for FILE. The lambda turns each name into a test name suffix, which
// must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Options, BadCommandLineTest,
    ::testing::Values(BadCommandLine{"UnknownVariant", {"--variant", "f17m4"}, "--variant takes default or f17m3, not \"f17m4\""},
                      BadCommandLine{"VariantUppercase", {"--variant", "F17M3"}},
                      BadCommandLine{"VariantWithoutValue", {"--variant"}},
                      BadCommandLine{"VariantEmpty", {"--variant="}},
                      BadCommandLine{"UnknownFormat", {"--format", "xml"}, "--format takes text or json, not \"xml\""},
                      BadCommandLine{"FormatWithoutValue", {"--format"}},
                      BadCommandLine{"EccNodesEmpty", {"--ecc-nodes", ""}},
                      BadCommandLine{"EccNodesEmptyItem", {"--ecc-nodes", "1,,2"}},
                      BadCommandLine{"EccNodesTrailingComma", {"--ecc-nodes", "0x480,"}},
                      BadCommandLine{"EccNodesTooWide", {"--ecc-nodes", "0x100000000"}},
                      BadCommandLine{"EccNodesDecimalTooWide", {"--ecc-nodes", "4294967296"}},
                      BadCommandLine{"EccNodesNotANumber", {"--ecc-nodes", "abc"}},
                      BadCommandLine{"EccNodesNegative", {"--ecc-nodes", "-1"}},
                      BadCommandLine{"EccNodesSpaces", {"--ecc-nodes", "1, 2"}},
                      BadCommandLine{"EccNodesNoneInList", {"--ecc-nodes", "none,1"}},
                      BadCommandLine{"EccNodesMoreThanTheCountRegisterHolds", {"--ecc-nodes", ManyNodes(256)}},
                      BadCommandLine{"EccNodesWithoutValue", {"--ecc-nodes"}},
                      BadCommandLine{"TraceWithValue", {"--trace=yes"}},
                      BadCommandLine{"UnknownLongOption", {"--verbose"}},
                      BadCommandLine{"UnknownShortOption", {"-x"}},
                      BadCommandLine{"TwoFiles", {"a.jsonl", "b.jsonl"}},
                      BadCommandLine{"MissingFile", {"/nonexistent/elogsim/input.jsonl"}},
                      BadCommandLine{"DirectoryAsFile", {"/"}}),
    [](const ::testing::TestParamInfo<BadCommandLine> &info) { return std::string(info.param.name); });

TEST(CommandLine, UnreadableFileNamesTheFile) {
  const auto result = RunElogsim({"/nonexistent/elogsim/input.jsonl"});
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_NE(result.err.find("/nonexistent/elogsim/input.jsonl"), std::string::npos) << result.err;
}

TEST(CommandLine, BadOptionShowsTheUsage) {
  const auto result = RunElogsim({"--format", "yaml"});
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_NE(result.err.find("yaml"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find(Usage), std::string::npos) << result.err;
}

// The counterpart of the 256-node row above. The items are all the same number, so this also shows
// that repeated nodes are accepted.
TEST(CommandLine, EccNodesAcceptsTheLargestCount) {
  const auto result = RunElogsim({"--ecc-nodes", ManyNodes(255), "--format", "json"}, "{\"kind\":\"oem40\"}\n");
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out, "{\"line\":1,\"kind\":\"oem40\",\"smbios\":\"090400\",\"sel\":null}\n");
}

// --variant picks the CPUID signature and with it the driver's record variant;
// the option also takes its value after '=', and the last one given counts.
TEST(CommandLine, VariantSelectsTheDriversEncoding) {
  const std::string input = "{\"kind\":\"oem40\"}\n";
  struct Row {
    std::vector<std::string> args;
    std::string descriptor;
  };
  // The variants swap the two digits of the second descriptor byte, 04 against 40, so the output
  // alone tells which one was in force. The last row returns to 090400 because the later option
  // wins.
  const Row rows[] = {
      {{}, "090400"},
      {{"--variant", "default"}, "090400"},
      {{"--variant", "f17m3"}, "094000"},
      {{"--variant=f17m3"}, "094000"},
      {{"--variant", "f17m3", "--variant", "default"}, "090400"},
  };
  for (const Row &row : rows) {
    std::vector<std::string> args = row.args;
    args.insert(args.end(), {"--format=json"});
    const auto result = RunElogsim(args, input);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, "{\"line\":1,\"kind\":\"oem40\",\"smbios\":\"" + row.descriptor + "\",\"sel\":null}\n");
  }
}

// FILE, "-" and standard input give the same output; options may follow FILE.
TEST(CommandLine, FileAndStandardInputAgree) {
  const std::string input =
      "{\"kind\":\"pcie\",\"severity\":0,\"bus\":18,\"device\":3,\"function\":1}\n# c\n{\"kind\":\"oem50\"}\n";
  const std::string path = TemporaryFile(input);
  const auto fromStdin = RunElogsim({"--variant", "f17m3", "--format", "json"}, input);
  // Standard input carries a different report here, so the output can match only if elogsim read
  // the file and ignored standard input.
  const auto fromFile = RunElogsim({"--variant", "f17m3", path, "--format", "json"}, "{\"kind\":\"oem40\"}\n");
  const auto fromDash = RunElogsim({"--variant", "f17m3", "--format", "json", "-"}, input);
  const auto afterDashes = RunElogsim({"--variant", "f17m3", "--format", "json", "--", path});
  // The file can go only after the last run that reads it; the checks below use the captured
  // results.
  std::remove(path.c_str());
  const std::string expected =
      "{\"line\":1,\"kind\":\"pcie\",\"smbios\":\"0a0600\",\"sel\":\"0a06020000000021000413006fa51219\"}\n"
      "{\"line\":3,\"kind\":\"oem50\",\"smbios\":\"095000\",\"sel\":null}\n";
  for (const auto *result : {&fromStdin, &fromFile, &fromDash, &afterDashes}) {
    EXPECT_EQ(result->exitStatus, 0);
    EXPECT_EQ(result->out, expected);
    EXPECT_EQ(result->err, "");
  }
}

// --help prints the interface and one example line per kind; each example is
// a good report in both variants.
TEST(CommandLine, HelpShowsTheInterfaceAndWorkingExamples) {
  const auto help = RunElogsim({"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_EQ(help.err, "");
  ASSERT_FALSE(help.out.empty());
  EXPECT_EQ(Lines(help.out)[0], Usage);
  std::string examples;
  std::vector<std::string> kinds;
  for (const std::string &line : Lines(help.out)) {
    const size_t start = line.find("{\"kind\":\"");
    // An example counts only when nothing but spaces comes before it, so JSON quoted inside a
    // sentence of the help is passed over.
    if (start == std::string::npos || line.find_first_not_of(' ') != start) continue;
    examples += line.substr(start) + "\n";
    // The searched text, up to and including the quote that opens the value, is nine characters
    // long; the kind runs from there to the next quote.
    const size_t kindStart = start + 9;
    kinds.push_back(line.substr(kindStart, line.find('"', kindStart) - kindStart));
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"mca", "pcie", "memtest", "oem40", "oem50", "oem60"}));
  for (const char *variant : {"default", "f17m3"}) {
    const auto run = RunElogsim({"--variant", variant, "--format", "json"}, examples);
    EXPECT_EQ(run.exitStatus, 0) << variant << ": " << run.err;
    const auto out = Lines(run.out);
    // This stops the test when an example gave no line or more than one. Nulls are refused only
    // for f17m3 because the default variant writes nothing for memtest.
    ASSERT_EQ(out.size(), kinds.size());
    // In f17m3 every kind has a descriptor: each example shows a record.
    if (std::string(variant) == "f17m3") {
      for (const std::string &line : out) EXPECT_EQ(line.find("\"smbios\":null"), std::string::npos) << line;
    }
  }
}

}  // namespace
