#include "tools/elogdecode/record_catalog.h"

#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "tools/elogdecode/record_explainer.h"
#include "tools/elogdecode/record_forms.h"
#include "tools/elogdecode/text_words.h"

namespace elogdecode {

namespace {

using Json = nlohmann::ordered_json;

using driver_tables::PartUse;
using driver_tables::RecordPart;

// The bytes of each record that the table shows: its key and event fields;
// the frame and the BMC's fields are said once above the table.
std::vector<size_t> ShownBytes(RecordKind record) {
  std::vector<size_t> shown;
  for (const RecordPart &part : PartsOf(record)) {
    if (part.use != PartUse::Key && part.use != PartUse::Event) continue;
    for (size_t i = part.offset; i < part.offset + part.width; ++i) shown.push_back(i);
  }
  return shown;
}

std::string VariantTitle(Variant v) {
  return "Variant " + std::string(elogsim::VariantName(v)) +
         (v == Variant::F17M3 ? " (family 17h, extended model 3, package type 4)" : " (every other processor)");
}

std::string CubeText(const RecordForm &form, const Cube &cube) {
  std::vector<std::string> parts;
  for (size_t d = 0; d < form.enums.size(); ++d) {
    const EnumField &e = form.enums[d];
    std::vector<std::string> labels;
    for (size_t v = 0; v < e.values.size(); ++v) {
      if (cube[d][v]) labels.push_back(e.values[v].label);
    }
    if (labels.size() == e.values.size()) continue;  // the conditions column says it
    parts.push_back(std::string(e.field->label) + " " + JoinWords(labels));
  }
  return parts.empty() ? "always" : JoinWords(parts, ", ");
}

std::string Conditions(const RecordForm &form) {
  std::vector<std::string> parts;
  for (const Condition &c : form.conditions) {
    parts.push_back(std::string(c.field->label) + " " + ConstraintText(c.constraint, c.field->hex));
  }
  for (const EnumField &e : form.enums) {
    if (e.complete) continue;
    std::vector<std::string> labels;
    for (const EnumValue &v : e.values) labels.push_back(v.label);
    parts.push_back(std::string(e.field->label) + " " + JoinWords(labels));
  }
  return parts.empty() ? "any" : JoinWords(parts, ", ");
}

class FormCells {
 public:
  FormCells(const RecordForm &form, Reencoder &encoder) : form_(form), encoder_(encoder) {
    for (const FormState &state : FormStates(form)) {
      const auto encoded = encoder.Encode(state.report, form.record);
      if (!encoded) continue;
      states_.push_back(state.values);
      encoded_.push_back(*encoded);
      reports_.push_back(state.report);
    }
  }

  bool Available() const { return !encoded_.empty(); }
  size_t Length() const { return encoded_.front().size(); }

  std::string Cell(size_t byte) const {
    if (byte >= Length()) return "—";
    for (const WideField &w : form_.wide) {
      if (w.byte == byte) return WideCell(w);
    }
    for (const PackedField &p : form_.packed) {
      if (p.byte == byte) {
        return "(" + std::string(p.high->label) + " << " + std::to_string(p.shift) + " OR " +
               std::string(p.low->label) + ") AND 0xff";
      }
    }
    std::map<uint8_t, std::vector<State>> byValue;
    for (size_t i = 0; i < encoded_.size(); ++i) byValue[encoded_[i][byte]].push_back(states_[i]);
    if (byValue.size() == 1) return Hex2(byValue.begin()->first);
    std::vector<size_t> sizes;
    for (const EnumField &e : form_.enums) sizes.push_back(e.values.size());
    std::string cell;
    for (const auto &[value, states] : byValue) {
      std::vector<std::string> cubes;
      for (const Cube &cube : CoverStates(states, states_, sizes)) cubes.push_back(CubeText(form_, cube));
      std::string either;
      for (size_t i = 0; i < cubes.size(); ++i) either += (i == 0 ? "" : "; or ") + cubes[i];
      cell += (cell.empty() ? "" : "<br>") + Hex2(value) + ": " + either;
    }
    return cell;
  }

 private:
  // A field copied into the byte: as it is, ORed with a constant, or through
  // a table, each told by re-encoding every value.
  std::string WideCell(const WideField &w) const {
    std::map<uint8_t, std::vector<uint64_t>> byByte;
    std::vector<std::pair<uint64_t, uint8_t>> pairs;
    for (uint64_t v = 0; v < (uint64_t{1} << w.bits); ++v) {
      Report report = reports_.front();
      SetFieldBits(report, *w.field, v << w.shift, w.Mask());
      const auto encoded = encoder_.Encode(report, form_.record);
      if (!encoded) continue;
      byByte[(*encoded)[w.byte]].push_back(v);
      pairs.push_back({v, (*encoded)[w.byte]});
    }
    // The byte is the field's bits, ORed with what the byte holds for 0.
    const uint8_t constant = pairs.empty() ? 0 : pairs.front().second;
    bool ored = true;
    for (const auto &[v, b] : pairs) ored = ored && b == (v | constant);
    std::string name(w.field->label);
    if (w.shift != 0 || w.bits < w.field->width) {
      name += " bits " + std::to_string(w.shift + w.bits - 1) + ":" + std::to_string(w.shift);
    }
    if (ored && constant == 0) return name;
    if (ored) return name + " OR " + Hex2(constant);
    std::string cell;
    for (const auto &[b, values] : byByte) {
      cell += (cell.empty() ? "" : "<br>") + Hex2(b) + ": " + std::string(w.field->label) + " " +
              ConstraintText(Constraint::Values(values), w.field->hex);
    }
    return cell;
  }

