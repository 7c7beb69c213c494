#include "tools/elogdecode/decoded_output.h"

#include <map>
#include <set>

#include "tools/elogdecode/form_definition.h"
#include "tools/elogdecode/text_words.h"

namespace elogdecode {

namespace {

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
  for (size_t d = 0; d < form.enumerated.size(); ++d) {
    const EnumeratedField &e = form.enumerated[d];
    const std::vector<std::string> labels = e.Labels(cube[d]);
    if (labels.size() == e.values.size()) continue;  // the conditions column says it
    parts.push_back(std::string(e.field->label) + " " + JoinWords(labels));
  }
  return parts.empty() ? "always" : JoinWords(parts, ", ");
}

// The pinned fields, and the enumerated ones whose values leave others out.
std::string Conditions(const RecordForm &form) {
  std::vector<std::string> parts;
  for (const PinnedField &p : form.pinned) {
    parts.push_back(std::string(p.field->label) + " " + ConstraintText(p.constraint, p.field->hex));
  }
  for (const EnumeratedField &e : form.enumerated) {
    if (!e.complete) parts.push_back(std::string(e.field->label) + " " + JoinWords(e.Labels()));
  }
  return parts.empty() ? "any" : JoinWords(parts, ", ");
}

// The catalogue's cells of one form, from its table.
class FormCells {
 public:
  // Keeps pointers to the table's states and a reference to the table, so the table must outlive
  // this object and stay unchanged.
  explicit FormCells(const FormTable &table) : table_(table) {
    for (const FormState &state : table.States()) {
      if (state.record) written_.push_back(&state);
    }
  }

  bool Available() const { return !written_.empty(); }
  // Requires Available(): it reads the first written state, and there is none otherwise. Cell has
  // the same precondition because it calls this.
  size_t Length() const { return written_.front()->record->size(); }

  std::string Cell(size_t byte) const {
    const RecordForm &form = table_.Form();
    if (byte >= Length()) return "—";
    for (size_t i = 0; i < form.copied.size(); ++i) {
      if (form.copied[i].byte == byte) return CopiedCell(i);
    }
    for (const PackedField &p : form.packed) {
      if (p.byte == byte) {
        return "(" + std::string(p.high->label) + " << " + std::to_string(p.shift) + " OR " +
               std::string(p.low->label) + ") AND 0xff";
      }
    }
    std::vector<State> universe;
    std::map<uint8_t, std::vector<State>> byValue;
    for (const FormState *state : written_) {
      universe.push_back(state->values);
      byValue[(*state->record)[byte]].push_back(state->values);
    }
    if (byValue.size() == 1) return Hex2(byValue.begin()->first);
    std::vector<size_t> sizes;
    for (const EnumeratedField &e : form.enumerated) sizes.push_back(e.values.size());
    std::string cell;
    for (const auto &[value, states] : byValue) {
      std::vector<std::string> cubes;
      for (const Cube &cube : CoverStates(states, universe, sizes)) cubes.push_back(CubeText(form, cube));
      const std::string either = Joined(cubes, "; or ");
      cell += (cell.empty() ? "" : "<br>") + Hex2(value) + ": " + either;
    }
    return cell;
  }

