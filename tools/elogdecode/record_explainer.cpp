/*
 * Judges a record by tables made beforehand. Start re-encodes the forms of one variant into
 * tables, then gathers from them the byte values seen for each pair of record kind and length.
 * Explain first tests the record against those shared values through FrameReason, and looks into
 * single tables only when that gives no reason. The answers found are then narrowed to platform_,
 * and an empty list is turned into a reason with the forms that were tried. Start has to succeed
 * before Explain can find any answer.
 */
#include "tools/elogdecode/record_explainer.h"

#include "tools/elogdecode/form_definition.h"
#include "tools/elogdecode/text_words.h"
#include "tools/elogsim/record_decoder.h"

namespace elogdecode {

namespace {

// Each record kind needs at least one part used as Key, because front() of an empty list is
// undefined.
const RecordPart &KeyPart(RecordKind record) { return *PartsUsedAs(record, PartUse::Key).front(); }

}  // namespace

std::string RecordExplainer::Start(Variant variant) {
  variant_ = variant;
  platform_ = DefaultTopology(variant);
  // Cleared before the encoder starts, so that a failed Start leaves no tables of the previous
  // variant behind.
  tables_.clear();
  kinds_.clear();
  Reencoder encoder;
  const std::string started = encoder.Start(variant);
  if (!started.empty()) return started;
  for (const RecordForm &form : FormsOf(variant)) tables_.emplace_back(form, encoder);

  for (const FormTable &table : tables_) {
    // The subscript alone creates an empty entry, which the next loop fills. Several forms of the
    // same kind and length share it.
    if (table.Length() != 0) kinds_[{table.Form().record, table.Length()}];
  }
  for (auto &[kindAndLength, kind] : kinds_) {
    const auto [record, length] = kindAndLength;
    kind.keys = WrittenByAny(record, length, KeyPart(record).offset);
    for (const RecordPart *part : PartsUsedAs(record, PartUse::Frame)) {
      // Each byte's values, the last byte highest.
      std::vector<uint64_t> values = {0};
      // Runs from the part's last byte down to its first; the test comes before the decrement, so
      // an offset of 0 ends the loop without wrapping.
      for (size_t i = part->offset + part->width; i-- > part->offset;) {
        std::vector<uint64_t> longer;
        // Pairs every value so far with every value of the next byte. If byte 7 is always 0x20 and
        // byte 8 always 0x00, a part over both ends as 0x0020.
        for (uint64_t high : values) {
          for (uint8_t v : WrittenByAny(record, length, i)) longer.push_back(high << 8 | v);
        }
        values = longer;
      }
      kind.frame.push_back({part, values});
    }
  }
  return {};
}

std::set<uint8_t> RecordExplainer::WrittenByAny(RecordKind record, size_t length, size_t byte) const {
  std::set<uint8_t> values;
  for (const FormTable &table : tables_) {
    if (table.Form().record != record || table.Length() != length) continue;
    values.insert(table.Written(byte).begin(), table.Written(byte).end());
  }
  return values;
}

const std::vector<FrameField> &RecordExplainer::Frame(RecordKind record, size_t length) const {
  // An unknown kind or length gets this shared empty list, since the method returns a reference.
  static const std::vector<FrameField> none;
  const auto found = kinds_.find({record, length});
  return found == kinds_.end() ? none : found->second.frame;
}

// A field that every record of the kind has alike, and the record has not;
// then the key field, which only some values take.
std::string RecordExplainer::FrameReason(RecordKind record, const Bytes &bytes) const {
  std::vector<std::string> reasons;
  for (const FrameField &field : Frame(record, bytes.size())) {
    const uint64_t got = PartValue(*field.part, bytes);
    // Only a field with a single possible value can refute the record here; one with several
    // values is left to the tables.
    if (field.values.size() != 1 || got == field.values.front()) continue;
    const int digits = static_cast<int>(2 * field.part->width);
    reasons.push_back(std::string(field.part->name) + " " + HexText(got, digits) + ": every " + RecordName(record) +
                      " of this driver has " + HexText(field.values.front(), digits));
  }
  if (!reasons.empty()) return JoinWords(reasons, "; ");
  const RecordPart &key = KeyPart(record);
  // The record must reach past the key's offset, as this read does not depend on its length being
  // known.
  const uint8_t value = bytes[key.offset];
  static const std::set<uint8_t> noKeys;
  const auto found = kinds_.find({record, bytes.size()});
  const std::set<uint8_t> &keys = found == kinds_.end() ? noKeys : found->second.keys;
  if (record == RecordKind::Sel) {
    if (keys.count(value)) return {};
    return std::string(key.name) + " " + Hex2(value) + " (" + elogsim::SelSensorTypeName(value) +
           "): this driver writes " + key.name + "s " + HexWords(keys, " and ") + " only";
  }
  // Tested before the value, so that an unknown length is named as the cause and not an empty list
  // of keys.
  if (keys.empty()) return "this driver writes no " + std::to_string(bytes.size()) + "-byte descriptor";
  if (keys.count(value)) return {};
  return std::string(key.name) + " " + Hex2(value) + " (" + elogsim::SmbiosEventTypeName(value) + "): this driver's " +
         std::to_string(bytes.size()) + "-byte descriptors have " + key.name + "s " + HexWords(keys, " and ") + " only";
}

Verdict RecordExplainer::Explain(RecordKind record, const Bytes &bytes) const {
  Verdict verdict;
  verdict.variant = variant_;
  verdict.platform = platform_;
  verdict.reason = FrameReason(record, bytes);
  if (!verdict.reason.empty()) return verdict;
  const size_t keyByte = KeyPart(record).offset;
  std::vector<const FormTable *> tried;
  for (const FormTable &table : tables_) {
    // A table whose key byte never takes this value is skipped without entering the tried list,
    // which keeps that list to forms that came close.
    if (table.Form().record != record || table.Length() != bytes.size() || !table.Written(keyByte).count(bytes[keyByte])) {
      continue;
    }
    std::vector<Answer> answers = table.Answers(bytes);
    if (answers.empty()) tried.push_back(&table);
    for (Answer &answer : answers) verdict.answers.push_back(std::move(answer));
  }
  std::vector<DroppedAnswer> dropped;
  FitToPlatform(verdict.answers, platform_, dropped);
  // Why each form gives no answer is said only when none does.
  if (verdict.answers.empty() && !dropped.empty()) {
    verdict.reason = std::string("no report of this platform (") + TopologyText(platform_) + ") gives this " +
                     RecordName(record);
    // Here some report does give these bytes, but the platform ruled it out, so the reasons come
    // from the dropped answers and not from the tables.
    for (const DroppedAnswer &d : dropped) verdict.tried.push_back({d.form, d.reason});
  } else if (verdict.answers.empty()) {
    verdict.reason = std::string("no report gives this ") + RecordName(record) + " in this variant";
    for (const FormTable *table : tried) verdict.tried.push_back({&table->Form(), table->WhyNot(bytes)});
  }
  return verdict;
}

}  // namespace elogdecode
