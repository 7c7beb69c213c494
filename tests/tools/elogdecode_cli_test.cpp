// elogdecode as a program: its command line (exit status 2, nothing read),
// its inputs (raw SEL files as ipmitool sel writeraw saves them, hex text,
// standard input) with their bad records (exit status 1, the rest still
// decoded) and their bounds, its two output formats, and the committed
// catalogue. Its standard streams: tool_streams_test.cpp.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "expected_lines.h"
#include "program_runner.h"
#include "tools/cli/line_reader.h"
#include "tools/elogdecode/record_input.h"

namespace {

using elogsim_test::Lines;
using elogsim_test::RawBytes;
using elogsim_test::RunElogdecode;
using elogsim_test::SelHex;
using elogsim_test::TemporaryFile;
using Json = nlohmann::json;

// One JSON object per output line is the format these tests rely on. Json::parse throws on a line
// that is not valid JSON, so stray text in the output fails the calling test instead of being
// skipped. The callers hold the result as const, where operator[] neither adds a missing key nor
// checks an index, so they compare the count with ASSERT_EQ before they index.
std::vector<Json> JsonLines(const std::string &out) {
  std::vector<Json> objects;
  for (const std::string &line : Lines(out)) objects.push_back(Json::parse(line));
  return objects;
}

// A PCIe system error at bus 0x12, device 3, function 1, as the BMC stores
// it: record ID 0x0102, a timestamp of its own.
const std::string PcieSel = "0201" "02" "78563412" "2100" "04" "13" "00" "6f" "a51219";
// A core L2 cache error of socket 1, die 2 (f17m3 only).
const std::string CoreSel = SelHex("0000", "c0", "a21282");

// One command line the program must refuse. A case that leaves message empty is checked only for
// the "elogdecode: " prefix and the usage text; one that gives it pins the whole first line of
// standard error.
struct BadCommandLine {
  const char *name;
  std::vector<std::string> args;
  std::string message = "";  // the first line after "elogdecode: ", when given
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failure output,
// so it has to stay in the namespace of the struct. The suite is instantiated without a name
// generator, which leaves the tests themselves numbered by their position in the list.
void PrintTo(const BadCommandLine &c, std::ostream *os) { *os << c.name; }

class DecoderBadCommandLineTest : public ::testing::TestWithParam<BadCommandLine> {};

TEST_P(DecoderBadCommandLineTest, ExitsWithStatus2AndReadsNothing) {
  // A record that would decode waits on standard input, so the empty output checked below shows
  // that the refusal came before any decoding. With no input the same check would prove nothing.
  const auto result = RunElogdecode(GetParam().args, PcieSel + "\n");
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.out, "");
  // 12 is the length of "elogdecode: ", the prefix each message starts with.
  EXPECT_EQ(result.err.substr(0, 12), "elogdecode: ") << result.err;
  EXPECT_NE(result.err.find("Usage: elogdecode"), std::string::npos) << result.err;
  if (!GetParam().message.empty()) {
    EXPECT_EQ(Lines(result.err)[0], "elogdecode: " + GetParam().message);
  }
}

// The counts are tried just outside both ends of the accepted range, 0 and 65537 for 1 to 65536.
// Option values are given both as a separate argument (--variant f17m4) and joined by an equals
// sign (--format=xml), so both spellings reach the value check. Inserting a case in the middle
// renumbers the tests after it.
INSTANTIATE_TEST_SUITE_P(
    Options, DecoderBadCommandLineTest,
    ::testing::Values(BadCommandLine{"UnknownOption", {"--bogus"}},
                      BadCommandLine{"UnknownVariant", {"--variant", "f17m4"}, "--variant takes default or f17m3, not \"f17m4\""},
                      BadCommandLine{"VariantWithoutValue", {"--variant"}},
                      BadCommandLine{"UnknownFormat", {"--format=xml"}, "--format takes text or json, not \"xml\""},
                      BadCommandLine{"TwoFiles", {"a.hex", "b.hex"}},
                      BadCommandLine{"RawDescriptors", {"--raw", "--smbios"}},
                      BadCommandLine{"CatalogWithInput", {"--catalog", "a.hex"}},
                      BadCommandLine{"NoSockets", {"--sockets", "0"}, "--sockets takes a count from 1 to 65536, not \"0\""},
                      BadCommandLine{"TooManyDies", {"--dies=65537"}, "--dies takes a count from 1 to 65536, not \"65537\""},
                      BadCommandLine{"ChannelsNotANumber", {"--channels", "eight"}},
                      BadCommandLine{"DimmsWithoutValue", {"--dimms"}},
                      BadCommandLine{"CatalogOfAPlatform", {"--catalog", "--sockets", "4"},
                                     "--catalog prints every form: it takes no --verbose and no platform"},
                      BadCommandLine{"FieldsWithCatalog", {"--fields", "--catalog"},
                                     "--fields prints the report fields: it takes no other option"},
                      BadCommandLine{"FieldsWithInput", {"--fields", "a.hex"},
                                     "--fields prints the report fields: it takes no other option"}));

TEST(DecoderHelpTest, NamesTheInputsTheFormatsAndTheExitStatuses) {
  const auto result = RunElogdecode({"--help"});
  EXPECT_EQ(result.exitStatus, 0);
  for (const char *part : {"--raw", "ipmitool sel writeraw", "--smbios", "--variant default|f17m3", "--sockets N",
                           "--verbose", "Default for both variants: 2", "docs/elogdecode.schema.json",
                           "--format text|json", "--catalog [--variant default|f17m3] [--format text|json]",
                           "\"bmc\":{\"record_id\":N,\"timestamp\":N}", "\"record\":\"sel\"|\"descriptor\"",
                           "standard input", "Exit status"}) {
    EXPECT_NE(result.out.find(part), std::string::npos) << part;
  }
}

// A document the help points the reader to is one the project has.
TEST(DecoderHelpTest, NamesOnlyDocumentsThatExist) {
  const auto result = RunElogdecode({"--help"});
  const std::string catalog = ELOGDECODE_CATALOG;
  // The catalogue's path gives the directory: everything up to and including the last slash, so
  // that a name cut from the help text can be appended as it is.
  const std::string docs = catalog.substr(0, catalog.rfind('/') + 1);
  size_t named = 0;
  // Each search resumes one character after the previous hit, so a document mentioned several
  // times is checked and counted each time.
  for (size_t at = result.out.find("docs/"); at != std::string::npos; at = result.out.find("docs/", at + 1)) {
    // Skips the five characters of "docs/". For "docs/records.md." found at 0, the scan below runs
    // from 5 to 16 because a dot may belong to a name, then steps back over the final dot to 15,
    // and the name is the 10 characters from 5. The step back cannot run past the start, since the
    // character before the name is a slash. A slash also ends a name, so a document in a
    // subdirectory would be cut short.
    size_t end = at + 5;
    while (end < result.out.size() && (std::isalnum(static_cast<unsigned char>(result.out[end])) ||
                                       result.out[end] == '.' || result.out[end] == '-' || result.out[end] == '_')) {
      ++end;
    }
    while (result.out[end - 1] == '.') --end;  // a sentence's full stop
    const std::string name = result.out.substr(at + 5, end - at - 5);
    EXPECT_TRUE(std::filesystem::is_regular_file(docs + name)) << "docs/" << name;
    ++named;
  }
  // Without this floor a help text that mentions no document at all would pass, as the loop body
  // would not run.
  EXPECT_GE(named, 2u) << result.out;  // the schema and the catalogue
}

// Two whole records and seven bytes: the two are decoded, the rest is a bad
// record named by its offset.
TEST(DecoderRawTest, DecodesWholeRecordsAndNamesATrailingPart) {
  // 16 + 16 + 7 = 39 bytes, so the third record starts at offset 32 and has 7 of the 16 bytes it
  // needs. The two whole records come first, which shows that the bad tail changes the exit status
  // but not what was decoded before it.
  const std::string file = TemporaryFile(RawBytes(PcieSel + CoreSel + "01020304050607"));
  const auto result = RunElogdecode({"--raw", "--format", "json", file});
  EXPECT_EQ(result.exitStatus, 1);
  const auto objects = JsonLines(result.out);
  ASSERT_EQ(objects.size(), 3u) << result.out;
  EXPECT_EQ(objects[0]["record"], 1);
  EXPECT_EQ(objects[0]["offset"], 0);
  EXPECT_EQ(objects[0]["bytes"], PcieSel);
  // Record ID and timestamp are the BMC's: shown, not judged.
  EXPECT_EQ(objects[0]["bmc"]["record_id"], 0x0102);
  // Both fields are stored low byte first: 02 01 reads as 0x0102, and 78 56 34 12 as 0x12345678.
  EXPECT_EQ(objects[0]["bmc"]["timestamp"], 0x12345678);
  // Without --variant a record is judged under both variants, default first and f17m3 second. The
  // indexes used in the rest of this file depend on that order; with --variant the array has a
  // single element.
  ASSERT_EQ(objects[0]["variants"].size(), 2u);
  EXPECT_EQ(objects[0]["variants"][0]["variant"], "default");
  EXPECT_EQ(objects[0]["variants"][0]["written"], true);
  EXPECT_EQ(objects[0]["variants"][0]["answers"][0]["entry"], "pcie");
  EXPECT_EQ(objects[0]["variants"][1]["variant"], "f17m3");
  EXPECT_EQ(objects[0]["variants"][1]["written"], true);
  EXPECT_EQ(objects[1]["offset"], 16);
  EXPECT_EQ(objects[1]["variants"][0]["written"], false);  // the core banks have no form in default
  EXPECT_EQ(objects[1]["variants"][1]["answers"][0]["form"], "f17m3 sel core-l2");
  EXPECT_EQ(objects[2]["record"], 3);
  EXPECT_EQ(objects[2]["offset"], 32);
  const std::string error = objects[2]["error"];
  EXPECT_NE(error.find("only 7 bytes at offset 32"), std::string::npos) << error;
  EXPECT_NE(error.find("no multiple of 16"), std::string::npos) << error;
  EXPECT_NE(result.err.find("elogdecode: record 3 (offset 32): only 7 bytes"), std::string::npos) << result.err;
}

// A record that arrives in pieces (a pipe or socket giving fewer bytes than
// asked for) is put together from them; each packet here is one read, none
// longer than what the reader still needs.
TEST(DecoderRawTest, ARecordReadInPiecesIsTheRecord) {
  const std::string raw = RawBytes(PcieSel + CoreSel) + "\x01\x02\x03";
  // Each list adds up to 35 bytes, two records and three bytes over, and has a cut at 16 and at
  // 32: 5 + 11, 3 + 13, 3. A new list must keep those cuts, because a read from a SOCK_SEQPACKET
  // socket discards the part of a packet that does not fit the buffer, and bytes would be lost in
  // the test rather than in the reader.
  for (const std::vector<size_t> &pieces : std::vector<std::vector<size_t>>{
           {5, 11, 3, 13, 3}, {1, 15, 15, 1, 1, 2}, {16, 8, 8, 2, 1}}) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds), 0);
    size_t at = 0;
    for (const size_t piece : pieces) {
      ASSERT_EQ(write(fds[1], raw.data() + at, piece), static_cast<ssize_t>(piece));
      at += piece;
    }
    ASSERT_EQ(at, raw.size());
    // The packets are already queued in the socket, so closing the writing end loses nothing and
    // gives the reader an end of input after them. Left open, it would make the reader wait for
    // the 13 bytes missing from the last record.
    close(fds[1]);
    elogdecode::RecordReader reader(fds[0], true, false);
    std::vector<elogdecode::InputRecord> records;
    elogdecode::InputRecord record;
    while (reader.Next(record) == elogdecode::RecordReader::Result::Record) records.push_back(record);
    close(fds[0]);
    // A bad record is also returned as Result::Record, with its error set and its bytes empty,
    // which is why the three trailing bytes count as the third one.
    ASSERT_EQ(records.size(), 3u) << pieces.size();
    EXPECT_EQ(records[0].bytes, std::vector<uint8_t>(raw.begin(), raw.begin() + 16));
    EXPECT_EQ(records[1].bytes, std::vector<uint8_t>(raw.begin() + 16, raw.begin() + 32));
    EXPECT_EQ(records[1].offset, 16u);
    EXPECT_TRUE(records[2].bytes.empty());
    EXPECT_NE(records[2].error.find("only 3 bytes at offset 32"), std::string::npos) << records[2].error;
  }
}

