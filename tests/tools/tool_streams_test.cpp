// The standard streams of elogsim and elogdecode: output that cannot be
// written is an error with its reason (exit status 2, nothing further
// processed), a reader that goes away ends the run, an input that cannot be
// read is refused however it is given, a read that fails later ends the run
// after what was read, and a line longer than the bound is a bad line that
// the run skips.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "expected_lines.h"
#include "program_runner.h"
#include "tools/cli/checked_output.h"
#include "tools/cli/line_reader.h"
#include "tools/elogsim/json_line.h"

namespace {

using elogsim_test::Lines;
using elogsim_test::RawBytes;
using elogsim_test::RunElogsim;
using elogsim_test::RunElogsimWith;
using elogsim_test::RunProgramWith;
using elogsim_test::Stream;
using elogsim_test::Streams;
using elogsim_test::TemporaryFile;
using elogsim_test::TerminalAfter;
using How = Stream::How;

const std::string Oem40 = R"({"kind":"oem40"})";
const std::string Oem40Out = R"({"line":1,"kind":"oem40","smbios":"090400","sel":null})";
// A PCIe system error as a BMC stores it.
const std::string PcieSel = "0201027856341221000413006fa51219";

// A tool, and an input line it takes.
struct Tool {
  const char *name;
  const char *program;
  std::string goodLine;
};

const Tool Elogsim{"elogsim", ELOGSIM_PROGRAM, Oem40};
const Tool Elogdecode{"elogdecode", ELOGDECODE_PROGRAM, PcieSel};

// --- output ------------------------------------------------------------------

struct OutputFailure {
  const char *name;
  Tool tool;
  Stream out;
  std::vector<std::string> args;
  std::string input;
  std::string reason;
  std::string before = "";  // what standard error shows before the failure
};

void PrintTo(const OutputFailure &c, std::ostream *os) { *os << c.name; }

class OutputFailureTest : public ::testing::TestWithParam<OutputFailure> {};

// The first failed write ends the run: a bad line after it is never reached,
// so its message does not appear.
TEST_P(OutputFailureTest, IsReportedWithItsReasonAndEndsTheRun) {
  const OutputFailure &c = GetParam();
  const auto result = RunProgramWith(c.tool.program, c.args, Streams{c.input, {}, c.out});
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.err, c.before + c.tool.name + ": write error: " + c.reason + "\n");
}

const std::string GoodThenBad = Oem40 + "\n" + R"({"kind":"nope"})" + "\n";

INSTANTIATE_TEST_SUITE_P(
    ElogsimOutputs, OutputFailureTest,
    ::testing::Values(
        OutputFailure{"FullDevice", Elogsim, {How::Path, "/dev/full"}, {}, GoodThenBad, "No space left on device"},
        OutputFailure{"FullDeviceJson", Elogsim, {How::Path, "/dev/full"}, {"--format", "json"}, GoodThenBad,
                      "No space left on device"},
        OutputFailure{"FullDeviceBadLineFirst", Elogsim, {How::Path, "/dev/full"}, {"--format", "json"},
                      R"({"kind":"nope"})" "\n" + Oem40 + "\n", "No space left on device",
                      "elogsim: line 1: unknown kind \"nope\"\n"},
        OutputFailure{"Closed", Elogsim, {How::Closed, ""}, {}, GoodThenBad, "Bad file descriptor"},
        // Not even a byte to write: the close finds the output missing.
        OutputFailure{"ClosedWithoutOutput", Elogsim, {How::Closed, ""}, {}, "# nothing\n", "Bad file descriptor"},
        OutputFailure{"ClosedAndAFileTakesItsNumber", Elogsim, {How::Closed, ""}, {TemporaryFile("# nothing\n")}, "",
                      "Bad file descriptor"},
        OutputFailure{"OpenForReading", Elogsim, {How::WrongDirection, ""}, {}, GoodThenBad, "Bad file descriptor"},
        OutputFailure{"Help", Elogsim, {How::Path, "/dev/full"}, {"--help"}, "", "No space left on device"},
        OutputFailure{"HelpClosed", Elogsim, {How::Closed, ""}, {"--help"}, "", "Bad file descriptor"}),
    [](const ::testing::TestParamInfo<OutputFailure> &info) { return std::string(info.param.name); });

