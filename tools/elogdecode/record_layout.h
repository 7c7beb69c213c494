// The two records the driver writes, field by field as its record structs
// lay them out: what each field is to the decoder, and which bytes say what
// the driver wrote.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace elogdecode {

enum class RecordKind { Sel, Descriptor };

using Bytes = std::vector<uint8_t>;

enum class PartUse {
  Bmc,    // set by the BMC (a SEL record's ID and timestamp): shown, not judged
  Frame,  // written alike in every record of its kind
  Key,    // the field that picks the forms that can have written the record
  Event,  // written from the report
};

struct RecordPart {
  size_t offset = 0;
  size_t width = 0;            // bytes, little-endian
  const char *key = nullptr;   // "record_id", as the JSON output names it
  const char *name = nullptr;  // "record ID", as the text names it
  PartUse use = PartUse::Event;
};

// In the record's order: all of them, or those of one use.
const std::vector<RecordPart> &PartsOf(RecordKind record);
std::vector<const RecordPart *> PartsUsedAs(RecordKind record, PartUse use);

// The bytes the forms fill from report fields.
extern const size_t SelEventData2;
extern const size_t SelEventData3;
extern const size_t DescriptorEventDetail;

// "sel" or "descriptor", as form ids and the JSON output name the record;
// "SEL record" or "descriptor", as the text does.
const char *RecordWord(RecordKind record);
const char *RecordName(RecordKind record);

// The name of the field a byte belongs to, as messages and the catalogue use it.
std::string ByteName(RecordKind record, size_t index);
// The field's value in a record long enough to hold it.
uint64_t PartValue(const RecordPart &part, const Bytes &bytes);
// "byte 2 (record type)", "bytes 7-8 (generator ID)".
std::string PlaceText(const RecordPart &part);

// The bytes of a record that say what the driver wrote: all but the BMC's
// (a SEL record's ID and timestamp), which are not compared.
const std::vector<size_t> &JudgedBytes(RecordKind record, size_t length);
bool SameRecord(RecordKind record, const Bytes &a, const Bytes &b);

}  // namespace elogdecode
