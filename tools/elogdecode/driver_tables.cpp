// The only file of the decoder that reads translate/: the row tables and
// lookup tables are taken as the driver compiles them, never copied.
#include "tools/elogdecode/driver_tables.h"

#include "translate/mca_bank_decoding.h"
#include "translate/mca_default_rows.h"
#include "translate/mca_f17m3_rows.h"
#include "translate/record_formats.h"

namespace elogdecode::driver_tables {

namespace {

// Maps the driver's test to the decoder's. The switch has no default, which lets a compiler warn
// when the driver gains an enumerator; until it is handled here such a value would come out as
// Any, a test that restricts nothing.
BitTest BitTestOf(McaBitTest test) {
  switch (test) {
    case McaBitTest::BitSet:
      return BitTest::Set;
    case McaBitTest::BitClear:
      return BitTest::Clear;
    case McaBitTest::BitAny:
      break;
  }
  return BitTest::Any;
}

ExtTest ExtTestOf(McaExtTest test) {
  switch (test) {
    case McaExtTest::ExtIs:
      return ExtTest::Is;
    case McaExtTest::ExtIsNot:
      return ExtTest::IsNot;
    case McaExtTest::ExtAny:
      break;
  }
  return ExtTest::Any;
}

// Turns a row's match into the decoder's view. extValue is copied whatever the test, so it means
// something only when ext is Is or IsNot.
BankMatch MatchOf(const McaBankMatch &match) {
  BankMatch out;
  out.hardwareId = match.HardwareID;
  // The wildcard is compared before the cast to 16 bits and becomes an absent mcaType, so it
  // cannot be taken for a real type number.
  if (match.McaType != AnyMcaType) out.mcaType = static_cast<uint16_t>(match.McaType);
  out.val = BitTestOf(match.Val);
  out.ext = ExtTestOf(match.ExtTest);
  out.extValue = match.Ext;
  out.syndv = BitTestOf(match.SyndV);
  return out;
}

// What a severity rule looks at besides UC, Deferred and SyndV.
void AddRuleReads(McaSeverityRule rule, BankReads &reads) {
  // Flags are only set here, never cleared, so calls for several rules on one BankReads add up;
  // DefaultEntryKinds relies on this for its SEL and descriptor rules.
  switch (rule) {
    case McaSeverityRule::InfoLowBits:
    case McaSeverityRule::SyndVInfoLowBits:
      reads.infoLowBits = true;
      break;
    case McaSeverityRule::SyndVSyndromeType:
      reads.syndromeType = true;
      break;
    case McaSeverityRule::None:
    case McaSeverityRule::UcOrDeferred:
    case McaSeverityRule::UcTwoElseOne:
      break;
  }
}

struct DefaultKindName {
  VariantDefault::McaEntryKind kind;
  const char *name;
};

constexpr DefaultKindName DefaultKindNames[] = {
    {VariantDefault::McaEntryKind::UmcDramEcc, "umc-dram-ecc"},
    {VariantDefault::McaEntryKind::UmcAddress4, "umc-address-4"},
    {VariantDefault::McaEntryKind::UmcAddress5, "umc-address-5"},
    {VariantDefault::McaEntryKind::DataFabric, "data-fabric"},
};

// Falls back to the number for a kind missing from DefaultKindNames: a kind numbered 9 without a
// row there is called "entry-kind-9".
std::string NameOf(VariantDefault::McaEntryKind kind) {
  for (const DefaultKindName &named : DefaultKindNames) {
    if (named.kind == kind) return named.name;
  }
  return "entry-kind-" + std::to_string(static_cast<unsigned>(kind));
}

}  // namespace

// Offsets and widths come from the struct itself, so a moved or resized field is followed without
// an edit, while an added field needs its own row. The list is built on the first call and lives
// until the program ends, so the returned reference stays valid.
const std::vector<RecordPart> &SelParts() {
  using S = SelRecord;
  static const std::vector<RecordPart> parts = {
      {offsetof(S, RecordId), sizeof(S::RecordId), "record_id", "record ID", PartUse::Bmc},
      {offsetof(S, RecordType), sizeof(S::RecordType), "record_type", "record type", PartUse::Frame},
      {offsetof(S, Timestamp), sizeof(S::Timestamp), "timestamp", "timestamp", PartUse::Bmc},
      {offsetof(S, GeneratorId), sizeof(S::GeneratorId), "generator_id", "generator ID", PartUse::Frame},
      {offsetof(S, EvmRev), sizeof(S::EvmRev), "evm_revision", "EvM revision", PartUse::Frame},
      {offsetof(S, SensorType), sizeof(S::SensorType), "sensor_type", "sensor type", PartUse::Key},
      {offsetof(S, SensorNumber), sizeof(S::SensorNumber), "sensor_number", "sensor number", PartUse::Frame},
      {offsetof(S, EventDirType), sizeof(S::EventDirType), "event_dir_type", "event dir/type", PartUse::Frame},
      {offsetof(S, EventData1), sizeof(S::EventData1), "event_data_1", "event data 1", PartUse::Event},
      {offsetof(S, EventData2), sizeof(S::EventData2), "event_data_2", "event data 2", PartUse::Event},
      {offsetof(S, EventData3), sizeof(S::EventData3), "event_data_3", "event data 3", PartUse::Event},
  };
  return parts;
}

// Lists the whole struct, while the help text also allows descriptors of 3 bytes: whoever reads
// event_extra has to compare its offset with the record's length first.
const std::vector<RecordPart> &DescriptorParts() {
  using D = SmbiosEventDescriptor;
  static const std::vector<RecordPart> parts = {
      {offsetof(D, EventType), sizeof(D::EventType), "event_type", "event type", PartUse::Key},
      {offsetof(D, EventCode), sizeof(D::EventCode), "event_code", "event code", PartUse::Event},
      {offsetof(D, EventDetail), sizeof(D::EventDetail), "event_detail", "event detail", PartUse::Event},
      {offsetof(D, EventExtra), sizeof(D::EventExtra), "event_extra", "event extra", PartUse::Event},
  };
  return parts;
}

const size_t SelEventData2 = offsetof(SelRecord, EventData2);
const size_t SelEventData3 = offsetof(SelRecord, EventData3);
const size_t DescriptorEventDetail = offsetof(SmbiosEventDescriptor, EventDetail);

std::vector<F17M3SelRow> F17M3SelRows() {
  std::vector<F17M3SelRow> rows;
  for (const VariantF17M3::McaSelRow &row : VariantF17M3::SelRows) {
    F17M3SelRow out;
    out.match = MatchOf(row.Match);
    out.memoryController = row.MemoryController;
    AddRuleReads(row.Offset, out.reads);
    out.reads.infoDetailBits = row.EventData3InfoBits;
    out.eventData3 = row.EventData3;
    rows.push_back(out);
  }
  return rows;
}

// Rows without a descriptor are kept with encoded false rather than dropped. Their read flags are
// filled in all the same, so encoded has to be tested first.
std::vector<F17M3DescriptorRow> F17M3DescriptorRows() {
  std::vector<F17M3DescriptorRow> rows;
  for (const VariantF17M3::McaDescriptorRow &row : VariantF17M3::DescriptorRows) {
    F17M3DescriptorRow out;
    out.match = MatchOf(row.Match);
    out.encoded = row.Encoded;
    AddRuleReads(row.Encoding.CodeSeverity, out.reads);
    out.reads.eccClass = row.Encoding.TypeFromEccClass;
    out.reads.infoDetailBits = row.Encoding.ExtraFromInfo;
    out.reads.locationByte = row.Encoding.DetailIsLocation;
    rows.push_back(out);
  }
  return rows;
}

std::vector<UmcExtRow> F17M3UmcExtRows() {
  std::vector<UmcExtRow> rows;
  for (const VariantF17M3::UmcSelRow &row : VariantF17M3::UmcSelRows) rows.push_back({row.Ext, row.DramEcc});
  return rows;
}

uint16_t UmcHardwareId() { return McaHardwareIdUmc; }

std::vector<InstanceEntry> UmcInstances() {
  std::vector<InstanceEntry> entries;
  for (const McaInstanceEntry &entry : UmcInstanceTable) {
    // The end marker is itself a row of the table; stopping at it keeps it from being returned as
    // an instance. The loop also ends with the array if no marker is met.
    if (entry.InstanceId == McaInstanceTableEnd) break;
    entries.push_back({entry.InstanceId, entry.Index});
  }
  return entries;
}

uint32_t InstanceTableEnd() { return McaInstanceTableEnd; }
uint8_t UnknownInstanceIndex() { return McaInstanceUnknown; }

// The position in the result is the channel number, so the order of the driver's table must be
// kept.
std::vector<uint8_t> UmcChannelCodes() {
  return std::vector<uint8_t>(std::begin(VariantF17M3::UmcChannelCodeTable), std::end(VariantF17M3::UmcChannelCodeTable));
}

uint8_t UnknownChannelCode() { return VariantF17M3::UmcChannelUnknown; }

std::vector<DefaultEntryKind> DefaultEntryKinds() {
  std::vector<DefaultEntryKind> kinds;
  for (const VariantDefault::McaEntryKindRow &row : VariantDefault::EntryKindRows) {
    DefaultEntryKind kind;
    kind.name = NameOf(row.Kind);
    // Both ends belong to the range: FirstBank 15 and LastBank 17 would give banks 15, 16 and 17.
    for (uint64_t bank = row.FirstBank; bank <= row.LastBank; ++bank) kind.banks.push_back(bank);
    // Without RequiresVal the row accepts either state of Val, so both values are listed as making
    // an entry of this kind.
    kind.vals = row.RequiresVal ? std::vector<uint8_t>{1} : std::vector<uint8_t>{0, 1};
    kind.exts = {row.Ext};
    const VariantDefault::McaSelCodes &sel = row.Sel;
    kind.memoryController = sel.UmcChannel;
    AddRuleReads(sel.Offset, kind.reads);
    kind.reads.infoDetailBits = kind.reads.infoDetailBits || sel.EventData3InfoBits;
    const McaDescriptorEncoding &descriptor = row.Descriptor;
    AddRuleReads(descriptor.CodeSeverity, kind.reads);
    kind.reads.eccClass = descriptor.TypeFromEccClass;
    // One BankReads covers both records, so a bit counts when either encoding reads it: a true
    // from the SEL codes must survive a descriptor that does not use the detail bits. eccClass and
    // locationByte come from the descriptor alone and are simply assigned.
    kind.reads.infoDetailBits = kind.reads.infoDetailBits || descriptor.ExtraFromInfo;
    kind.reads.locationByte = descriptor.DetailIsLocation;
    kinds.push_back(kind);
  }
  return kinds;
}

uint8_t DefaultUmcMaxDie() { return VariantDefault::McaUmcMaxDie; }

}  // namespace elogdecode::driver_tables