  const RecordForm &form_;
  Reencoder &encoder_;
  std::vector<State> states_;
  std::vector<Bytes> encoded_;
  std::vector<Report> reports_;
};

// The value of each frame field, as every form writes it, and the BMC's fields.
std::string FrameSentence(const RecordExplainer &explainer) {
  const RecordPart &last = PartsOf(RecordKind::Sel).back();
  const size_t length = last.offset + last.width;  // of a SEL record
  std::vector<std::string> frame;
  std::vector<std::string> bmc;
  for (const RecordPart &part : PartsOf(RecordKind::Sel)) {
    if (part.use == PartUse::Bmc) bmc.push_back(PlaceText(part));
    if (part.use != PartUse::Frame) continue;
    // Every value the part takes: each byte's values, the last byte highest.
    std::vector<uint64_t> values = {0};
    for (size_t i = part.offset + part.width; i-- > part.offset;) {
      std::vector<uint64_t> longer;
      for (uint64_t high : values) {
        for (uint8_t v : explainer.WrittenByAny(RecordKind::Sel, length, i)) longer.push_back(high << 8 | v);
      }
      values = longer;
    }
    std::vector<std::string> hex;
    for (uint64_t v : values) hex.push_back(HexText(v, static_cast<int>(2 * part.width)));
    frame.push_back(PlaceText(part) + " " + JoinWords(hex));
  }
  return "Every SEL record: " + JoinWords(frame, ", ") + "; " + JoinWords(bmc, " and ") +
         " are the BMC's: the builders do not write the record ID, which keeps the shared buffer's bytes, and "
         "send the timestamp as 0.";
}

std::string Row(const std::vector<std::string> &cells) {
  std::string row = "|";
  for (const std::string &c : cells) row += " " + c + " |";
  return row + "\n";
}

}  // namespace

std::string RecordCatalog(const std::vector<Variant> &variants, bool json, std::string &out) {
  out.clear();
  if (!json) {
    out += "# Records of the error-log driver\n\n"
           "Every record form the driver writes, per record variant, with the meaning of each byte, as "
           "`elogdecode --catalog` prints it from the driver's own tables and builders (a constant is what "
           "the driver writes; a byte that depends on a report field lists each value with the fields that "
           "give it). Regenerate with `build/host/tools/elogdecode --catalog > docs/records.md`.\n";
  }
  for (Variant variant : variants) {
    RecordExplainer explainer;
    const std::string started = explainer.Start(variant);
    if (!started.empty()) return started;
    if (!json) out += "\n## " + VariantTitle(variant) + "\n";
    std::map<ReportKind, std::vector<std::string>> missing;
    for (RecordKind record : {RecordKind::Sel, RecordKind::Descriptor}) {
      const bool sel = record == RecordKind::Sel;
      const std::vector<size_t> shown = ShownBytes(record);
      if (!json) {
        out += sel ? "\n### SEL records (log type 1)\n\n" + FrameSentence(explainer) + "\n\n"
                   : "\n### SMBIOS event descriptors (log type 0)\n\n"
                     "LogMcaError sends 4 bytes, every other entry 3.\n\n";
        std::vector<std::string> header = {"Report", "Conditions"};
        for (size_t b : shown) header.push_back(std::to_string(b) + " " + ByteName(record, b));
        out += Row(header);
        out += Row(std::vector<std::string>(header.size(), "---"));
      }
      for (const RecordForm &form : FormsOf(variant)) {
        if (form.record != record) continue;
        const FormCells cells(form, explainer.Encoder());
        if (!cells.Available()) {
          missing[form.entry].push_back(std::string("no ") + RecordName(record));
          continue;
        }
        const std::string report = std::string(EntryName(form.entry)) + ": " + form.title;
        if (json) {
          Json o;
          o["variant"] = std::string(elogsim::VariantName(variant));
          o["record"] = RecordWord(record);
          o["form"] = form.id;
          o["report"] = report;
          o["conditions"] = Conditions(form);
          Json bytes = Json::object();
          for (size_t b : shown) bytes[std::to_string(b)] = cells.Cell(b);
          o["bytes"] = bytes;
          out += o.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
          continue;
        }
        std::vector<std::string> row = {report, Conditions(form)};
        for (size_t b : shown) row.push_back(cells.Cell(b));
        out += Row(row);
      }
    }
    if (!json && !missing.empty()) {
      out += "\nWithout a record in this variant:\n\n";
      for (const auto &[entry, what] : missing) {
        out += "- " + std::string(EntryName(entry)) + ": " + JoinWords(what, " and ") + "\n";
      }
    }
  }
  return {};
}

}  // namespace elogdecode