 private:
  // A field copied into the byte: as it is, ORed with a constant, or through
  // a table.
  std::string CopiedCell(size_t copied) const {
    const CopiedField &c = table_.Form().copied[copied];
    const std::vector<std::optional<uint8_t>> &bytes = table_.CopiedBytes(copied);
    std::map<uint8_t, std::vector<uint64_t>> byByte;
    std::optional<uint8_t> constant;  // the byte of the first value
    bool ored = true;
    for (uint64_t v = 0; v < bytes.size(); ++v) {
      if (!bytes[v]) continue;
      // If the byte is the value ORed with a constant, value 0 gives that constant alone. Bytes
      // 0x80, 0x81, 0x82 for values 0, 1, 2 give constant 0x80 and pass the test below; bytes
      // 0x01, 0x02 for 0, 1 fail at 1, as 1 | 0x01 is 0x01, and are listed as a table.
      if (!constant) constant = *bytes[v];
      byByte[*bytes[v]].push_back(v);
      ored = ored && *bytes[v] == (v | *constant);
    }
    std::string name(c.field->label);
    // The suffix appears only when part of the field is copied: shift 8 with 8 bits reads "bits
    // 15:8".
    if (c.shift != 0 || c.bits < c.field->width) {
      name += " bits " + std::to_string(c.shift + c.bits - 1) + ":" + std::to_string(c.shift);
    }
    // A plain copy has constant 0. The name alone is also the result when no value gives a byte.
    if (ored && constant.value_or(0) == 0) return name;
    if (ored) return name + " OR " + Hex2(*constant);
    std::string cell;
    for (const auto &[b, values] : byByte) {
      cell += (cell.empty() ? "" : "<br>") + Hex2(b) + ": " + std::string(c.field->label) + " " +
              ConstraintText(Constraint::Values(values), c.field->hex);
    }
    return cell;
  }

  const FormTable &table_;
  std::vector<const FormState *> written_;
};

// The value of each frame field, as every form writes it, and the BMC's fields.
std::string FrameSentence(const RecordExplainer &explainer) {
  const RecordPart &last = PartsOf(RecordKind::Sel).back();
  std::vector<std::string> frame;
  for (const FrameField &field : explainer.Frame(RecordKind::Sel, last.offset + last.width)) {
    std::vector<std::string> hex;
    for (uint64_t v : field.values) hex.push_back(HexText(v, static_cast<int>(2 * field.part->width)));
    frame.push_back(PlaceText(*field.part) + " " + JoinWords(hex));
  }
  std::vector<std::string> bmc;
  for (const RecordPart *part : PartsUsedAs(RecordKind::Sel, PartUse::Bmc)) bmc.push_back(PlaceText(*part));
  return "Every SEL record: " + JoinWords(frame, ", ") + "; " + JoinWords(bmc, " and ") +
         " are the BMC's: the builders do not write the record ID, which keeps the shared buffer's bytes, and "
         "send the timestamp as 0.";
}

// Cells go in unescaped, so they must hold no pipe character or line break.
std::string Row(const std::vector<std::string> &cells) {
  std::string row = "|";
  for (const std::string &c : cells) row += " " + c + " |";
  return row + "\n";
}

}  // namespace

std::string RecordCatalog(const std::vector<RecordExplainer> &explainers, bool json) {
  std::string out;
  if (!json) {
    out += "# Records of the error-log driver\n\n"
           "Every record form the driver writes, per record variant, with the meaning of each byte, as "
           "`elogdecode --catalog` prints it from the driver's own tables and builders (a constant is what "
           "the driver writes; a byte that depends on a report field lists each value with the fields that "
           "give it). Regenerate with `build/host/tools/elogdecode --catalog > docs/records.md`.\n";
  }
  for (const RecordExplainer &explainer : explainers) {
    const Variant variant = explainer.variant();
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
      for (const FormTable &table : explainer.Tables()) {
        const RecordForm &form = table.Form();
        if (form.record != record) continue;
        const FormCells cells(table);
        if (!cells.Available()) {
          missing[form.entry].push_back(std::string("no ") + RecordName(record));
          continue;
        }
        const std::string report = std::string(EntryName(form.entry)) + ": " + form.title;
        if (json) {
          JsonWriter w;
          w.BeginObject().Key("variant").String(elogsim::VariantName(variant)).Key("record").String(RecordWord(record));
          w.Key("form").String(form.id).Key("report").String(report).Key("conditions").String(Conditions(form));
          w.Key("bytes").BeginObject();
          for (size_t b : shown) w.Key(std::to_string(b)).String(cells.Cell(b));
          out += w.EndObject().EndObject().Text() + "\n";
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
  return out;
}

}  // namespace elogdecode
