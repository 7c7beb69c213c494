// One way the driver writes a record: a row of a bank-kind table, or the
// builder of a kind, in one variant, for one of the two records. A form
// names the report fields it pins (the row's tests), those it turns into
// bytes through a few values each (enumerated: every combination is a state
// of the form), those it copies into a byte, and the two it packs into one
// byte. Every other field of the kind is open; the form's table checks that
// against the driver.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/elogdecode/record_layout.h"
#include "tools/elogdecode/report_fields.h"

namespace elogdecode {

// What an answer says of one field of a report: the names it may have (the
// severity, the ECC class, whether an McaLocation is given), or the values
// that the field's bits under a mask may have, as ranges.
struct Constraint {
  std::vector<std::string> names;  // a named field when not empty
  uint64_t mask = ~uint64_t{0};
  std::vector<std::pair<uint64_t, uint64_t>> ranges;  // inclusive, sorted, disjoint, adjacent ones joined

  static Constraint Named(std::vector<std::string> names);
  static Constraint Value(uint64_t value, uint64_t mask = ~uint64_t{0});
  static Constraint Range(uint64_t low, uint64_t high, uint64_t mask = ~uint64_t{0});
  static Constraint Values(const std::vector<uint64_t> &values, uint64_t mask = ~uint64_t{0});

  bool IsNamed() const { return !names.empty(); }
  bool AllowsName(const std::string &name) const;
  // This or other (both named, or both over the same mask).
  void Add(const Constraint &other);
  bool operator==(const Constraint &other) const = default;
};

// "3", "1 or 17", "0-1, 3-7", "0x18"; names joined with "or".
std::string ConstraintText(const Constraint &constraint, bool hex);
std::string NumberText(uint64_t value, bool hex);

// A field the form requires to hold certain values, and a few of them to try.
struct PinnedField {
  const ReportField *field = nullptr;
  Constraint constraint;
  std::vector<uint64_t> samples;
};

// One value of an enumerated field: how it is shown, what it says of the
// field, and the raw values that carry it (the first one builds the state).
struct EnumValue {
  std::string label;
  Constraint constraint;
  std::vector<uint64_t> raws;
};

struct EnumeratedField {
  const ReportField *field = nullptr;
  uint64_t mask = ~uint64_t{0};  // the bits set by the raw values
  std::vector<EnumValue> values;
  bool complete = true;  // the values cover every value of the field (under mask)

  // The labels of the values allowed (per value), or of every value.
  std::vector<std::string> Labels(const std::vector<bool> &allowed = {}) const {
    std::vector<std::string> labels;
    for (size_t v = 0; v < values.size(); ++v) {
      if (allowed.empty() || allowed[v]) labels.push_back(values[v].label);
    }
    return labels;
  }
};

// A field whose bits [shift, shift + bits) give byte `byte`, through a
// table or as they are.
struct CopiedField {
  const ReportField *field = nullptr;
  size_t byte = 0;
  unsigned shift = 0;
  unsigned bits = 8;

  uint64_t Mask() const { return ((uint64_t{1} << bits) - 1) << shift; }
};

// Two fields in one byte: ((high << shift) | low) & 0xFF.
struct PackedField {
  const ReportField *high = nullptr;
  const ReportField *low = nullptr;
  size_t byte = 0;
  unsigned shift = 0;

  uint8_t HighOf(uint8_t value) const { return static_cast<uint8_t>(value >> shift); }
  uint8_t LowOf(uint8_t value) const { return static_cast<uint8_t>(value & ((1u << shift) - 1)); }
};

struct RecordForm {
  std::string id;        // "f17m3 sel nbio"
  std::string title;     // what produced the record, in words
  Variant variant = Variant::Default;
  RecordKind record = RecordKind::Sel;
  ReportKind entry = ReportKind::Oem40;
  Report base;           // pinned fields at their first sample, every other field at its base value
  std::vector<PinnedField> pinned;
  std::vector<EnumeratedField> enumerated;  // in the order of the kind's fields
  std::vector<CopiedField> copied;
  std::vector<PackedField> packed;
  std::vector<std::string> notes;
  bool memory = false;  // an error of a memory controller or a memory test
};

// Every form in which the driver can write a record, per variant, built once
// (the forms stay where they are): the machine-check forms from the driver's
// bank-kind rows, the forms of the other kinds from the fields their
// builders read. A form that gives no record in a variant (a kind without a
// SEL form there) is listed all the same; its table tells.
const std::vector<RecordForm> &FormsOf(Variant variant);

// The protocol entry of a kind, as the text names it: "LogMcaError".
const char *EntryName(ReportKind kind);

// The name of a machine-check unit kind that the driver's bank-kind rows
// name by HardwareID and McaType (mcaType as a row holds it: a
// McaType or the driver's AnyMcaType), in the decoder's own words; a kind
// without a name of its own is shown by its numbers (a unit test fails for it).
struct BankKindName {
  std::string name;  // "NBIO"
  std::string slug;  // "nbio", for form ids
  bool known = false;
};
BankKindName NameOfBankKind(uint16_t hardwareId, uint32_t mcaType);

}  // namespace elogdecode
