/*
 * Describes both record kinds as tables of fields, with offsets and widths taken from the driver's
 * own structs, and answers the questions about bytes by walking those tables. PartsOf chooses the
 * table, and the functions that name a byte, filter by use or compare records go through it, so a
 * field needs to be listed just once. JudgedBytes turns a table into byte indices without the
 * BMC's parts, and SameRecord compares only those.
 */
#include "tools/elogdecode/record_layout.h"

#include <map>
#include <utility>

#include "logger_records.h"

namespace elogdecode {

namespace {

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

}  // namespace

const std::vector<RecordPart> &PartsOf(RecordKind record) {
  return record == RecordKind::Sel ? SelParts() : DescriptorParts();
}

// The pointers lead into the static tables, which are never changed after they are built, so they
// stay valid until the program ends.
std::vector<const RecordPart *> PartsUsedAs(RecordKind record, PartUse use) {
  std::vector<const RecordPart *> parts;
  for (const RecordPart &part : PartsOf(record)) {
    if (part.use == use) parts.push_back(&part);
  }
  return parts;
}

// The header's extern declarations give these constants external linkage; without them a const at
// namespace scope would be private to this file.
const size_t SelEventData2 = offsetof(SelRecord, EventData2);
const size_t SelEventData3 = offsetof(SelRecord, EventData3);
const size_t DescriptorEventDetail = offsetof(SmbiosEventDescriptor, EventDetail);

const char *RecordWord(RecordKind record) { return record == RecordKind::Sel ? "sel" : "descriptor"; }
const char *RecordName(RecordKind record) { return record == RecordKind::Sel ? "SEL record" : "descriptor"; }

std::string ByteName(RecordKind record, size_t index) {
  for (const RecordPart &part : PartsOf(record)) {
    // The range is half open: a field at offset 7 with width 2 owns bytes 7 and 8. An index that
    // no field covers gets "?".
    if (index >= part.offset && index < part.offset + part.width) return part.name;
  }
  return "?";
}

uint64_t PartValue(const RecordPart &part, const Bytes &bytes) {
  uint64_t value = 0;
  // Runs from the highest byte down, so that the lowest ends up in the low bits: 21 00 gives
  // 0x0021. The bytes are not checked against the record's length.
  for (size_t i = part.width; i-- > 0;) value = value << 8 | bytes[part.offset + i];
  return value;
}

std::string PlaceText(const RecordPart &part) {
  const std::string first = std::to_string(part.offset);
  if (part.width == 1) return "byte " + first + " (" + part.name + ")";
  return "bytes " + first + "-" + std::to_string(part.offset + part.width - 1) + " (" + part.name + ")";
}

const std::vector<size_t> &JudgedBytes(RecordKind record, size_t length) {
  // Per record kind and length (a descriptor has 3 or 4 bytes).
  static std::map<std::pair<RecordKind, size_t>, std::vector<size_t>> judged;
  // The list is built on the first request for a kind and length. Later insertions into a std::map
  // leave references to its elements valid, so callers may keep the result.
  std::vector<size_t> &bytes = judged[{record, length}];
  if (bytes.empty()) {
    for (const RecordPart &part : PartsOf(record)) {
      if (part.use == PartUse::Bmc) continue;
      // Stops at the given length, so a descriptor of 3 bytes gets no index 3.
      for (size_t i = part.offset; i < part.offset + part.width && i < length; ++i) bytes.push_back(i);
    }
  }
  return bytes;
}

bool SameRecord(RecordKind record, const Bytes &a, const Bytes &b) {
  // Records of different lengths differ. The check also keeps b[i] in range, since the indices are
  // below a.size().
  if (a.size() != b.size()) return false;
  for (size_t i : JudgedBytes(record, a.size())) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace elogdecode