// Hex text given with --raw is named as such, whatever its blanks and line
// ends; a record with a byte that hex text does not have is decoded.
TEST(DecoderRawTest, HexTextGivenAsRawIsNamed) {
  // The text is exactly three records long: 32 hex digits, then 16 characters counting the CR, the
  // tab and both newlines. The real record appended to it therefore starts at offset 48, on a
  // 16-byte boundary. Changing the length of the text would shift that record and break the last
  // checks.
  const std::string hex = PcieSel + "\r\n02 01 02\t7856\n";
  const auto result = RunElogdecode({"--raw", "--format", "json", "--variant", "default"}, hex + RawBytes(PcieSel));
  EXPECT_EQ(result.exitStatus, 1);
  const auto objects = JsonLines(result.out);
  ASSERT_EQ(objects.size(), 4u) << result.out;
  const std::string hint = "\"); without --raw elogdecode reads hex text";
  EXPECT_EQ(objects[0]["error"], "hex text, not a raw SEL record (\"0201027856341221" + hint);
  EXPECT_EQ(objects[1]["error"], "hex text, not a raw SEL record (\"000413006fa51219" + hint);
  // The message shows control characters as visible escapes, a backslash and a letter. The doubled
  // backslashes here are what remains after the JSON has been parsed.
  EXPECT_EQ(objects[2]["error"], "hex text, not a raw SEL record (\"\\r\\n02 01 02\\t7856\\n" + hint);
  EXPECT_EQ(objects[3]["offset"], 48);
  EXPECT_EQ(objects[3]["bytes"], PcieSel);
  EXPECT_EQ(objects[3]["variants"][0]["written"], true);
  EXPECT_NE(result.err.find("elogdecode: record 1 (offset 0): hex text, not a raw SEL record"), std::string::npos)
      << result.err;
}