const std::string GoodThenBadRecord = PcieSel + "\nzz\n";

INSTANTIATE_TEST_SUITE_P(
    ElogdecodeOutputs, OutputFailureTest,
    ::testing::Values(
        OutputFailure{"FullDevice", Elogdecode, {How::Path, "/dev/full"}, {}, GoodThenBadRecord,
                      "No space left on device"},
        OutputFailure{"FullDeviceJson", Elogdecode, {How::Path, "/dev/full"}, {"--format", "json"}, GoodThenBadRecord,
                      "No space left on device"},
        OutputFailure{"FullDeviceBadRecordFirst", Elogdecode, {How::Path, "/dev/full"}, {"--format", "json"},
                      "zz\n" + PcieSel + "\n", "No space left on device",
                      "elogdecode: record 1 (line 1): not hex: 'z' in column 1\n"},
        OutputFailure{"Closed", Elogdecode, {How::Closed, ""}, {}, GoodThenBadRecord, "Bad file descriptor"},
        OutputFailure{"ClosedWithoutOutput", Elogdecode, {How::Closed, ""}, {}, "# nothing\n", "Bad file descriptor"},
        // The input file would take the closed output's number.
        OutputFailure{"ClosedAndAFileTakesItsNumber", Elogdecode, {How::Closed, ""}, {TemporaryFile(PcieSel + "\n")},
                      "", "Bad file descriptor"},
        OutputFailure{"OpenForReading", Elogdecode, {How::WrongDirection, ""}, {}, GoodThenBadRecord,
                      "Bad file descriptor"},
        OutputFailure{"Help", Elogdecode, {How::Path, "/dev/full"}, {"--help"}, "", "No space left on device"},
        OutputFailure{"Catalog", Elogdecode, {How::Path, "/dev/full"}, {"--catalog"}, "", "No space left on device"},
        OutputFailure{"CatalogClosed", Elogdecode, {How::Closed, ""}, {"--catalog", "--format", "json"}, "",
                      "Bad file descriptor"}),
    [](const ::testing::TestParamInfo<OutputFailure> &info) { return std::string(info.param.name); });

void PrintTo(const Tool &tool, std::ostream *os) { *os << tool.name; }

class OutputPipeTest : public ::testing::TestWithParam<Tool> {};

TEST_P(OutputPipeTest, AReaderThatGoesAwayEndsTheRun) {
  const Tool &tool = GetParam();
  const std::string line = tool.goodLine + "\n";
  const std::string firstLine = Lines(RunProgramWith(tool.program, {"--format", "json"}, Streams{line, {}, {}}).out)[0];
  // Enough to fill the pipe after its reader has gone.
  std::string many;
  for (int i = 0; i < 4000; ++i) many += line;
  const Stream pipe{How::PipeClosedAfterLine, ""};
  const auto killed = RunProgramWith(tool.program, {"--format", "json"}, Streams{many, {}, pipe});
  EXPECT_EQ(killed.out, firstLine);
  EXPECT_EQ(killed.termSignal, SIGPIPE);
  EXPECT_EQ(killed.err, "");

  // With SIGPIPE ignored the failed write says so.
  const auto reported = RunProgramWith(tool.program, {"--format", "json"}, Streams{many, {}, pipe, true});
  EXPECT_EQ(reported.out, firstLine);
  EXPECT_EQ(reported.termSignal, 0);
  EXPECT_EQ(reported.exitStatus, 2);
  EXPECT_EQ(reported.err, std::string(tool.name) + ": write error: Broken pipe\n");
}

INSTANTIATE_TEST_SUITE_P(Tools, OutputPipeTest, ::testing::Values(Elogsim, Elogdecode),
                         [](const ::testing::TestParamInfo<Tool> &info) { return std::string(info.param.name); });

