/*
 * Prints the report fields as JSON, one object per line, taking each pair of kind and field from
 * AllKindFields and using a fresh writer for it. Enum values become words by indexing the two name
 * arrays, and texts a row lacks become null through TextOrNull.
 */
#include "tools/elogdecode/report_field_list.h"

#include <iterator>
#include <string_view>

#include "tools/elogdecode/json_writer.h"
#include "tools/elogdecode/report_fields.h"

namespace elogdecode {

namespace {

// The names of ReaderRole's and Bound's values, in their order.
constexpr std::string_view RoleNames[] = {"unit", "where", "severity", "detail"};
constexpr std::string_view BoundNames[] = {"", "sockets", "dies", "channels", "dimms", "pci_devices", "pci_functions"};
// The arrays are indexed by enum value, so each needs one name more than its last value's number.
// This checks the count, not the order.
static_assert(std::size(RoleNames) == static_cast<size_t>(ReaderRole::Detail) + 1);
static_assert(std::size(BoundNames) == static_cast<size_t>(Bound::PciFunctions) + 1);

// A text, or null where the row has none.
void TextOrNull(JsonWriter &w, std::string_view text) {
  if (text.empty()) {
    w.Null();
  } else {
    w.String(text);
  }
}

}  // namespace

std::string ReportFieldList() {
  std::string out;
  for (const KindField &kf : AllKindFields()) {
    const ReportField &f = *kf.field;
    JsonWriter w;
    w.BeginObject().Key("kind").String(elogsim::KindName(kf.kind)).Key("name").String(f.name);
    w.Key("label").String(f.label).Key("term").String(f.words.term).Key("role").String(RoleNames[static_cast<size_t>(f.words.role)]);
    w.Key("variants").BeginArray();
    for (Variant v : {Variant::Default, Variant::F17M3}) {
      // A field without onlyIn belongs to both variants and lists both.
      if (!f.words.onlyIn || *f.words.onlyIn == v) w.String(elogsim::VariantName(v));
    }
    w.EndArray();
    w.Key("bound");
    TextOrNull(w, BoundNames[static_cast<size_t>(f.words.bound)]);
    w.Key("derived");
    TextOrNull(w, f.words.derived);
    w.Key("schema");
    TextOrNull(w, f.words.schema);
    w.EndObject();
    out += w.Text() + "\n";
  }
  return out;
}

}  // namespace elogdecode