TEST(DecoderRawTest, ReadsStandardInputAndAnEmptyFile) {
  // "-" names standard input; the test above reaches it by giving no file name at all. Both ways
  // have to work.
  const auto piped = RunElogdecode({"--raw", "--variant", "f17m3", "--format", "json", "-"}, RawBytes(CoreSel));
  EXPECT_EQ(piped.exitStatus, 0) << piped.err;
  const auto objects = JsonLines(piped.out);
  ASSERT_EQ(objects.size(), 1u);
  ASSERT_EQ(objects[0]["variants"].size(), 1u);
  EXPECT_EQ(objects[0]["variants"][0]["answers"][0]["form"], "f17m3 sel core-l2");

  // An empty file holds no records, which is not an error: nothing is printed and the status is 0.
  const auto empty = RunElogdecode({"--raw", TemporaryFile("")});
  EXPECT_EQ(empty.exitStatus, 0);
  EXPECT_EQ(empty.out, "");
}

// --- bounds on the input ---------------------------------------------------------

// A line is held up to the bound only: a longer one is a bad record, skipped
// without being kept, and the records after it are decoded.
TEST(DecoderHexTest, TheLongestLineIsARecordOneByteMoreIsABadRecord) {
  // Trailing blanks do not change what a line decodes to, so padding sets the length alone. The
  // length must be at least the 32 characters of PcieSel, as the unsigned subtraction would wrap
  // below that.
  const auto padded = [](size_t length) { return PcieSel + std::string(length - PcieSel.size(), ' '); };
  // A CR before the newline is part of the line end, not of the line.
  const std::string input = padded(toolcli::MaxLineBytes) + "\n" + padded(toolcli::MaxLineBytes + 1) + "\n" +
                            PcieSel + "\n" + padded(toolcli::MaxLineBytes) + "\r\n" +
                            padded(toolcli::MaxLineBytes + 1) + "\r\n";
  const auto result = RunElogdecode({"--format", "json", "--variant", "default"}, input);
  EXPECT_EQ(result.exitStatus, 1);
  const auto objects = JsonLines(result.out);
  ASSERT_EQ(objects.size(), 5u) << result.out.substr(0, 2000);
  EXPECT_EQ(objects[0]["variants"][0]["written"], true);
  EXPECT_EQ(objects[1]["line"], 2);
  // The bound is spelled out here while the input is built from MaxLineBytes, so a change to the
  // constant needs this text changed too.
  EXPECT_EQ(objects[1]["error"], "line longer than 1048576 bytes");
  EXPECT_EQ(objects[2]["line"], 3);
  EXPECT_EQ(objects[2]["variants"], objects[0]["variants"]);
  EXPECT_EQ(objects[3]["line"], 4);
  EXPECT_EQ(objects[3]["variants"], objects[0]["variants"]);
  EXPECT_EQ(objects[4]["error"], "line longer than 1048576 bytes");
  // Comparing the whole of standard error shows that the three good lines caused no message.
  // Record numbers count bad records as well, hence 2 and 5.
  EXPECT_EQ(result.err, "elogdecode: record 2 (line 2): line longer than 1048576 bytes\n"
                        "elogdecode: record 5 (line 5): line longer than 1048576 bytes\n");
}