// The close is checked too: a descriptor closed behind the output after
// everything written fails the close, and so the run.
TEST(CheckedOutputClose, FailsWhenTheDescriptorWasClosedBehindIt) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  toolcli::CheckedOutput out(fds[1]);
  EXPECT_TRUE(out.Write("written\n"));
  ASSERT_EQ(close(fds[1]), 0);
  EXPECT_FALSE(out.Close());
  EXPECT_TRUE(out.Failed());
  EXPECT_EQ(out.Reason(), "Bad file descriptor");
  // A second Close keeps the first failure and closes nothing else.
  EXPECT_FALSE(out.Close());
  char got[16] = {};
  EXPECT_EQ(read(fds[0], got, sizeof got), 8);
  EXPECT_EQ(std::string(got), "written\n");
  close(fds[0]);
}

TEST(CheckedOutputClose, SucceedsOnAnOpenDescriptor) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  toolcli::CheckedOutput out(fds[1]);
  EXPECT_TRUE(out.Write("x"));
  EXPECT_TRUE(out.Close());
  EXPECT_EQ(fcntl(fds[1], F_GETFD), -1) << "the descriptor is closed";
  close(fds[0]);
}

// --- input -------------------------------------------------------------------

struct UnreadableInput {
  const char *name;
  Tool tool;
  Stream in;
  std::vector<std::string> args;
  std::string message;
};

void PrintTo(const UnreadableInput &c, std::ostream *os) { *os << c.name; }

class UnreadableInputTest : public ::testing::TestWithParam<UnreadableInput> {};

