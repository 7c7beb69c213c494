/*
 * Turns the verdicts on one decoded record into output: a JSON object or a block of text, with a
 * shorter form of each for a record that could not be read. Both forms go through the variants in
 * the order given, then through the answers of each variant, or the reason and the forms tried
 * when there are none. The JSON side passes one JsonWriter down through the nested writers, so the
 * order of calls is the order of the keys. The text side first sorts an answer's fields into
 * reader terms by their role, then appends them to one growing string.
 */
#include "tools/elogdecode/decoded_output.h"

#include <algorithm>
#include <string_view>

#include "tools/elogdecode/form_definition.h"
#include "tools/elogdecode/text_words.h"
#include "tools/elogsim/record_decoder.h"

namespace elogdecode {

namespace {

// Leaves the key out altogether at 0, so it suits only fields whose absence means the same as 0. A
// field where null or an explicit 0 has its own meaning must be written directly.
void PutIfSet(JsonWriter &w, const char *name, uint64_t value) {
  if (value != 0) w.Key(name).Unsigned(value);
}

// Writes one bank as an object with its 64-bit values as hex text. A bank with every value at 0
// still gives an empty object, which keeps the position of the banks after it in the array.
void WriteBank(JsonWriter &w, const elogsim::McaBank &bank) {
  w.BeginObject();
  const std::pair<const char *, uint64_t> fields[] = {
      {"number", bank.number}, {"status", bank.status}, {"addr", bank.addr}, {"ipid", bank.ipid}, {"synd", bank.synd}};
  for (const auto &[name, value] : fields) {
    if (value != 0) w.Key(name).String(elogsim::HexText(value));
  }
  w.EndObject();
}

// An error report as an elogsim input line, an answer's example, so that
// elogsim can be fed it and show the same record. Fields at 0 are left out
// (elogsim reads them as 0); 64-bit values as hex text.
void WriteReportJson(JsonWriter &w, const elogsim::Report &report) {
  w.BeginObject();
  w.Key("kind").String(elogsim::KindName(report.kind));
  switch (report.kind) {
    case elogsim::ReportKind::Mca: {
      const elogsim::McaReport &mca = report.mca;
      PutIfSet(w, "socket", mca.socket);
      PutIfSet(w, "die", mca.die);
      w.Key("banks").BeginArray();
      for (const elogsim::McaBank &bank : mca.banks) WriteBank(w, bank);
      w.EndArray();
      // Tests whether a count is present, not its value: a bank count of 0 is still written, and
      // the key is missing only when the report has none.
      if (mca.bankCount) w.Key("bank_count").Unsigned(*mca.bankCount);
      PutIfSet(w, "bank_index", mca.bankIndex);
      // The key is written in both cases, because a null location differs from one at socket 0,
      // channel 0; that one is written out with its zeros.
      w.Key("location");
      if (mca.locationNull) {
        w.Null();
      } else {
        w.BeginObject().Key("socket").Unsigned(mca.locationSocket).Key("channel").Unsigned(mca.locationChannel).EndObject();
      }
      // A null dimm becomes JSON null while dimm 0 stays the number 0, so the two remain distinct
      // in the example.
      w.Key("dimm").UnsignedOrNull(mca.dimmNull ? std::nullopt : std::optional<uint64_t>(mca.dimm));
      break;
    }
    // From this kind on the values are written even at 0; leaving zeros out applies to the Mca
    // fields alone.
    case elogsim::ReportKind::Pcie:
      w.Key("severity").Unsigned(report.pcie.severity);
      w.Key("bus").Unsigned(report.pcie.bus);
      w.Key("device").Unsigned(report.pcie.device);
      w.Key("function").Unsigned(report.pcie.function);
      break;
    case elogsim::ReportKind::MemTest:
      w.Key("socket").Unsigned(report.memTest.socket);
      w.Key("channel").Unsigned(report.memTest.channel);
      w.Key("dimm").Unsigned(report.memTest.dimm);
      break;
    // This kind carries no fields, so its example is the kind key by itself.
    case elogsim::ReportKind::Oem40:
      break;
    case elogsim::ReportKind::Oem50:
      w.Key("error_word").String(elogsim::HexText(report.oem50.errorWord));
      break;
    case elogsim::ReportKind::Oem60:
      w.Key("severity").Unsigned(report.oem60.severity);
      w.Key("flags").String(elogsim::HexText(report.oem60.flags));
      w.Key("error_id").Unsigned(report.oem60.errorId);
      break;
  }
  w.EndObject();
}

// What the values of a severity mean where the record tells it by the event
// offset, each meaning once.
std::vector<std::string> SeverityMeanings(ReportKind kind, const Constraint &c) {
  std::vector<std::string> meanings;
  // Looks up both ends of each range. A range of a single value asks for the same meaning twice
  // and the search drops the second; the meanings stay in the order in which the ranges first give
  // them.
  for (const auto &[low, high] : c.ranges) {
    for (uint64_t raw : {low, high}) {
      const std::string meaning(SeverityMeaning(kind, raw));
      if (std::find(meanings.begin(), meanings.end(), meaning) == meanings.end()) meanings.push_back(meaning);
    }
  }
  return meanings;
}

// Writes either the names of a named constraint or its numeric ranges, with the mask only when
// some bits are left open. The caller must have written the field's key already, since this adds
// just the value.
void WriteField(JsonWriter &w, ReportKind kind, const FieldAnswer &f) {
  const Constraint &c = f.constraint;
  const FieldWords &words = f.field->words;
  w.BeginObject();
  if (c.IsNamed()) {
    w.Key("names").Strings(c.names);
  } else {
    if (c.mask != ~uint64_t{0}) w.Key("mask").Unsigned(c.mask);
    w.Key("ranges").BeginArray();
    for (const auto &[low, high] : c.ranges) {
      // The value words.none stands for "no value" in a derived field, so it is cut out of the
      // range and shown as null. With none at 5, the range 3-8 becomes [3,4], null, [6,8]. The
      // comparisons before each half also keep none - 1 and none + 1 from wrapping at the ends of
      // the integer range.
      if (!words.derived.empty() && words.none >= low && words.none <= high) {
        if (low < words.none) w.BeginArray().Unsigned(low).Unsigned(words.none - 1).EndArray();
        w.Null();
        if (high > words.none) w.BeginArray().Unsigned(words.none + 1).Unsigned(high).EndArray();
      } else {
        w.BeginArray().Unsigned(low).Unsigned(high).EndArray();
      }
    }
    w.EndArray();
    // A severity has names in every kind: what its offset says.
    if (words.role == ReaderRole::Severity) w.Key("names").Strings(SeverityMeanings(kind, c));
  }
  if (!words.derived.empty()) w.Key("derived").String(words.derived);
  w.EndObject();
}

// Gives the raw packed value together with every pair of high and low fields that PackedReadings
// finds for it on this platform, so a consumer need not undo the shift itself.
void WritePacked(JsonWriter &w, const PackedAnswer &p, const Topology &platform) {
  w.BeginObject();
  w.Key("fields").BeginArray().String(p.high->name).String(p.low->name).EndArray();
  w.Key("shift").Unsigned(p.shift);
  w.Key("value").Unsigned(p.value);
  w.Key("readings").BeginArray();
  for (const PackedReading &r : PackedReadings(p, platform)) {
    w.BeginObject().Key(p.high->name).Unsigned(r.high).Key(p.low->name).Unsigned(r.low).EndObject();
  }
  w.EndArray();
  w.EndObject();
}

// Writes one answer with its form, constraints, open fields and an example report. The record and
// its kind are needed only for the ipmitool notes, which exist for SEL records alone.
void WriteAnswer(JsonWriter &w, const Answer &a, const Topology &platform, const InputRecord &record,
                 RecordKind kind) {
  const ReportKind entry = a.form->entry;
  w.BeginObject();
  w.Key("form").String(a.form->id);
  w.Key("entry").String(elogsim::KindName(entry));
  w.Key("report").String(EntryName(entry));
  w.Key("title").String(a.form->title);
  w.Key("fields").BeginObject();
  for (const FieldAnswer &f : a.fields) WriteField(w.Key(f.field->name), entry, f);
  w.EndObject();
  w.Key("packed").BeginArray();
  for (const PackedAnswer &p : a.packed) WritePacked(w, p, platform);
  w.EndArray();
  w.Key("open").BeginArray();
  for (const ReportField *f : a.open) w.String(f->name);
  w.EndArray();
  w.Key("notes").Strings(a.form->notes);
  if (kind == RecordKind::Sel) w.Key("ipmitool_notes").Strings(IpmitoolNotes(record.bytes, a));
  w.Key("example");
  WriteReportJson(w, a.example);
  w.EndObject();
}

void WritePlatform(JsonWriter &w, const Topology &t) {
  w.BeginObject().Key("sockets").Unsigned(t.sockets).Key("dies").Unsigned(t.dies);
  w.Key("channels").Unsigned(t.channels).Key("dimms").Unsigned(t.dimms).EndObject();
}

}  // namespace

// Adds keys to an object the caller has already begun. A line of 0 marks a record that has no
// line, and its offset is given instead; exactly one of the two keys appears.
void WritePlace(JsonWriter &w, const InputRecord &record) {
  w.Key("record").Unsigned(record.number);
  if (record.line != 0) {
    w.Key("line").Unsigned(record.line);
  } else {
    w.Key("offset").Unsigned(record.offset);
  }
}

namespace {

// "socket 1, die 2 (the location byte 0x12 is (socket << 4 | die) & 0xff;
// read with die below 16)".
std::string PackedFormula(const PackedAnswer &p, const RecordForm &form) {
  // The low field has p.shift bits to itself, so its limit is 1 << shift. For shift 4 and value
  // 0x12 the limit is 16, the high part 0x12 >> 4 = 1 and the low part 0x12 & 15 = 2. This is the
  // single reading with the low field below the limit; PackedReadingText gives the others.
  const unsigned lowLimit = 1u << p.shift;
  return std::string(p.high->label) + " " + std::to_string(p.value >> p.shift) + ", " + std::string(p.low->label) +
         " " + std::to_string(p.value & (lowLimit - 1)) + " (" + ByteName(form.record, p.byte) + " " +
         Hex2(p.value) + " is (" + std::string(p.high->label) + " << " + std::to_string(p.shift) + " | " +
         std::string(p.low->label) + ") & 0xff: read with " + std::string(p.low->label) + " below " +
         std::to_string(lowLimit) + ")";
}

// "bit 4", "bits 4-7", "bits 4 and 6".
std::string BitsText(uint64_t bits) {
  // Collects runs of adjacent set bits: 0xF0 gives the one run "4-7", 0x50 gives "4" and "6".
  // Callers pass a nonzero value, as 0 would leave the word "bits" with nothing after it.
  std::vector<std::string> runs;
  for (unsigned b = 0; b < 64; ++b) {
    if (((bits >> b) & 1) == 0) continue;
    unsigned e = b;
    while (e + 1 < 64 && ((bits >> (e + 1)) & 1) != 0) ++e;
    runs.push_back(e == b ? std::to_string(b) : std::to_string(b) + "-" + std::to_string(e));
    // Continues after the run just stored; without this, bits 4-7 would also be listed as 5-7, 6-7
    // and 7.
    b = e;
  }
  // The singular needs one run and no dash in it, since "4-7" is one run but several bits.
  const bool one = runs.size() == 1 && runs.front().find('-') == std::string::npos;
  return (one ? "bit " : "bits ") + JoinWords(runs, " and ");
}

// Limits the groups shown, one for each low value, not the single readings: one group may name
// several high values.
constexpr size_t ReadingsShown = 8;

// Every reading of a packed byte on the platform: "socket 2 or 18, die 4
// (the socket's bit 4 is not recorded)".
std::string PackedReadingText(const PackedAnswer &p, const Topology &platform) {
  // Groups the readings by low value, which relies on PackedReadings returning equal low values
  // next to each other; otherwise a low value would show up in more than one group. With no
  // readings the loop is skipped, front() is not reached and the text stays empty.
  const std::vector<PackedReading> readings = PackedReadings(p, platform);
  const std::string highLabel(p.high->words.term);
  const std::string lowLabel(p.low->words.term);
  std::vector<std::string> byLow;
  uint64_t highBits = 0;
  uint64_t lowBits = 0;
  for (size_t i = 0; i < readings.size(); ++i) {
    // The XOR with the first reading gathers the bits in which the readings disagree, which are
    // the bits the byte does not settle. Sockets 2 and 18 give 2 ^ 18 = 16, so bit 4. This has to
    // come before the skip below, or the later readings of a group would not be counted.
    highBits |= readings[i].high ^ readings.front().high;
    lowBits |= readings[i].low ^ readings.front().low;
    if (i != 0 && readings[i].low == readings[i - 1].low) continue;
    std::vector<std::string> highs;
    for (size_t j = i; j < readings.size() && readings[j].low == readings[i].low; ++j) {
      highs.push_back(NumberText(readings[j].high, p.high->hex));
    }
    byLow.push_back(highLabel + " " + JoinWords(highs) + ", " + lowLabel + " " + NumberText(readings[i].low, p.low->hex));
  }
  if (byLow.size() > ReadingsShown) {
    // Taken before the resize, which would make the difference 0. Ten groups show eight and "...
    // (2 more)", while the unrecorded bits still cover all the readings.
    const size_t more = byLow.size() - ReadingsShown;
    byLow.resize(ReadingsShown);
    byLow.push_back("... (" + std::to_string(more) + " more)");
  }
  std::string text = Joined(byLow, "; or ");
  std::vector<std::string> lost;
  if (highBits != 0) lost.push_back("the " + highLabel + "'s " + BitsText(highBits));
  if (lowBits != 0) lost.push_back("the " + lowLabel + "'s " + BitsText(lowBits));
  // x & (x - 1) is nonzero when more than one bit is set: 16 & 15 is 0 and gives "is", 0x30 & 0x2F
  // is 0x20 and gives "are". Both a high and a low part lost also take the plural.
  const bool plural = lost.size() > 1 || (highBits & (highBits - 1)) != 0 || (lowBits & (lowBits - 1)) != 0;
  if (!lost.empty()) text += " (" + JoinWords(lost, " and ") + (plural ? " are" : " is") + " not recorded)";
  return text;
}

// Puts a severity's meaning first and its label and raw text in parentheses; a named severity is
// already in words and is returned as it is. Other fields read as term and text, with the mask
// added when it leaves bits open.
std::string FieldText(ReportKind kind, const FieldAnswer &f) {
  if (f.field->words.role == ReaderRole::Severity) {
    if (f.constraint.IsNamed()) return f.text;
    return JoinWords(SeverityMeanings(kind, f.constraint)) + " (" + std::string(f.field->label) + " " + f.text + ")";
  }
  std::string text = std::string(f.field->words.term) + " " + f.text;
  if (!f.constraint.IsNamed() && f.constraint.mask != ~uint64_t{0}) {
    text += " (bits under " + HexText(f.constraint.mask) + ")";
  }
  return text;
}

// Asks about the fields of the kind in this variant rather than those of one answer, so a severity
// the record leaves open still counts.
bool HasSeverity(ReportKind kind, Variant variant) {
  for (const ReportField *f : FieldsOf(kind, variant)) {
    if (f->words.role == ReaderRole::Severity) return true;
  }
  return false;
}

// The answer as the driver names its fields.
void AppendDriverFields(std::string &out, const Answer &a) {
  for (const FieldAnswer &f : a.fields) {
    out.append("           ").append(f.field->label).append(": ").append(f.text);
    if (!f.constraint.IsNamed() && f.constraint.mask != ~uint64_t{0}) {
      out.append(" (bits under ").append(HexText(f.constraint.mask)).append("; the others open)");
    }
    out.append("\n");
  }
  for (const PackedAnswer &p : a.packed) out.append("           ").append(PackedFormula(p, *a.form)).append("\n");
  // Builds one comma-separated line: the first entry adds the heading and the last the line break,
  // so an answer with nothing open adds no line at all.
  for (size_t i = 0; i < a.open.size(); ++i) {
    out.append(i == 0 ? "           open: " : ", ").append(a.open[i]->label);
    if (i + 1 == a.open.size()) out.append("\n");
  }
}

// Numbers come from the caller and start at 1. Each term line is left out when its text is empty,
// and the driver's own field names follow only in verbose mode.
void AppendAnswer(std::string &out, size_t number, const Answer &a, const Topology &platform,
                  const InputRecord &record, RecordKind kind, bool verbose) {
  const ReportKind entry = a.form->entry;
  out.append("    ").append(std::to_string(number)).append(") ").append(a.form->title);
  out.append(", through ").append(EntryName(entry)).append("\n");
  const AnswerTerms terms = ReaderTermsOf(a, platform);
  if (!terms.where.empty()) out.append("       where: ").append(terms.where).append("\n");
  if (!terms.severity.empty()) out.append("       how severe: ").append(terms.severity).append("\n");
  if (!terms.details.empty()) out.append("       details: ").append(terms.details).append("\n");
  if (!terms.open.empty()) out.append("       not recorded: ").append(terms.open).append("\n");
  for (const std::string &note : a.form->notes) out.append("       (").append(note).append(")\n");
  if (kind == RecordKind::Sel) {
    for (const std::string &note : IpmitoolNotes(record.bytes, a)) out.append("       ipmitool: ").append(note).append("\n");
  }
  if (verbose) {
    out.append("       as the driver names the fields:\n");
    AppendDriverFields(out, a);
  }
}

}  // namespace

// Sorts the field texts into one list for each ReaderRole. The array is sized by Detail, so Detail
// must keep the highest value of the enum; a role added after it would index past the end.
AnswerTerms ReaderTermsOf(const Answer &a, const Topology &platform) {
  const ReportKind entry = a.form->entry;
  // By ReaderRole; the unit's fields are the form's title.
  std::vector<std::string> parts[static_cast<size_t>(ReaderRole::Detail) + 1];
  for (const FieldAnswer &f : a.fields) parts[static_cast<size_t>(f.field->words.role)].push_back(FieldText(entry, f));
  // These are references into parts, not copies, so that the packed readings and the open severity
  // added below join the texts the fields have already put there.
  std::vector<std::string> &where = parts[static_cast<size_t>(ReaderRole::Where)];
  std::vector<std::string> &severity = parts[static_cast<size_t>(ReaderRole::Severity)];
  for (const PackedAnswer &p : a.packed) where.push_back(PackedReadingText(p, platform));
  // What the record leaves open of where the error is.
  std::vector<std::string> open;
  for (const ReportField *f : a.open) {
    const FieldWords &words = f->words;
    // An open severity is told in the severity term itself, not in the list of open places. A
    // place in memory is listed as open only for a form about memory, where its absence tells the
    // reader something.
    if (words.role == ReaderRole::Severity) severity.push_back("not recorded");
    if (words.role == ReaderRole::Where && (!words.memoryPlace || a.form->memory)) open.emplace_back(words.term);
  }
  AnswerTerms terms;
  terms.where = Joined(where, ", ");
  // Left empty for a kind that has no severity field, which makes AppendAnswer drop the line.
  if (HasSeverity(entry, a.form->variant)) terms.severity = Joined(severity, "; ");
  terms.details = Joined(parts[static_cast<size_t>(ReaderRole::Detail)], "; ");
  terms.open = Joined(open, ", ");
  return terms;
}

// Follows the same rule as WritePlace, a line of 0 meaning the offset is used, so that text and
// JSON point to the same place; the two should change together.
std::string RecordPlace(const InputRecord &record) {
  std::string place = "record " + std::to_string(record.number);
  if (record.line != 0) return place + " (line " + std::to_string(record.line) + ")";
  return place + " (offset " + std::to_string(record.offset) + ")";
}

// Builds the whole object for one record. Every variant states in "written" whether it has
// answers, and that tells a consumer which keys follow: "answers" when true, "reason" and "tried"
// when false.
std::string JsonRecordLine(const InputRecord &record, RecordKind kind, const std::vector<Verdict> &verdicts) {
  JsonWriter w;
  w.BeginObject();
  WritePlace(w, record);
  w.Key("kind").String(RecordWord(kind));
  w.Key("bytes").String(elogsim::HexBytes(record.bytes, false));
  if (kind == RecordKind::Sel) {
    w.Key("bmc").BeginObject();
    // These parts are reported as they stand in the record, apart from the variants, because they
    // play no part in the verdicts.
    for (const RecordPart *part : PartsUsedAs(kind, PartUse::Bmc)) {
      w.Key(part->key).Unsigned(PartValue(*part, record.bytes));
    }
    w.EndObject();
    w.Key("ipmitool").String(IpmitoolElist(record.bytes));
  }
  w.Key("variants").BeginArray();
  for (const Verdict &v : verdicts) {
    w.BeginObject();
    w.Key("variant").String(elogsim::VariantName(v.variant));
    WritePlatform(w.Key("platform"), v.platform);
    w.Key("written").Bool(!v.answers.empty());
    if (v.answers.empty()) {
      w.Key("reason").String(v.reason);
      w.Key("tried").BeginArray();
      for (const FormTried &t : v.tried) {
        w.BeginObject().Key("form").String(t.form->id).Key("reason").String(t.reason).EndObject();
      }
      w.EndArray();
    } else {
      w.Key("answers").BeginArray();
      for (const Answer &a : v.answers) WriteAnswer(w, a, v.platform, record, kind);
      w.EndArray();
    }
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
  return w.Text();
}

// Carries the same place keys as a decoded record, with "error" in place of the kind, bytes and
// variants.
std::string JsonErrorLine(const InputRecord &record) {
  JsonWriter w;
  w.BeginObject();
  WritePlace(w, record);
  w.Key("error").String(record.error);
  w.EndObject();
  return w.Text();
}

// Writes a heading line, the BMC parts and ipmitool's view for a SEL record, then a section for
// each variant.
std::string TextRecordBlock(const InputRecord &record, RecordKind kind, const std::vector<Verdict> &verdicts,
                            bool verbose) {
  std::string out = RecordPlace(record) + ": " + (kind == RecordKind::Sel ? "SEL " : "descriptor ") +
                    elogsim::HexBytes(record.bytes, true) + "\n";
  if (kind == RecordKind::Sel) {
    std::vector<std::string> bmc;
    for (const RecordPart *part : PartsUsedAs(kind, PartUse::Bmc)) {
      bmc.push_back(std::string(part->name) + " " +
                    HexText(PartValue(*part, record.bytes), static_cast<int>(2 * part->width)));
    }
    out += "  " + JoinWords(bmc, ", ") + ": the BMC's, not judged\n";
    out += "  ipmitool sel elist: " + IpmitoolElist(record.bytes) + "\n";
  }
  for (const Verdict &v : verdicts) {
    out.append("  ").append(elogsim::VariantName(v.variant)).append(": ");
    if (v.answers.empty()) {
      out.append("not written by this driver: ").append(v.reason).append("\n");
      for (const FormTried &t : v.tried) out.append("      ").append(t.form->title).append(": ").append(t.reason).append("\n");
      continue;
    }
    out += "written by this driver, " + std::to_string(v.answers.size()) +
           (v.answers.size() == 1 ? " answer" : " answers") + " on " + TopologyText(v.platform) + "\n";
    for (size_t i = 0; i < v.answers.size(); ++i) AppendAnswer(out, i + 1, v.answers[i], v.platform, record, kind, verbose);
  }
  // The blank line separates this block from the next one.
  out += "\n";
  return out;
}

std::string TextErrorLine(const InputRecord &record) {
  return RecordPlace(record) + ": bad record, not decoded: " + record.error + "\n";
}

}  // namespace elogdecode