// A long input is decoded one record at a time from tables built once: a
// record far into it reads as the same record near its start.
TEST(DecoderRawTest, RecordsFarIntoALongInputAreDecodedAlike) {
  // 5000 records and two more make 80032 bytes. The core record sits at index 1 and again at index
  // 5001, the PCIe record at 0 and 5000, so each late record has an early twin. The twins are
  // compared by their variants alone, since record number and offset differ.
  constexpr size_t Records = 5000;
  std::string raw;
  for (size_t i = 0; i < Records; ++i) raw += RawBytes(i == 1 ? CoreSel : PcieSel);
  raw += RawBytes(PcieSel + CoreSel);
  const auto result = RunElogdecode({"--raw", "--format", "json", TemporaryFile(raw)});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  const auto objects = JsonLines(result.out);
  ASSERT_EQ(objects.size(), Records + 2);
  EXPECT_EQ(objects[Records]["record"], Records + 1);
  EXPECT_EQ(objects[Records]["offset"], 16 * Records);
  EXPECT_EQ(objects[Records]["variants"], objects[0]["variants"]);
  EXPECT_EQ(objects[Records + 1]["variants"], objects[1]["variants"]);
  EXPECT_EQ(objects[Records + 1]["variants"][1]["answers"][0]["form"], "f17m3 sel core-l2");
}

