#include "tools/elogdecode/decoded_output.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "tools/elogdecode/record_forms.h"
#include "tools/elogdecode/report_json.h"
#include "tools/elogdecode/text_words.h"
#include "tools/elogsim/record_decoder.h"

namespace elogdecode {

namespace {

using Json = nlohmann::ordered_json;

std::string Dump(const Json &value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }


Json ConstraintJson(const Constraint &c) {
  Json o;
  if (c.IsNamed()) {
    o["names"] = c.names;
    return o;
  }
  if (c.mask != ~uint64_t{0}) o["mask"] = c.mask;
  Json ranges = Json::array();
  for (const auto &[low, high] : c.ranges) ranges.push_back(Json::array({low, high}));
  o["ranges"] = ranges;
  return o;
}

Json AnswerJson(const Answer &a) {
  Json o;
  o["form"] = a.form->id;
  o["entry"] = std::string(elogsim::KindName(a.form->entry));
  o["report"] = EntryName(a.form->entry);
  o["title"] = a.form->title;
  Json fields = Json::object();
  for (const FieldAnswer &f : a.fields) fields[std::string(f.field->name)] = ConstraintJson(f.constraint);
  o["fields"] = fields;
  Json packed = Json::array();
  for (const PackedAnswer &p : a.packed) {
    packed.push_back(Json{{"fields", Json::array({std::string(p.high->name), std::string(p.low->name)})},
                          {"shift", p.shift},
                          {"value", p.value}});
  }
  o["packed"] = packed;
  Json open = Json::array();
  for (const ReportField *f : a.open) open.push_back(std::string(f->name));
  o["open"] = open;
  o["notes"] = a.form->notes;
  o["example"] = ReportJson(a.example);
  return o;
}

Json PlaceJson(const InputRecord &record) {
  Json o;
  o["record"] = record.number;
  if (record.line != 0) {
    o["line"] = record.line;
  } else {
    o["offset"] = record.offset;
  }
  return o;
}

// The fields of a record that the BMC sets.
std::vector<RecordPart> BmcParts(RecordKind kind) {
  std::vector<RecordPart> parts;
  for (const RecordPart &part : PartsOf(kind)) {
    if (part.use == PartUse::Bmc) parts.push_back(part);
  }
  return parts;
}

// "socket 1, die 2 (the location byte 0x12 is (socket << 4 | die) & 0xff;
// read with die below 16)".
std::string PackedText(const PackedAnswer &p, const RecordForm &form) {
  const unsigned lowLimit = 1u << p.shift;
  size_t byte = 0;
  for (const PackedField &f : form.packed) {
    if (f.high == p.high) byte = f.byte;
  }
  return std::string(p.high->label) + " " + std::to_string(p.value >> p.shift) + ", " + std::string(p.low->label) +
         " " + std::to_string(p.value & (lowLimit - 1)) + " (" + ByteName(form.record, byte) + " " + Hex2(p.value) +
         " is (" + std::string(p.high->label) + " << " + std::to_string(p.shift) + " | " + std::string(p.low->label) +
         ") & 0xff: read with " + std::string(p.low->label) + " below " + std::to_string(lowLimit) + ")";
}

void AppendAnswer(std::string &out, size_t number, const Answer &a) {
  out.append("    ").append(std::to_string(number)).append(") ").append(EntryName(a.form->entry)).append(": ");
  out.append(a.form->title).append("\n");
  for (const FieldAnswer &f : a.fields) {
    out.append("         ").append(f.field->label).append(": ").append(f.text);
    if (!f.constraint.IsNamed() && f.constraint.mask != ~uint64_t{0}) {
      out.append(" (bits under ").append(HexText(f.constraint.mask)).append("; the others open)");
    }
    out.append("\n");
  }
  for (const PackedAnswer &p : a.packed) out.append("         ").append(PackedText(p, *a.form)).append("\n");
  for (size_t i = 0; i < a.open.size(); ++i) {
    out.append(i == 0 ? "         open: " : ", ").append(a.open[i]->label);
    if (i + 1 == a.open.size()) out.append("\n");
  }
  for (const std::string &note : a.form->notes) out.append("         (").append(note).append(")\n");
}

}  // namespace

std::string RecordPlace(const InputRecord &record) {
  std::string place = "record " + std::to_string(record.number);
  if (record.line != 0) return place + " (line " + std::to_string(record.line) + ")";
  return place + " (offset " + std::to_string(record.offset) + ")";
}

std::string JsonRecordLine(const InputRecord &record, RecordKind kind, const std::vector<Verdict> &verdicts) {
  Json o = PlaceJson(record);
  o["kind"] = RecordWord(kind);
  o["bytes"] = elogsim::HexBytes(record.bytes, false);
  if (kind == RecordKind::Sel) {
    Json bmc = Json::object();
    for (const RecordPart &part : BmcParts(kind)) bmc[part.key] = PartValue(part, record.bytes);
    o["bmc"] = bmc;
  }
  Json variants = Json::array();
  for (const Verdict &v : verdicts) {
    Json j;
    j["variant"] = std::string(elogsim::VariantName(v.variant));
    j["written"] = !v.answers.empty();
    if (v.answers.empty()) {
      j["reason"] = v.reason;
      Json tried = Json::array();
      for (const FormTried &t : v.tried) tried.push_back(Json{{"form", t.form->id}, {"reason", t.reason}});
      j["tried"] = tried;
    } else {
      Json answers = Json::array();
      for (const Answer &a : v.answers) answers.push_back(AnswerJson(a));
      j["answers"] = answers;
    }
    variants.push_back(j);
  }
  o["variants"] = variants;
  return Dump(o);
}

std::string JsonErrorLine(const InputRecord &record) {
  Json o = PlaceJson(record);
  o["error"] = record.error;
  return Dump(o);
}

std::string TextRecordBlock(const InputRecord &record, RecordKind kind, const std::vector<Verdict> &verdicts) {
  std::string out = RecordPlace(record) + ": " + (kind == RecordKind::Sel ? "SEL " : "descriptor ") +
                    elogsim::HexBytes(record.bytes, true) + "\n";
  if (kind == RecordKind::Sel) {
    std::vector<std::string> bmc;
    for (const RecordPart &part : BmcParts(kind)) {
      bmc.push_back(std::string(part.name) + " " +
                    HexText(PartValue(part, record.bytes), static_cast<int>(2 * part.width)));
    }
    out += "  " + JoinWords(bmc, ", ") + ": the BMC's, not judged\n";
  }
  for (const Verdict &v : verdicts) {
    out.append("  ").append(elogsim::VariantName(v.variant)).append(": ");
    if (v.answers.empty()) {
      out.append("not written by this driver: ").append(v.reason).append("\n");
      for (const FormTried &t : v.tried) out.append("      ").append(t.form->title).append(": ").append(t.reason).append("\n");
      continue;
    }
    out += "written by this driver, " + std::to_string(v.answers.size()) +
           (v.answers.size() == 1 ? " answer\n" : " answers\n");
    for (size_t i = 0; i < v.answers.size(); ++i) AppendAnswer(out, i + 1, v.answers[i]);
  }
  out += "\n";
  return out;
}

std::string TextErrorBlock(const InputRecord &record) {
  return RecordPlace(record) + ": bad record, not decoded: " + record.error + "\n\n";
}

}  // namespace elogdecode
