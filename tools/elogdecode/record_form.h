// One way the driver writes a record: a row of a bank-kind table, or the
// builder of a kind, in one variant, for one of the two records. A form
// says which report fields it pins (conditions), which it turns into bytes
// through small sets of values (enumerated fields), which it copies into a
// byte (wide fields) and which two it packs into one byte. Every other field
// of the kind is taken to be open; the search confirms all of it by
// re-encoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/elogdecode/driver_tables.h"
#include "tools/elogdecode/field_constraint.h"
#include "tools/elogdecode/report_fields.h"

namespace elogdecode {

enum class RecordKind { Sel, Descriptor };

// A condition of the form: the field's values (samples: a few of them).
struct Condition {
  const ReportField *field = nullptr;
  Constraint constraint;
  std::vector<uint64_t> samples;
};

// One value of an enumerated field: how it is shown, what it says of the
// field, and the raw values that carry it (the first used in the search,
// all of them when an answer is confirmed).
struct EnumValue {
  std::string label;
  Constraint constraint;
  std::vector<uint64_t> raws;
};

struct EnumField {
  const ReportField *field = nullptr;
  uint64_t mask = ~uint64_t{0};  // the bits set by the raw values
  std::vector<EnumValue> values;
  bool complete = true;  // the values cover every value of the field (under mask)
};

// A field whose bits [shift, shift + bits) reach byte `byte`. Its values are
// found by re-encoding each one, or by `candidates` from the byte (a table
// read backwards), and then confirmed.
struct WideField {
  const ReportField *field = nullptr;
  size_t byte = 0;
  unsigned shift = 0;
  unsigned bits = 8;
  std::function<std::vector<uint64_t>(uint8_t byte)> candidates;

  uint64_t Mask() const { return ((uint64_t{1} << bits) - 1) << shift; }
};

// Two fields in one byte: ((high << shift) | low) & 0xFF.
struct PackedField {
  const ReportField *high = nullptr;
  const ReportField *low = nullptr;
  size_t byte = 0;
  unsigned shift = 0;
};

struct RecordForm {
  std::string id;        // "f17m3 sel nbio"
  std::string title;     // what produced the record, in words
  Variant variant = Variant::Default;
  RecordKind record = RecordKind::Sel;
  ReportKind entry = ReportKind::Oem40;
  Report base;           // conditions applied, every other field at its base value
  std::vector<Condition> conditions;
  std::vector<EnumField> enums;  // in the order of the kind's fields
  std::vector<WideField> wide;
  std::vector<PackedField> packed;
  std::vector<std::string> notes;
};

// "sel" or "descriptor", as form ids and the JSON output name the record;
// "SEL record" or "descriptor", as the text does.
const char *RecordWord(RecordKind record);
const char *RecordName(RecordKind record);

// The fields of the record, in order (driver_tables.h).
const std::vector<driver_tables::RecordPart> &PartsOf(RecordKind record);
// The name of the field a byte belongs to, as messages and the catalogue use it.
std::string ByteName(RecordKind record, size_t index);
// The field's value in a record long enough to hold it.
uint64_t PartValue(const driver_tables::RecordPart &part, const std::vector<uint8_t> &bytes);
// "byte 2 (record type)", "bytes 7-8 (generator ID)".
std::string PlaceText(const driver_tables::RecordPart &part);

}  // namespace elogdecode