// One line that must be rejected. The smbios flag selects the mode, and with it the good record
// placed on either side of the line.
struct BadLine {
  const char *name;
  bool smbios;
  std::string line;
  std::string reason;  // a part of the message
};

void PrintTo(const BadLine &c, std::ostream *os) { *os << c.name; }

class DecoderBadLineTest : public ::testing::TestWithParam<BadLine> {};

// The bad line is named by its line number; the records around it are decoded.
TEST_P(DecoderBadLineTest, IsStatus1AndTheRestIsDecoded) {
  const BadLine &c = GetParam();
  const std::string good = c.smbios ? "09 06 00" : PcieSel;
  const std::string input = "# a SEL saved as text\n" + good + "\n" + c.line + "\n" + good + "\n";
  std::vector<std::string> args = {"--format", "json", "--variant", "default"};
  if (c.smbios) args.push_back("--smbios");
  const auto result = RunElogdecode(args, input);
  EXPECT_EQ(result.exitStatus, 1);
  const auto objects = JsonLines(result.out);
  ASSERT_EQ(objects.size(), 3u) << result.out;
  EXPECT_EQ(objects[0]["line"], 2);
  EXPECT_EQ(objects[0]["variants"][0]["written"], true);
  EXPECT_EQ(objects[1]["record"], 2);
  EXPECT_EQ(objects[1]["line"], 3);
  const std::string error = objects[1]["error"];
  EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  EXPECT_EQ(objects[2]["line"], 4);
  EXPECT_EQ(objects[2]["variants"][0]["written"], true);
  EXPECT_NE(result.err.find("elogdecode: record 2 (line 3): "), std::string::npos) << result.err;
}

// Columns count from 1: in "02 00 02 zz" nine characters precede the first z. The binary case
// passes its length of 3 explicitly, because a string built from the literal alone would end at
// the zero byte. "09 06 00" is bad here as a SEL record, yet is the good record of the --smbios
// cases.
INSTANTIATE_TEST_SUITE_P(
    Lines, DecoderBadLineTest,
    ::testing::Values(BadLine{"NotHex", false, "02 00 02 zz", "not hex: 'z' in column 10"},
                      BadLine{"OddDigits", false, PcieSel + "0", "an odd number of hex digits (33)"},
                      BadLine{"ShortSel", false, "09 06 00", "3 bytes: a SEL record has 16"},
                      BadLine{"LongSel", false, PcieSel + "00", "17 bytes"},
                      BadLine{"BinaryWithoutRaw", false, std::string("\x02\x01\x00", 3), "--raw reads"},
                      BadLine{"DescriptorOfTwoBytes", true, "0906", "2 bytes: a descriptor has 3 bytes"},
                      BadLine{"SelUnderSmbios", true, PcieSel, "16 bytes: a descriptor"}));

