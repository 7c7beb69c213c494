#include "tools/elogdecode/report_field_list.h"

#include <string_view>

#include "tools/elogdecode/json_writer.h"
#include "tools/elogdecode/report_fields.h"

namespace elogdecode {

namespace {

std::string_view RoleName(ReaderRole role) {
  switch (role) {
    case ReaderRole::Unit:
      return "unit";
    case ReaderRole::Where:
      return "where";
    case ReaderRole::Severity:
      return "severity";
    case ReaderRole::Detail:
      return "detail";
  }
  return {};
}

std::string_view BoundName(Bound bound) {
  switch (bound) {
    case Bound::None:
      return {};
    case Bound::Sockets:
      return "sockets";
    case Bound::Dies:
      return "dies";
    case Bound::Channels:
      return "channels";
    case Bound::Dimms:
      return "dimms";
    case Bound::PciDevices:
      return "pci_devices";
    case Bound::PciFunctions:
      return "pci_functions";
  }
  return {};
}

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
    w.Key("label").String(f.label).Key("term").String(f.words.term).Key("role").String(RoleName(f.words.role));
    w.Key("variants").BeginArray();
    for (Variant v : {Variant::Default, Variant::F17M3}) {
      if (!f.words.onlyIn || *f.words.onlyIn == v) w.String(elogsim::VariantName(v));
    }
    w.EndArray();
    w.Key("bound");
    TextOrNull(w, BoundName(f.words.bound));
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
