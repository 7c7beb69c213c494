// elogdecode's answers for records of every form (on a platform without
// bounds), from the reports the
// driver's record formats describe (the machine-check cases with socket 1 and
// die 2 in f17m3, socket 1 and die 1 in default, the McaLocation at socket 1,
// channel 2), and for records the driver cannot have written. Every answer
// printed must re-encode to the record.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "expected_lines.h"
#include "tools/elogdecode/record_explainer.h"
#include "tools/elogdecode/form_lookup.h"

namespace {

using elogdecode::Answer;
using elogdecode::Bytes;
using elogdecode::Constraint;
using elogdecode::RecordExplainer;
using elogdecode::RecordKind;
using elogdecode::Verdict;
using elogsim::Variant;
using elogsim_test::SelHex;
// Takes the sensor type and the three event data bytes in hex, so S("13", "a51219") is a PCI
// record with event data a5 12 19. Cases about the frame itself cannot use it and spell out all 16
// bytes.
constexpr auto S = elogsim_test::FramedSel;
constexpr auto FromHex = elogsim_test::HexRecord;

constexpr Variant Default = Variant::Default;
constexpr Variant F17M3 = Variant::F17M3;
constexpr RecordKind Sel = RecordKind::Sel;
constexpr RecordKind Desc = RecordKind::Descriptor;

// What an answer says of a field.
struct FieldIs {
  // Matched by text against the name in the decoder's field table, so a renamed field fails the
  // case as "not among the fields".
  const char *field;
  // Compared with ==, so an answer that allows more values or fewer than this fails, not just one
  // that contradicts it.
  Constraint constraint;
};

// Expectation for a byte that holds two fields. Only the name of the field in the high bits and
// the byte are checked; the name of the low field is not.
struct Packed {
  const char *high;
  // The whole byte as recorded, not the high field's number: 0x12 goes with "socket" for socket 1
  // and die 2.
  uint8_t value;
};

Constraint V(uint64_t value) { return Constraint::Value(value); }
Constraint Vs(std::vector<uint64_t> values) { return Constraint::Values(values); }
// Several names mean the record cannot tell them apart: {"deferred", "uncorrectable"} expects an
// answer that leaves both possible.
Constraint N(std::vector<std::string> names) { return Constraint::Named(names); }
// Builds the union of ranges whose two ends both belong to them. {{0, 0}, {2, 0x3F}} is therefore
// 0 or 2 to 63, which is how a case says "any ext but 1".
Constraint Ranges(std::vector<std::pair<uint64_t, uint64_t>> ranges) {
  Constraint c;
  for (const auto &[low, high] : ranges) c.Add(Constraint::Range(low, high));
  return c;
}

// One record and what the decoder must say of it. The suites fill this by position and leave off
// trailing members, so a new member belongs at the end, with a default that means "not checked". A
// null form turns the case into one for a refused record; reason must then be set, since the test
// searches for it, and fields, open, packed and answers are not looked at.
struct DecodeCase {
  const char *name;
  Variant variant;
  RecordKind record;
  std::string hex;
  const char *form;  // an answer of this form must be among the answers; nullptr: not written
  // Only the fields listed are checked; an answer may have others without failing the case.
  std::vector<FieldIs> fields = {};
  // Fields the answer must report as open, that is, not settled by the record. This list too may
  // be partial.
  std::vector<const char *> open = {};
  // Left empty, it means the packed byte is not checked, not that the answer must have none.
  std::optional<Packed> packed = {};
  const char *reason = nullptr;  // not written: part of the reason
  // More than one is right for a record that several forms can produce, such as 09 06 00 in
  // default, which is a PCIe or an OEM-60 report.
  size_t answers = 0;            // the number of answers, when not 0
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of DecodeCase. Without it a failure would show the struct's raw bytes instead of the case name.
void PrintTo(const DecodeCase &c, std::ostream *os) { *os << c.name; }

// Why the answer is not the one the case expects; empty when it is.
std::string Mismatch(const DecodeCase &c, const Answer &a) {
  // The caller has already dealt with a null form, which must not reach this comparison with a
  // std::string. The checks stop at the first difference, so the text names one cause per answer.
  if (a.form->id != c.form) return "form " + a.form->id;
  for (const FieldIs &expected : c.fields) {
    const elogdecode::FieldAnswer *found = nullptr;
    for (const auto &f : a.fields) {
      if (f.field->name == expected.field) found = &f;
    }
    if (found == nullptr) return std::string(expected.field) + " not among the fields";
    // Shows the decoder's own wording of what it found, since the expected constraint can be read
    // in the case.
    if (!(found->constraint == expected.constraint)) return std::string(expected.field) + " is " + found->text;
  }
  for (const char *name : c.open) {
    bool open = false;
    for (const auto *f : a.open) open = open || f->name == name;
    if (!open) return std::string(name) + " not open";
  }
  if (c.packed) {
    // The answer must have exactly one packed byte. The size is tested first, so that the index is
    // valid when the name and value are read.
    if (a.packed.size() != 1 || a.packed[0].high->name != c.packed->high || a.packed[0].value != c.packed->value) {
      return "packed byte";
    }
  }
  return {};
}

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

// Explains the record, re-encodes the example of each answer, and only then compares with the
// case. The round trip thus also covers answers the case does not mention, and a decoder that
// names the right form but gives an example that yields other bytes still fails.
TEST_P(DecodeTest, AnswersHoldTheReportAndReencodeToTheRecord) {
  const DecodeCase &c = GetParam();
  RecordExplainer explainer;
  // Start returns an error text, empty on success. The test ends here on failure, as no later
  // result would mean anything.
  ASSERT_EQ(explainer.Start(c.variant), "");
  // The tables' answers, on a platform that bounds nothing but PCI numbers.
  explainer.SetPlatform({elogdecode::MaxTopologyCount, elogdecode::MaxTopologyCount, elogdecode::MaxTopologyCount,
                         elogdecode::MaxTopologyCount});
  const Bytes bytes = FromHex(c.hex);
  const Verdict verdict = explainer.Explain(c.record, bytes);

  elogdecode::Reencoder encoder;
  // The encoder needs the case's own variant, because the two write different bytes for the same
  // kind of report: an OEM-40 descriptor is 09 04 00 in default and 09 40 00 in f17m3.
  ASSERT_EQ(encoder.Start(c.variant), "");
  for (const Answer &a : verdict.answers) {
    const auto encoded = encoder.Encode(a.example, c.record);
    // Ends the test rather than going on, because the next line dereferences the optional.
    ASSERT_TRUE(encoded.has_value()) << a.form->id;
    // Not a plain comparison of bytes: the record ID and timestamp of a SEL record belong to the
    // BMC, so they say nothing about whether the report matches.
    EXPECT_TRUE(elogdecode::SameRecord(c.record, *encoded, bytes)) << a.form->id;
  }
  if (c.form == nullptr) {
    EXPECT_TRUE(verdict.answers.empty());
    // A refusal may be explained for the record as a whole, as with a wrong record type, or by
    // each form that was tried. Joining them lets a case name its text without knowing which of
    // the two gave it.
    std::string reasons = verdict.reason;
    for (const auto &t : verdict.tried) reasons += " | " + t.reason;
    EXPECT_NE(reasons.find(c.reason), std::string::npos) << reasons;
    return;
  }
  if (c.answers != 0) {
    // A wrong count does not end the test, so the mismatches below are still collected and
    // printed.
    EXPECT_EQ(verdict.answers.size(), c.answers);
  }
  std::string mismatches;
  for (const Answer &a : verdict.answers) {
    const std::string why = Mismatch(c, a);
    // One fitting answer is enough, wherever it stands in the list. That is why an ambiguous
    // record can appear in two cases, one per reading: UmcExt5Deferred and UmcExt5ReadAsExt0 both
    // use a1 00 21.
    if (why.empty()) return;
    mismatches += " | " + a.form->id + ": " + why;
  }
  // Reached when no answer fits, including when there are none at all; the list of mismatches is
  // then empty.
  ADD_FAILURE() << "no answer of " << c.form << " as expected" << mismatches;
}

// For memory controllers, ext 4 ORs 0x10 into the socket byte and ext 5 ORs 0x20. In a0 31 11 the
// last byte can come from 0x01 or 0x11, so both sockets are expected. Event data 1 depends on the
// sensor type: where it tells severity, 0xa1 means deferred or uncorrectable under 0x0c, but
// corrected or deferred under 0xc0, where 0xa2 is uncorrectable.
INSTANTIATE_TEST_SUITE_P(
    F17M3MachineCheck, DecodeTest,
    ::testing::Values(
        DecodeCase{"UmcDramEccSel", F17M3, Sel, S("0c", "000601"), "f17m3 sel umc-ext0",
                   {{"hardware_id", V(0x96)}, {"ext", V(0)}, {"severity", N({"corrected"})},
                    {"location_channel", V(2)}, {"location_socket", V(1)}, {"location", N({"given"})}},
                   {"mca_type", "val", "instance", "socket", "die", "dimm", "ecc_class"}, {}, nullptr, 1},
        DecodeCase{"UmcDramEccUncorrectedOrDeferred", F17M3, Sel, S("0c", "010601"), "f17m3 sel umc-ext0",
                   {{"severity", N({"deferred", "uncorrectable"})}}},
        DecodeCase{"UmcDramEccChannelBeyondTheTable", F17M3, Sel, S("0c", "00ff01"), "f17m3 sel umc-ext0",
                   {{"location_channel", Ranges({{8, 0xFF}})}}},
        DecodeCase{"UmcAddressExt4", F17M3, Sel, S("0c", "a03111"), "f17m3 sel umc-ext4",
                   {{"ext", V(4)}, {"instance", V(3)}, {"addr_lowest_bit", Vs({2, 3})},
                    {"severity", N({"corrected"})}, {"socket", Vs({0x01, 0x11})}},
                   {"die", "location_socket", "location_channel"}, {}, nullptr, 1},
        DecodeCase{"UmcAddressExt5NoAddressBit", F17M3, Sel, S("0c", "a03021"), "f17m3 sel umc-ext5",
                   {{"ext", V(5)}, {"instance", V(3)}, {"addr_lowest_bit", Vs({0, 1, 0xFF})},
                    {"socket", Vs({0x01, 0x21})}}},
        DecodeCase{"UmcInstanceNotInTheTable", F17M3, Sel, S("0c", "a0f111"), "f17m3 sel umc-ext4",
                   {{"instance", V(0xFF)}}},
        DecodeCase{"UmcDramEccDescriptor", F17M3, Desc, "03000000", "f17m3 descriptor umc-ext0",
                   {{"ext", V(0)}, {"ecc_class", N({"none"})}}, {"severity", "val"}, {}, nullptr, 1},
        DecodeCase{"UmcDescriptorSingleBit", F17M3, Desc, "01000000", "f17m3 descriptor umc-ext0",
                   {{"ecc_class", N({"single-bit"})}, {"syndrome_type", V(2)}}},
        DecodeCase{"UmcAddressDescriptorExt4", F17M3, Desc, "90100100", "f17m3 descriptor umc-ext4",
                   {{"ext", V(4)}}, {"severity", "instance", "socket", "die"}},
        DecodeCase{"UmcAddressDescriptorExt5", F17M3, Desc, "90200100", "f17m3 descriptor umc-ext5", {{"ext", V(5)}}},
        DecodeCase{"DataFabricDescriptorSyndromeValid", F17M3, Desc, "90311203", "f17m3 descriptor df-pie-syndv",
                   {{"hardware_id", V(0x2E)}, {"mca_type", V(1)}, {"val", V(1)}, {"ext", V(2)}, {"syndv", V(1)},
                    {"info_bits_1_0", V(1)}, {"info_bits_4_2", V(3)}},
                   {"severity"}, Packed{"socket", 0x12}, nullptr, 1},
        // 90 32 12 00: a valid syndrome with bits 1:0 other than 1 and bits 4:2
        // 0, or no valid syndrome and UC set.
        DecodeCase{"DataFabricDescriptorUncorrectedWithoutSyndrome", F17M3, Desc, "90321200",
                   "f17m3 descriptor df-pie-no-syndv", {{"syndv", V(0)}, {"severity", N({"uncorrectable"})}}, {},
                   Packed{"socket", 0x12}, nullptr, 2},
        DecodeCase{"DataFabricDescriptorOtherLowBits", F17M3, Desc, "90321200", "f17m3 descriptor df-pie-syndv",
                   {{"info_bits_1_0", Vs({0, 2, 3})}, {"info_bits_4_2", V(0)}}},
        DecodeCase{"DataFabricSel", F17M3, Sel, S("c0", "a11233"), "f17m3 sel df-pie",
                   {{"syndv", V(1)}, {"info_bits_1_0", V(1)}, {"info_bits_4_2", V(3)}}, {"severity"},
                   Packed{"socket", 0x12}, nullptr, 1},
        DecodeCase{"DataFabricSelWithoutSyndromeUncorrected", F17M3, Sel, S("c0", "a21230"), "f17m3 sel df-pie",
                   {{"syndv", V(0)}, {"severity", N({"uncorrectable"})}}, {"info_bits_1_0", "info_bits_4_2"}},
        DecodeCase{"CoreL2Uncorrected", F17M3, Sel, S("c0", "a21282"), "f17m3 sel core-l2",
                   {{"hardware_id", V(0xB0)}, {"mca_type", V(2)}, {"val", V(1)}, {"severity", N({"uncorrectable"})}},
                   {"ext", "syndv"}, Packed{"socket", 0x12}, nullptr, 1},
        DecodeCase{"NbioExtOtherThanOne", F17M3, Sel, S("c0", "a11240"), "f17m3 sel nbio",
                   {{"hardware_id", V(0x18)}, {"mca_type", V(0)}, {"ext", Ranges({{0, 0}, {2, 0x3F}})},
                    {"severity", N({"corrected", "deferred"})}}},
        DecodeCase{"SmuSyndromeTypeTwo", F17M3, Sel, S("c0", "a1128b"), "f17m3 sel smu",
                   {{"syndv", V(1)}, {"syndrome_type", V(2)}}, {"severity"}, Packed{"socket", 0x12}, nullptr, 2},
        DecodeCase{"Mp5WithoutSyndromeCorrected", F17M3, Sel, S("c0", "a1128c"), "f17m3 sel mp5",
                   {{"syndv", V(0)}, {"severity", N({"corrected", "deferred"})}}},
        DecodeCase{"L3LocationByteKeepsTheLowBitsOfTheSocket", F17M3, Sel, S("c0", "a12386"), "f17m3 sel l3",
                   {{"mca_type", V(7)}}, {}, Packed{"socket", 0x23}}));

// Here event data 2 of a memory-controller record gives bank and die together: 0x01 is bank 16 on
// die 1, 0x00 is bank 15 on die 1. A descriptor has no such byte, so UmcDescriptorMultiBit expects
// both banks and all four dies in one answer.
INSTANTIATE_TEST_SUITE_P(
    DefaultMachineCheck, DecodeTest,
    ::testing::Values(
        // Corrected: neither Val nor SyndV is tested, and an entry with both
        // clear still holds an error when another McaStatus bit is set.
        DecodeCase{"UmcDramEccSel", Default, Sel, S("0c", "a00101"), "default sel umc-dram-ecc",
                   {{"bank_number", V(16)}, {"die", V(1)}, {"ext", V(0)}, {"socket", V(1)},
                    {"severity", N({"corrected"})}},
                   {"val", "syndv", "entry", "location", "dimm"}, {}, nullptr, 1},
        DecodeCase{"UmcDramEccUncorrected", Default, Sel, S("0c", "a10101"), "default sel umc-dram-ecc",
                   {{"severity", N({"deferred", "uncorrectable"})}}},
        DecodeCase{"UmcDescriptorMultiBit", Default, Desc, "02000000", "default descriptor umc-dram-ecc",
                   {{"ecc_class", N({"multi-bit"})}, {"die", Vs({0, 1, 2, 3})}, {"bank_number", Vs({15, 16})}}},
        // A1 00 21: ext 5 with socket 1 or 0x21, or ext 0 with socket 0x21.
        DecodeCase{"UmcExt5Deferred", Default, Sel, S("0c", "a10021"), "default sel umc-address-5",
                   {{"bank_number", V(15)}, {"die", V(1)}, {"socket", Vs({0x01, 0x21})}}, {}, {}, nullptr, 2},
        DecodeCase{"UmcExt5ReadAsExt0", Default, Sel, S("0c", "a10021"), "default sel umc-dram-ecc",
                   {{"socket", V(0x21)}}},
        DecodeCase{"UmcExt4", Default, Sel, S("0c", "a00111"), "default sel umc-address-4",
                   {{"bank_number", V(16)}, {"die", V(1)}, {"socket", Vs({0x01, 0x11})}}},
        DecodeCase{"UmcAddressDescriptor", Default, Desc, "90200100", "default descriptor umc-address-5",
                   {{"ext", V(5)}}},
        DecodeCase{"DataFabricDescriptor", Default, Desc, "90321103", "default descriptor data-fabric",
                   {{"bank_number", V(22)}, {"val", V(1)}, {"ext", V(2)}, {"info_bits_1_0", Vs({0, 2, 3})},
                    {"info_bits_4_2", V(3)}},
                   {"severity", "syndv"}, Packed{"socket", 0x11}, nullptr, 1},
        DecodeCase{"DataFabricSel", Default, Sel, S("c0", "a21133"), "default sel data-fabric",
                   {{"info_bits_1_0", Vs({0, 2, 3})}, {"info_bits_4_2", V(3)}}, {"severity", "syndv"},
                   Packed{"socket", 0x11}, nullptr, 1}));

// The PCI byte is device times 8 plus function: 0x19 is device 3, function 1. The second argument
// of Constraint::Value is a mask of the bits the record settles. OEM-50 keeps eight bits of the
// error word, 18 to 25, so 0x3f expects 0x3f << 18 = 0x00FC0000 under 0xff << 18 = 0x03FC0000. For
// OEM-60 only the flag with value 4 is known, and the other flags stay free.
INSTANTIATE_TEST_SUITE_P(
    OtherKinds, DecodeTest,
    ::testing::Values(
        DecodeCase{"PcieSystemErrorSel", Default, Sel, S("13", "a51219"), "default sel pcie",
                   {{"severity", Ranges({{0, 1}})}, {"bus", V(0x12)}}, {}, Packed{"device", 0x19}, nullptr, 1},
        DecodeCase{"PcieParityErrorSel", F17M3, Sel, S("13", "a44010"), "f17m3 sel pcie",
                   {{"severity", Ranges({{2, 0xFFFFFFFF}})}, {"bus", V(0x40)}}, {}, Packed{"device", 0x10}},
        DecodeCase{"PcieDeviceBitsAboveFourAreLost", F17M3, Sel, S("13", "a51200"), "f17m3 sel pcie", {}, {},
                   Packed{"device", 0x00}},
        // 09 06 00 in default: a PCIe report of any severity, or an OEM-60 report.
        DecodeCase{"DefaultPcieDescriptor", Default, Desc, "090600", "default descriptor pcie", {},
                   {"severity", "bus", "device", "function"}, {}, nullptr, 2},
        DecodeCase{"DefaultOem60DescriptorIsThePcieOne", Default, Desc, "090600", "default descriptor oem60", {},
                   {"severity", "flags", "error_id"}},
        DecodeCase{"F17M3PcieSystemErrorDescriptor", F17M3, Desc, "0a0600", "f17m3 descriptor pcie",
                   {{"severity", Ranges({{0, 1}})}}, {"bus"}, {}, nullptr, 1},
        DecodeCase{"F17M3PcieParityErrorDescriptor", F17M3, Desc, "090600", "f17m3 descriptor pcie",
                   {{"severity", Ranges({{2, 0xFFFFFFFF}})}}},
        DecodeCase{"Oem50Descriptor", Default, Desc, "09053f", "default descriptor oem50",
                   {{"error_word", Constraint::Value(0x00FC0000, 0x03FC0000)}}, {}, {}, nullptr, 1},
        DecodeCase{"Oem50DescriptorF17M3", F17M3, Desc, "0950ff", "f17m3 descriptor oem50",
                   {{"error_word", Constraint::Value(0x03FC0000, 0x03FC0000)}}},
        DecodeCase{"Oem40Default", Default, Desc, "090400", "default descriptor oem40", {}, {}, {}, nullptr, 1},
        DecodeCase{"Oem40F17M3", F17M3, Desc, "094000", "f17m3 descriptor oem40", {}, {}, {}, nullptr, 1},
        DecodeCase{"MemTestSel", F17M3, Sel, S("0c", "a45101"), "f17m3 sel memtest",
                   {{"socket", Constraint::Value(1, 0xFF)}}, {}, Packed{"channel", 0x51}, nullptr, 1},
        DecodeCase{"MemTestDescriptor", F17M3, Desc, "90a000", "f17m3 descriptor memtest", {},
                   {"socket", "channel", "dimm"}, {}, nullptr, 1},
        DecodeCase{"Oem60Sel", F17M3, Sel, S("c0", "a23360"), "f17m3 sel oem60",
                   {{"severity", V(1)}, {"flags", Constraint::Value(4, 4)}, {"error_id", V(0x33)}}, {}, {}, nullptr,
                   1},
        DecodeCase{"Oem60SelOtherSeverity", F17M3, Sel, S("c0", "a17f60"), "f17m3 sel oem60",
                   {{"severity", Ranges({{0, 0}, {2, 0xFFFFFFFF}})}}},
        DecodeCase{"Oem60DescriptorFlagClear", F17M3, Desc, "906000", "f17m3 descriptor oem60",
                   {{"flags", Constraint::Value(0, 4)}}, {"severity", "error_id"}}));

// The four default cases spelled out in full each change one frame byte of S("13", "a51219"),
// which the suite above accepts, so the reason must point at that byte. The cases built with S
// have a good frame but event data or a sensor type that fits no form. Some are valid in the other
// variant: 0c with a4 51 01 and the descriptor 0a 06 00 decode in f17m3 and must be refused in
// default.
INSTANTIATE_TEST_SUITE_P(
    NotWrittenByTheDriver, DecodeTest,
    ::testing::Values(
        DecodeCase{"OemRecordType", F17M3, Sel, "0100c000000000210004c0006fa21282", nullptr, {}, {}, {}, "record type 0xc0"},
        DecodeCase{"IpmbGenerator", Default, Sel, "0100020000000020000413006fa51219", nullptr, {}, {}, {},
                   "generator ID 0x0020"},
        DecodeCase{"OtherEvmRevision", Default, Sel, "0100020000000021000313006fa51219", nullptr, {}, {}, {},
                   "EvM revision 0x03"},
        DecodeCase{"Deassertion", Default, Sel, "010002000000002100041300efa51219", nullptr, {}, {}, {},
                   "event dir/type 0xef"},
        DecodeCase{"SensorNumber", Default, Sel, "0100020000000021000413016fa51219", nullptr, {}, {}, {},
                   "sensor number 0x01"},
        DecodeCase{"ProcessorSensor", F17M3, Sel, S("07", "a21282"), nullptr, {}, {}, {}, "sensor type 0x07"},
        DecodeCase{"NoBankRowHasTheCode", F17M3, Sel, S("c0", "a21299"), nullptr, {}, {}, {}, "event data 3 0x99"},
        DecodeCase{"ChannelCodeNotInTheTable", F17M3, Sel, S("0c", "000301"), nullptr, {}, {}, {},
                   "event data 2 0x03"},
        DecodeCase{"InstanceNibbleWithAddressBitsAbove", F17M3, Sel, S("0c", "a03511"), nullptr, {}, {}, {},
                   "event data 2 0x35"},
        DecodeCase{"DramEccWithPresetBits", F17M3, Sel, S("0c", "a00601"), nullptr, {}, {}, {}, "event data"},
        DecodeCase{"MemTestHasNoRecordInDefault", Default, Sel, S("0c", "a45101"), nullptr, {}, {}, {},
                   "event data 1 0xa4"},
        DecodeCase{"NoSystemErrorDescriptorInDefault", Default, Desc, "0a0600", nullptr, {}, {}, {},
                   "event type 0x0a"},
        DecodeCase{"DefaultDieFourHasNoChannelCode", Default, Sel, S("0c", "a00801"), nullptr, {}, {}, {},
                   "event data 2 0x08"},
        DecodeCase{"McaDescriptorOfThreeBytes", F17M3, Desc, "900000", nullptr, {}, {}, {}, "event code 0x00"}));

}  // namespace