// Text as editors save it: a UTF-8 byte-order mark before the first line is
// no part of it; UTF-16 text (either byte order, with or without its mark)
// is named once for the whole input, not as one bad record per line.
TEST(DecoderHexTest, TextEncodingsOfTheInput) {
  // Widens ASCII text only: each character becomes one 16-bit unit whose high byte is zero, so '0'
  // is 30 00 in little-endian and 00 30 in big-endian order. The braces build a two-character
  // string, which keeps the zero byte.
  auto utf16 = [](const std::string &text, bool bigEndian, bool mark) {
    std::string wide = mark ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
    for (char c : text) {
      wide += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    }
    return wide;
  };
  const std::string text = PcieSel + "\r\n" + CoreSel + "\r\n";
  const std::string utf16Error = "UTF-16 text: save it as UTF-8 or ASCII";
  struct Case {
    const char *name;
    std::string input;
    int exitStatus;
    std::vector<std::string> recordsOrErrors;  // each object's bytes, or its error
    // Ending in a newline, this is the whole of standard error; otherwise it is a part to be found
    // in it. The UTF-16 cases use the first form to show that two lines of text give one message.
    std::string err;
  };
  const Case cases[] = {
      {"Utf8WithMark", "\xEF\xBB\xBF" + text, 0, {PcieSel, CoreSel}, ""},
      {"MarkOnALineOfItsOwn", "\xEF\xBB\xBF\n" + text, 0, {PcieSel, CoreSel}, ""},
      {"MarkOnlyAtTheStart", text + "\xEF\xBB\xBF" + PcieSel + "\n", 1,
       {PcieSel, CoreSel, "not hex text (a byte 0xef in column 1; --raw reads the file ipmitool sel writeraw saves)"},
       "elogdecode: record 3 (line 3): not hex text"},
      {"Utf16LittleEndianWithMark", utf16(text, false, true), 1, {utf16Error},
       "elogdecode: record 1 (line 1): " + utf16Error + "\n"},
      {"Utf16BigEndianWithMark", utf16(text, true, true), 1, {utf16Error},
       "elogdecode: record 1 (line 1): " + utf16Error + "\n"},
      {"Utf16WithoutMark", utf16(text, false, false), 1, {utf16Error},
       "elogdecode: record 1 (line 1): " + utf16Error + "\n"},
  };
  for (const Case &c : cases) {
    const auto result = RunElogdecode({"--format", "json"}, c.input);
    EXPECT_EQ(result.exitStatus, c.exitStatus) << c.name << ": " << result.err;
    std::vector<std::string> got;
    for (const Json &object : JsonLines(result.out)) {
      // A bad record has an error and a good one its bytes, so one list can hold the expected
      // outcome of both kinds in input order.
      got.push_back(object.contains("error") ? object["error"].get<std::string>() : object["bytes"].get<std::string>());
    }
    EXPECT_EQ(got, c.recordsOrErrors) << c.name;
    // This test has to come first: the cases with status 0 leave err empty, and calling back() on
    // an empty string is undefined. A new case with another status must therefore give some text
    // in err.
    if (c.exitStatus == 0) {
      EXPECT_EQ(result.err, "") << c.name;
    } else if (c.err.back() == '\n') {
      EXPECT_EQ(result.err, c.err) << c.name;
    } else {
      EXPECT_NE(result.err.find(c.err), std::string::npos) << c.name << ": " << result.err;
    }
  }
}

