// The fields of an error report as the decoder names them: one row per
// field, with how it is set in an elogsim report, the values tried when the
// bytes leave it open, and every word the outputs say of it (the reader's
// term, the platform count it lies below, how a derived value comes about,
// the schema document's text). A machine-check report is one bank (the last of the report's banks)
// of the record; the fields of each kind are listed in the order they are
// shown and set (the syndrome type before the ECC class built on it).
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/elogsim/number_text.h"
#include "tools/elogsim/options.h"
#include "tools/elogsim/report.h"

namespace elogdecode {

using elogsim::Report;
using elogsim::ReportKind;
using elogsim::Variant;

// Which part of the reading a field is, in a BMC engineer's words.
enum class ReaderRole {
  Unit,      // the unit kind and the row's tests, which the form's title names
  Where,     // socket, die, channel, DIMM, bank, PCI address
  Severity,
  Detail,
};

// The platform count a field's values lie below (PCI devices and functions
// by the PCI numbering); None: the platform does not bound it.
enum class Bound { None, Sockets, Dies, Channels, Dimms, PciDevices, PciFunctions };

// What the decoder says of a field beyond its name and label.
struct FieldWords {
  // The one machine-check layout that reads or carries it; none: both.
  std::optional<Variant> onlyIn;
  ReaderRole role = ReaderRole::Detail;
  std::string_view term;     // the reader's term, in the text output and the listing
  bool memoryPlace = false;  // a place only a memory error has (channel, DIMM)
  Bound bound = Bound::None;
  // How the value is derived from the report rather than read from one of
  // its fields; empty for a field of the report. `none` is the derived
  // value that stands for "none" or a NULL pointer, shown as JSON null.
  std::string_view derived;
  uint64_t none = ~uint64_t{0};
  // The schema document's description of the name; empty on a later kind's
  // row of a name an earlier row describes.
  std::string_view schema;
};

// Raw values tried where the bytes leave a field open: a few, fixed in the table.
struct Samples {
  std::array<uint64_t, 4> values{};
  size_t count = 0;

  constexpr Samples(std::initializer_list<uint64_t> list) {
    for (uint64_t v : list) values[count++] = v;
  }
  size_t size() const { return count; }
  uint64_t operator[](size_t i) const { return values[i]; }
};

struct ReportField {
  ReportKind kind;
  std::string_view name;   // as in the JSON output
  std::string_view label;  // as in the text output
  bool hex = false;        // values shown in hex
  unsigned width = 64;     // bits the report holds for it
  // Sets the field from a raw value; false when the report cannot carry
  // that value as it stands (an ECC class on a syndrome type other than 2).
  bool (*set)(Report &report, uint64_t raw) = nullptr;
  uint64_t (*get)(const Report &report) = nullptr;
  Samples samples;
  FieldWords words;
};

// The fields of a kind's reports in a variant, in order.
const std::vector<const ReportField *> &FieldsOf(ReportKind kind, Variant variant);
// NULL when the kind has no such field.
const ReportField *FindField(ReportKind kind, std::string_view name);

// The mask of all the bits a field holds.
inline uint64_t FieldMask(const ReportField &field) { return elogsim::MaxOfWidth(field.width); }

// Sets the bits under mask of a field, keeping the others.
bool SetFieldBits(Report &report, const ReportField &field, uint64_t raw, uint64_t mask);

// Raw values of the named fields and their names.
inline constexpr uint64_t SeverityCorrected = 0;
inline constexpr uint64_t SeverityDeferred = 1;       // UC clear, Deferred set
inline constexpr uint64_t SeverityUncorrectable = 2;  // UC set
inline constexpr uint64_t SeverityUncorrectableDeferred = 3;
inline constexpr uint64_t EccNone = 0;
inline constexpr uint64_t EccSingleBit = 1;
inline constexpr uint64_t EccMultiBit = 2;
inline constexpr uint64_t LocationGiven = 0;
inline constexpr uint64_t LocationNull = 1;
inline constexpr uint64_t DimmNull = 0x100;

std::string_view SeverityName(uint64_t raw);
std::string_view EccClassName(uint64_t raw);
std::string_view LocationName(uint64_t raw);
// What a severity value means where the record tells it by the event offset:
// "system error (PCI SERR)"; empty where the severity's text says it all.
std::string_view SeverityMeaning(ReportKind kind, uint64_t raw);

// The report the forms start from: one bank or record of the kind, every
// field 0, an McaLocation and a DIMM selector given, a syndrome of type 2
// without a usable length (ECC class none).
Report BaseReport(ReportKind kind);

// elogdecode --fields: one JSON line per field of each kind, in the table's
// order: {"kind":K,"name":N,"label":L,"term":T,"role":R,"variants":[V,...],
// "bound":B|null,"derived":TEXT|null,"schema":TEXT|null}. The schema
// document's field list is generated from it, and the tests read from it
// which fields each kind's answers must account for.
std::string ReportFieldList();

}  // namespace elogdecode
