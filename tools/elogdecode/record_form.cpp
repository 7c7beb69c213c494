/*
 * Reads and names the parts of a record by the layout lists of the driver tables, which PartsOf
 * selects by record kind.
 */
#include "tools/elogdecode/record_form.h"

namespace elogdecode {

const char *RecordWord(RecordKind record) { return record == RecordKind::Sel ? "sel" : "descriptor"; }
const char *RecordName(RecordKind record) { return record == RecordKind::Sel ? "SEL record" : "descriptor"; }

const std::vector<driver_tables::RecordPart> &PartsOf(RecordKind record) {
  return record == RecordKind::Sel ? driver_tables::SelParts() : driver_tables::DescriptorParts();
}

// The first part covering the index wins; an index outside every part gives "?".
std::string ByteName(RecordKind record, size_t index) {
  for (const driver_tables::RecordPart &part : PartsOf(record)) {
    if (index >= part.offset && index < part.offset + part.width) return part.name;
  }
  return "?";
}

// Little-endian: bytes 34 12 give 0x1234, since the loop starts at the highest byte. The record
// must cover the whole part.
uint64_t PartValue(const driver_tables::RecordPart &part, const std::vector<uint8_t> &bytes) {
  uint64_t value = 0;
  for (size_t i = part.width; i-- > 0;) value = value << 8 | bytes[part.offset + i];
  return value;
}

std::string PlaceText(const driver_tables::RecordPart &part) {
  const std::string first = std::to_string(part.offset);
  if (part.width == 1) return "byte " + first + " (" + part.name + ")";
  return "bytes " + first + "-" + std::to_string(part.offset + part.width - 1) + " (" + part.name + ")";
}

}  // namespace elogdecode