TEST(DecoderHexTest, SpacesCommentsAndCaseDoNotMatter) {
  const std::string spaced = "  02 01 02 78 56 34 12 21 00 04 13 00 6F A5 12 19   # PCI SERR\n";
  const std::string packed = "\t0201027856341221000413006fa51219\r\n";
  const auto result = RunElogdecode({"--format", "json"}, spaced + "\n# nothing here\n" + packed);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  const auto objects = JsonLines(result.out);
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[0]["line"], 1);
  EXPECT_EQ(objects[1]["line"], 4);
  EXPECT_EQ(objects[1]["record"], 2);
  EXPECT_EQ(objects[0]["bytes"], PcieSel);
  EXPECT_EQ(objects[0]["variants"], objects[1]["variants"]);
}

TEST(DecoderTextTest, SaysPerVariantWhetherTheDriverWroteTheRecordInTheReadersTerms) {
  const auto result = RunElogdecode({}, CoreSel + "\n");
  EXPECT_EQ(result.exitStatus, 0);
  const auto lines = Lines(result.out);
  // Guards the four fixed indexes below; fewer lines would otherwise be read out of range.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "record 1 (line 1): SEL 00 00 02 00 00 00 00 21 00 04 c0 00 6f a2 12 82");
  EXPECT_EQ(lines[1], "  record ID 0x0000, timestamp 0x00000000: the BMC's, not judged");
  EXPECT_EQ(lines[2], "  ipmitool sel elist: Unknown |  | Asserted");
  EXPECT_EQ(lines[3], "  default: not written by this driver: no report gives this SEL record in this variant");
  // No platform options are given, so this line also pins the default counts. Event data 2 is
  // 0x12, which reads as socket 1, die 2 and fits within 2 sockets of 4 dies.
  EXPECT_NE(result.out.find("  f17m3: written by this driver, 1 answer on 2 sockets, 4 dies per socket, 8 memory "
                            "channels, 2 DIMMs per channel\n"
                            "    1) core L2 cache, through LogMcaError\n"
                            "       where: socket 1, die 2\n"
                            "       how severe: uncorrectable\n"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("ipmitool: \"Unknown\": sensor type 0xc0 is this driver's OEM type"), std::string::npos);
  // The driver's field names only with --verbose.
  EXPECT_EQ(result.out.find("HardwareID"), std::string::npos);
  const auto verbose = RunElogdecode({"--verbose"}, CoreSel + "\n");
  EXPECT_NE(verbose.out.find("           HardwareID: 0xb0\n"), std::string::npos) << verbose.out;
  EXPECT_NE(verbose.out.find("socket 1, die 2 (event data 2 0x12"), std::string::npos);
}

// Binary mode keeps the bytes as they are for an exact comparison. A file that cannot be opened
// gives an empty string, so the caller sees a mismatch rather than an error of its own.
std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(DecoderCatalogTest, TheCommittedCatalogueIsWhatTheTablesGive) {
  const auto result = RunElogdecode({"--catalog"});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  // Any change to the tables that alters the printed catalogue fails here until the document is
  // regenerated. Comparing inside EXPECT_TRUE keeps a mismatch from printing both documents in
  // full, leaving the command to run.
  EXPECT_TRUE(result.out == ReadFile(ELOGDECODE_CATALOG))
      << "docs/records.md differs from elogdecode --catalog; regenerate it with "
         "build/host/tools/elogdecode --catalog > docs/records.md";
}

TEST(DecoderCatalogTest, OneVariantAndOneJsonObjectPerForm) {
  const auto f17m3 = RunElogdecode({"--catalog", "--variant", "f17m3"});
  EXPECT_NE(f17m3.out.find("## Variant f17m3"), std::string::npos);
  EXPECT_EQ(f17m3.out.find("## Variant default"), std::string::npos);
  EXPECT_NE(f17m3.out.find("| LogMcaError: NBIO | HardwareID 0x18, McaType 0x0, Val 1, ext 0 or 2-63 | 0xc0 |"),
            std::string::npos);
  const auto json = RunElogdecode({"--catalog", "--format", "json", "--variant", "default"});
  const auto forms = JsonLines(json.out);
  // An empty list would let the loop below pass without checking a single form.
  ASSERT_FALSE(forms.empty());
  for (const Json &form : forms) {
    EXPECT_EQ(form["variant"], "default");
    // In the catalogue "bytes" is an object describing a form, whereas a decoded record has a
    // string of hex digits under the same key.
    EXPECT_TRUE(form["bytes"].is_object());
  }
}

}  // namespace