TEST_P(UnreadableInputTest, IsRefusedWithItsReason) {
  const UnreadableInput &c = GetParam();
  const auto result = RunProgramWith(c.tool.program, c.args, Streams{c.tool.goodLine + "\n", c.in, {}});
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, std::string(c.tool.name) + ": " + c.message + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    ElogsimInputs, UnreadableInputTest,
    ::testing::Values(
        UnreadableInput{"DirectoryOnStandardInput", Elogsim, {How::Path, "/"}, {},
                        "cannot read standard input: Is a directory"},
        UnreadableInput{"DirectoryAsDash", Elogsim, {How::Path, "/"}, {"-"},
                        "cannot read standard input: Is a directory"},
        UnreadableInput{"DirectoryAsFile", Elogsim, {}, {"/"}, "cannot read /: Is a directory"},
        UnreadableInput{"ClosedStandardInput", Elogsim, {How::Closed, ""}, {},
                        "cannot read standard input: Bad file descriptor"},
        UnreadableInput{"StandardInputOpenForWriting", Elogsim, {How::WrongDirection, ""}, {},
                        "cannot read standard input: Bad file descriptor"},
        UnreadableInput{"MissingFile", Elogsim, {}, {"/nonexistent/elogsim.jsonl"},
                        "cannot read /nonexistent/elogsim.jsonl: No such file or directory"}),
    [](const ::testing::TestParamInfo<UnreadableInput> &info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    ElogdecodeInputs, UnreadableInputTest,
    ::testing::Values(
        UnreadableInput{"ClosedStandardInput", Elogdecode, {How::Closed, ""}, {},
                        "cannot read standard input: Bad file descriptor"},
        UnreadableInput{"ClosedStandardInputRaw", Elogdecode, {How::Closed, ""}, {"--raw"},
                        "cannot read standard input: Bad file descriptor"},
        UnreadableInput{"StandardInputOpenForWriting", Elogdecode, {How::WrongDirection, ""}, {},
                        "cannot read standard input: Bad file descriptor"},
        UnreadableInput{"DirectoryOnStandardInput", Elogdecode, {How::Path, "/tmp"}, {},
                        "cannot read standard input: Is a directory"},
        UnreadableInput{"DirectoryAsDash", Elogdecode, {How::Path, "/tmp"}, {"--raw", "-"},
                        "cannot read standard input: Is a directory"},
        UnreadableInput{"DirectoryAsFile", Elogdecode, {}, {"--raw", "/tmp"}, "cannot read /tmp: Is a directory"},
        UnreadableInput{"MissingFile", Elogdecode, {}, {"--raw", "/nonexistent/sel.raw"},
                        "cannot read /nonexistent/sel.raw: No such file or directory"},
        // Opened, but its first read fails.
        UnreadableInput{"FileWhoseReadFails", Elogdecode, {}, {"/proc/self/mem"},
                        "cannot read /proc/self/mem: Input/output error"},
        UnreadableInput{"RawFileWhoseReadFails", Elogdecode, {}, {"--raw", "/proc/self/mem"},
                        "cannot read /proc/self/mem: Input/output error"}),
    [](const ::testing::TestParamInfo<UnreadableInput> &info) { return std::string(info.param.name); });

// A read that fails once lines were read: those lines are processed, the
// failure is named with the last line read, and the run ends with status 2;
// a line cut short by the failure is not taken for a line.
TEST(Input, AReadThatFailsPartWayNamesTheLastLineRead) {
  const Stream failing{How::FailingAfterInput, ""};
  const auto result = RunElogsimWith({"--format", "json"},
                                     Streams{Oem40 + "\n" + R"({"kind":"nope"})" "\n" R"({"kind":"oe)", failing, {}});
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(Lines(result.out), (std::vector<std::string>{Oem40Out, R"({"line":2,"error":"unknown kind \"nope\""})"}));
  EXPECT_EQ(result.err, "elogsim: line 2: unknown kind \"nope\"\n"
                        "elogsim: reading standard input failed after line 2: Input/output error\n");

  const auto atOnce = RunElogsimWith({}, Streams{"", failing, {}});
  EXPECT_EQ(atOnce.exitStatus, 2);
  EXPECT_EQ(atOnce.out, "");
  EXPECT_EQ(atOnce.err, "elogsim: cannot read standard input: Input/output error\n");
}

// elogdecode decodes the records read before the failed read; the failure is
// named with how far the input was read, and a record cut short is dropped.
TEST(Input, ARecordReadThatFailsPartWayDecodesWhatWasRead) {
  const Stream failing{How::FailingAfterInput, ""};
  const auto hex = RunProgramWith(ELOGDECODE_PROGRAM, {"--format", "json", "--variant", "default"},
                                  Streams{PcieSel + "\n# a comment\n" + PcieSel + "\n0201", failing, {}});
  EXPECT_EQ(hex.exitStatus, 2);
  const auto lines = Lines(hex.out);
  ASSERT_EQ(lines.size(), 2u) << hex.out;
  EXPECT_NE(lines[0].find(R"({"record":1,"line":1,)"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find(R"({"record":2,"line":3,)"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find(R"("written":true)"), std::string::npos) << lines[1];
  EXPECT_EQ(hex.err, "elogdecode: reading standard input failed after line 3: Input/output error\n");

  const auto records = RunProgramWith(ELOGDECODE_PROGRAM, {"--raw", "--format", "json"},
                                      Streams{RawBytes(PcieSel) + std::string("\x02\x01\x00", 3), failing, {}});
  EXPECT_EQ(records.exitStatus, 2);
  ASSERT_EQ(Lines(records.out).size(), 1u) << records.out;
  EXPECT_NE(records.out.find(R"({"record":1,"offset":0,"kind":"sel","bytes":")" + PcieSel + "\""), std::string::npos)
      << records.out;
  EXPECT_EQ(records.err, "elogdecode: reading standard input failed after 19 bytes: Input/output error\n");
}

// A closed standard input does not matter when FILE is given.
TEST(Input, FileWithStandardInputClosed) {
  const std::string path = TemporaryFile(Oem40 + "\n");
  const auto result = RunElogsimWith({"--format", "json", path}, Streams{"", {How::Closed, ""}, {}});
  std::remove(path.c_str());
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out, Oem40Out + "\n");
}

// --- the line bound --------------------------------------------------------------

// A report padded with blanks to exactly the given length.
std::string PaddedReport(size_t length) {
  std::string line = Oem40;
  line.insert(1, length - line.size(), ' ');
  return line;
}

TEST(LineBound, TheLongestLineIsAReportOneByteMoreIsSkipped) {
  const std::string input = PaddedReport(toolcli::MaxLineBytes) + "\n" + PaddedReport(toolcli::MaxLineBytes + 1) +
                            "\n" + Oem40 + "\n" + PaddedReport(toolcli::MaxLineBytes + 1);
  const auto result = RunElogsim({"--format", "json"}, input);
  EXPECT_EQ(result.exitStatus, 1);
  const std::string reason = "line longer than 1048576 bytes";
  EXPECT_EQ(Lines(result.out), (std::vector<std::string>{
                                   Oem40Out,
                                   R"({"line":2,"error":")" + reason + R"("})",
                                   R"({"line":3,"kind":"oem40","smbios":"090400","sel":null})",
                                   R"({"line":4,"error":")" + reason + R"("})",
                               }));
  EXPECT_EQ(result.err, "elogsim: line 2: " + reason + "\nelogsim: line 4: " + reason + "\n");
}

// A long bad value is quoted by its first bytes only, in both messages.
TEST(LineBound, ABadValueIsQuotedByAnExcerpt) {
  const std::string digits(500000, '7');
  const std::string key(300, 'k');
  const auto result = RunElogsim({"--format", "json"}, R"({"kind":"oem50","error_word":")" + digits + "\"}\n" +
                                                           R"({"kind":"oem50",")" + key + "\":1}\n");
  EXPECT_EQ(result.exitStatus, 1);
  const std::string excerpt(elogsim::MaxExcerptBytes, '7');
  const std::string keyExcerpt(elogsim::MaxExcerptBytes, 'k');
  EXPECT_EQ(result.err, "elogsim: line 1: field \"error_word\": \"" + excerpt + "\"... does not fit in 32 bits\n"
                        "elogsim: line 2: unknown field \"" + keyExcerpt + "\"... for kind \"oem50\"\n");
  EXPECT_LT(result.out.size(), 300u);
}

// The line reader itself, over a buffer smaller than a line: the bound holds
// across refills (a CR LF split between two of them too), and a skipped line
// leaves the next one whole.
TEST(LineBound, ReaderKeepsNoMoreThanTheBoundAcrossRefills) {
  const std::string path =
      TemporaryFile("abcdefgh\nabcdefghi\nxy\n\n\nabcdefgh\r\nabcdefghi\r\nabcdefgh\rx\nabcdefghijklmnop");
  const int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  toolcli::LineReader reader(fd, 8, 3);
  using Result = toolcli::LineReader::Result;
  std::vector<std::pair<Result, std::string>> got;
  std::string line;
  for (Result r = reader.Next(line); r != Result::End && r != Result::Error; r = reader.Next(line)) {
    got.emplace_back(r, line);
  }
  close(fd);
  std::remove(path.c_str());
  EXPECT_EQ(got, (std::vector<std::pair<Result, std::string>>{
                     {Result::Line, "abcdefgh"},
                     {Result::TooLong, ""},
                     {Result::Line, "xy"},
                     {Result::Line, ""},
                     {Result::Line, ""},
                     // a CR ending the line (the buffer ends after it) is not counted, one inside it is
                     {Result::Line, "abcdefgh\r"},
                     {Result::TooLong, ""},
                     {Result::TooLong, ""},
                     {Result::TooLong, ""},
                 }));
}

// A failed read is an error, sticky, and not the end of the input: the
// part of a line read before it is dropped.
TEST(LineBound, ReaderReportsAFailedReadAsAnError) {
  const int fd = TerminalAfter("abc\nde");
  toolcli::LineReader reader(fd);
  using Result = toolcli::LineReader::Result;
  std::string line;
  EXPECT_EQ(reader.Next(line), Result::Line);
  EXPECT_EQ(line, "abc");
  EXPECT_EQ(reader.Next(line), Result::Error);
  EXPECT_EQ(reader.ReadErrno(), EIO);
  EXPECT_EQ(reader.Next(line), Result::Error);
  EXPECT_EQ(line, "");
  close(fd);
}

}  // namespace
