// elogdecode on a platform: answers narrowed to its sockets, dies, channels
// and DIMMs or dropped; a packed byte read as every pair of values the
// platform allows, with the bits the byte loses; and what `ipmitool sel
// elist` prints for each record, with where that reading misleads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expected_lines.h"
#include "tools/elogdecode/decoded_output.h"
#include "tools/elogdecode/platform_topology.h"
#include "tools/elogdecode/record_explainer.h"

namespace {

using elogdecode::Bytes;
using elogdecode::RecordExplainer;
using elogdecode::RecordKind;
using elogdecode::Topology;
using elogdecode::Verdict;
using elogsim::Variant;
using elogsim_test::SelHex;
constexpr auto S = elogsim_test::FramedSel;
constexpr auto FromHex = elogsim_test::HexRecord;

constexpr Variant Default = Variant::Default;
constexpr Variant F17M3 = Variant::F17M3;
constexpr unsigned Wide = elogdecode::MaxTopologyCount;

Verdict Explain(Variant variant, RecordKind record, const std::string &hex, const Topology &platform) {
  RecordExplainer explainer;
  EXPECT_EQ(explainer.Start(variant), "");
  explainer.SetPlatform(platform);
  return explainer.Explain(record, FromHex(hex));
}

// What an answer says of a field, in the driver's words.
std::string FieldText(const elogdecode::Answer &a, const char *field) {
  for (const auto &f : a.fields) {
    if (f.field->name == field) return f.text;
  }
  return "(not among the fields)";
}

struct PlatformCase {
  const char *name;
  Variant variant;
  RecordKind record;
  std::string hex;
  Topology platform;
  std::vector<std::string> forms;  // the answers' forms, in order; none: not written
  const char *field = nullptr;     // with its text in the first answer
  const char *text = nullptr;
  const char *reason = nullptr;    // not written: a part of a tried form's reason
};

void PrintTo(const PlatformCase &c, std::ostream *os) { *os << c.name; }

class PlatformTest : public ::testing::TestWithParam<PlatformCase> {};

TEST_P(PlatformTest, AnswersLieWithinThePlatform) {
  const PlatformCase &c = GetParam();
  const Verdict verdict = Explain(c.variant, c.record, c.hex, c.platform);
  std::vector<std::string> forms;
  for (const auto &a : verdict.answers) forms.push_back(a.form->id);
  EXPECT_EQ(forms, c.forms);
  if (c.field != nullptr && !verdict.answers.empty()) {
    EXPECT_EQ(FieldText(verdict.answers.front(), c.field), c.text);
  }
  if (c.reason != nullptr) {
    std::string reasons = verdict.reason;
    for (const auto &t : verdict.tried) reasons += " | " + t.reason;
    EXPECT_NE(reasons.find(c.reason), std::string::npos) << reasons;
  }
}

constexpr Topology DefaultPlatform = {2, 4, 8, 2};
constexpr Topology WidePlatform = {Wide, Wide, Wide, Wide};
constexpr Topology OneSocket = {1, 2, 4, 1};

INSTANTIATE_TEST_SUITE_P(
    Platforms, PlatformTest,
    ::testing::Values(
        // a0 31 11: socket 1 or 0x11 ORed with 0x10; two sockets leave socket 1.
        PlatformCase{"UmcExt4SocketWide", F17M3, RecordKind::Sel, S("0c", "a03111"), WidePlatform,
                     {"f17m3 sel umc-ext4"}, "socket", "1 or 17"},
        PlatformCase{"UmcExt4SocketOnTwoSockets", F17M3, RecordKind::Sel, S("0c", "a03111"), DefaultPlatform,
                     {"f17m3 sel umc-ext4"}, "socket", "1"},
        PlatformCase{"UmcExt4OnOneSocketIsNotWritten", F17M3, RecordKind::Sel, S("0c", "a03111"), OneSocket, {},
                     nullptr, nullptr, "socket 1 or 17: the platform has 1"},
        // A DRAM ECC channel code beyond the table: a channel of 8 or more.
        PlatformCase{"ChannelBeyondEightChannels", F17M3, RecordKind::Sel, S("0c", "00ff01"), DefaultPlatform, {},
                     nullptr, nullptr, "McaLocation channel 8-255: the platform has 8"},
        PlatformCase{"ChannelBeyondTheTableOnAWidePlatform", F17M3, RecordKind::Sel, S("0c", "00ff01"), WidePlatform,
                     {"f17m3 sel umc-ext0"}, "location_channel", "8-255"},
        // Twelve channels cut the same code's range at the platform's last channel.
        PlatformCase{"ChannelBeyondTheTableOnTwelveChannels", F17M3, RecordKind::Sel, S("0c", "00ff01"),
                     {2, 4, 12, 2}, {"f17m3 sel umc-ext0"}, "location_channel", "8-11"},
        PlatformCase{"ChannelCodeOfChannelTwoOnFourChannels", F17M3, RecordKind::Sel, S("0c", "000600"), OneSocket,
                     {"f17m3 sel umc-ext0"}, "location_channel", "2"},
        // a1 00 21 in default: ext 5 with socket 1 or 0x21, or ext 0 with socket 0x21.
        PlatformCase{"DefaultExt5OrExt0Wide", Default, RecordKind::Sel, S("0c", "a10021"), WidePlatform,
                     {"default sel umc-dram-ecc", "default sel umc-address-5"}, "socket", "33"},
        PlatformCase{"DefaultExt5OnTwoSockets", Default, RecordKind::Sel, S("0c", "a10021"), DefaultPlatform,
                     {"default sel umc-address-5"}, "socket", "1"},
        // Event data 2 0x04: die 3, bank 15 by the channel table; not on two dies.
        PlatformCase{"DefaultDieThreeOnTwoDies", Default, RecordKind::Sel, S("0c", "a00400"), OneSocket, {}, nullptr,
                     nullptr, "die 3: the platform has 2"},
        PlatformCase{"DefaultDieThree", Default, RecordKind::Sel, S("0c", "a00401"), DefaultPlatform,
                     {"default sel umc-dram-ecc"}, "die", "3"},
        // The location byte 0x23 of socket 2 on a two-socket platform.
        PlatformCase{"LocationByteOfAThirdSocket", F17M3, RecordKind::Sel, S("c0", "a12386"), DefaultPlatform, {},
                     nullptr, nullptr, "no socket and die of the platform give 0x23"},
        PlatformCase{"LocationByteOfAThirdSocketOnFourSockets", F17M3, RecordKind::Sel, S("c0", "a12386"),
                     {4, 4, 8, 2}, {"f17m3 sel l3"}},
        // Memory test: DIMM 1 of channel 5 needs two DIMMs per channel.
        PlatformCase{"MemTestSecondDimm", F17M3, RecordKind::Sel, S("0c", "a45101"), DefaultPlatform,
                     {"f17m3 sel memtest"}, "socket", "1"},
        PlatformCase{"MemTestSecondDimmOnOneDimm", F17M3, RecordKind::Sel, S("0c", "a43100"), OneSocket, {}, nullptr,
                     nullptr, "no channel and DIMM of the platform give 0x31"},
        // PCI numbers bound every platform: event data 3 0x19 is device 3, function 1 only.
        PlatformCase{"PciDeviceAndFunction", Default, RecordKind::Sel, S("13", "a51219"), WidePlatform,
                     {"default sel pcie"}, "bus", "0x12"},
        PlatformCase{"DescriptorLocationOnTwoSockets", F17M3, RecordKind::Descriptor, "90311203", DefaultPlatform,
                     {"f17m3 descriptor df-pie-syndv"}}));

struct ReadingCase {
  const char *name;
  Variant variant;
  RecordKind record;
  std::string hex;
  Topology platform;
  std::vector<std::pair<uint64_t, uint64_t>> readings;  // (high, low) of the first answer's packed byte
};

void PrintTo(const ReadingCase &c, std::ostream *os) { *os << c.name; }

class PackedReadingTest : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(PackedReadingTest, NamesEveryPairThePlatformAllows) {
  const ReadingCase &c = GetParam();
  const Verdict verdict = Explain(c.variant, c.record, c.hex, WidePlatform);
  ASSERT_FALSE(verdict.answers.empty());
  ASSERT_EQ(verdict.answers.front().packed.size(), 1u);
  const auto &packed = verdict.answers.front().packed.front();
  std::vector<std::pair<uint64_t, uint64_t>> got;
  for (const auto &r : elogdecode::PackedReadings(packed, c.platform)) {
    got.push_back({r.high, r.low});
  }
  EXPECT_EQ(got, c.readings);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, PackedReadingTest,
    ::testing::Values(
        // (socket << 4 | die) & 0xff = 0x24.
        ReadingCase{"SocketTwoDieFourOnTwoSockets", F17M3, RecordKind::Descriptor, "90312403", {2, 16, 8, 2}, {}},
        ReadingCase{"SocketTwoOrEighteen", F17M3, RecordKind::Descriptor, "90312403", {32, 16, 8, 2}, {{2, 4}, {18, 4}}},
        // A die of 16 or more spills into the socket's bits: 0x12 is die 2
        // with socket 1 or 17, or die 18 with socket 0, 1, 16 or 17.
        ReadingCase{"DieSpillsIntoTheSocket", F17M3, RecordKind::Descriptor, "90311203", {32, 32, 8, 2},
                    {{1, 2}, {17, 2}, {0, 18}, {1, 18}, {16, 18}, {17, 18}}},
        ReadingCase{"OneReadingOnTheDefaultPlatform", F17M3, RecordKind::Descriptor, "90311203", DefaultPlatform,
                    {{1, 2}}},
        ReadingCase{"PciDeviceThreeFunctionOne", Default, RecordKind::Sel, S("13", "a51219"), WidePlatform, {{3, 1}}},
        ReadingCase{"MemTestChannelFiveDimmOne", F17M3, RecordKind::Sel, S("0c", "a45101"), {2, 4, 16, 32},
                    {{5, 1}, {4, 17}, {5, 17}}}));

// The text names the readings and the bits the byte does not hold.
TEST(PackedReadingTextTest, SaysWhichBitsAreNotRecorded) {
  struct Case {
    Topology platform;
    const char *text;
  };
  const Case cases[] = {
      {{32, 16, 8, 2}, "where: socket 2 or 18, die 4 (the socket's bit 4 is not recorded)"},
      {{256, 16, 8, 2}, "(the socket's bits 4-7 are not recorded)"},
      {{4, 8, 8, 2}, "where: socket 2, die 4\n"},
  };
  for (const Case &c : cases) {
    RecordExplainer explainer;
    ASSERT_EQ(explainer.Start(F17M3), "");
    explainer.SetPlatform(c.platform);
    elogdecode::InputRecord record;
    record.number = 1;
    record.line = 1;
    record.bytes = FromHex("90312403");
    const std::string text =
        elogdecode::TextRecordBlock(record, RecordKind::Descriptor, {explainer.Explain(RecordKind::Descriptor, record.bytes)}, false);
    EXPECT_NE(text.find(c.text), std::string::npos) << text;
  }
}

struct ElistCase {
  const char *name;
  std::string hex;
  const char *elist;  // as ipmitool 1.8 prints it after the ID, date and time
};

void PrintTo(const ElistCase &c, std::ostream *os) { *os << c.name; }

class IpmitoolElistTest : public ::testing::TestWithParam<ElistCase> {};

TEST_P(IpmitoolElistTest, IsWhatIpmitoolPrints) {
  EXPECT_EQ(elogdecode::IpmitoolElist(FromHex(GetParam().hex)), GetParam().elist);
}

INSTANTIATE_TEST_SUITE_P(
    Records, IpmitoolElistTest,
    ::testing::Values(
        // Event Data 1 0x00: no event data 3 flag, no CPU/DIMM label.
        ElistCase{"DramEccWithoutFlags", S("0c", "000601"), "Memory | Correctable ECC | Asserted"},
        ElistCase{"UncorrectableWithOemEventData3", S("0c", "a10011"), "Memory | Uncorrectable ECC | Asserted | CPU 1 DIMM 1"},
        ElistCase{"MemTestOffsetFour", S("0c", "a45101"), "Memory | Memory Device Disabled | Asserted | CPU 1 DIMM 0"},
        ElistCase{"PciSerr", S("13", "a51219"), "Critical Interrupt | PCI SERR | Asserted"},
        ElistCase{"PciPerr", S("13", "a44002"), "Critical Interrupt | PCI PERR | Asserted"},
        ElistCase{"OemSensorType", S("c0", "a21133"), "Unknown |  | Asserted"},
        ElistCase{"OffsetWithoutAName", S("0c", "0f0000"), "Memory |  | Asserted"},
        ElistCase{"Deassertion", "0000020000000021000413000fa51219", "(not modelled for event dir/type 0x0f)"},
        ElistCase{"OtherSensorType", S("07", "a21282"), "(not modelled for sensor type 0x07)"}));

struct NoteCase {
  const char *name;
  Variant variant;
  std::string hex;
  std::vector<const char *> notes;  // parts of the first answer's notes, in order
};

void PrintTo(const NoteCase &c, std::ostream *os) { *os << c.name; }

class IpmitoolNotesTest : public ::testing::TestWithParam<NoteCase> {};

TEST_P(IpmitoolNotesTest, SayWhatTheReadingMeans) {
  const NoteCase &c = GetParam();
  const Verdict verdict = Explain(c.variant, RecordKind::Sel, c.hex, DefaultPlatform);
  ASSERT_FALSE(verdict.answers.empty());
  const auto notes = elogdecode::IpmitoolNotes(FromHex(c.hex), verdict.answers.front());
  ASSERT_EQ(notes.size(), c.notes.size());
  for (size_t i = 0; i < notes.size(); ++i) EXPECT_NE(notes[i].find(c.notes[i]), std::string::npos) << notes[i];
}

INSTANTIATE_TEST_SUITE_P(
    Answers, IpmitoolNotesTest,
    ::testing::Values(
        NoteCase{"UmcExt4DimmIsTheErrorKind", F17M3, S("0c", "a03111"),
                 {"\"CPU 1 DIMM 1\" is event data 3 0x11 split in two; it holds the socket (1) ORed with 0x10 for "
                  "this kind of error; no DIMM is recorded"}},
        NoteCase{"DefaultDramEccSocket", Default, S("0c", "a00101"), {"it holds the socket (1); no DIMM is recorded"}},
        NoteCase{"MemTest", F17M3, S("0c", "a45101"),
                 {"the DIMM is in event data 2's low 4 bits", "\"Memory Device Disabled\" is the offset"}},
        NoteCase{"OemDataFabric", Default, S("c0", "a21133"), {"sensor type 0xc0 is this driver's OEM type; the record "
                                                               "is a Data Fabric bank report"}},
        NoteCase{"PciBusNotShown", Default, S("13", "a51219"), {"ipmitool does not show event data 2 (the PCI bus)"}},
        NoteCase{"DramEccWithoutLabel", F17M3, S("0c", "000601"), {}}));

}  // namespace
