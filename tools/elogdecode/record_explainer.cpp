#include "tools/elogdecode/record_explainer.h"

#include "tools/elogdecode/record_forms.h"
#include "tools/elogdecode/text_words.h"
#include "tools/elogsim/record_decoder.h"

namespace elogdecode {

namespace {

using driver_tables::PartUse;
using driver_tables::RecordPart;

const RecordPart &KeyPart(RecordKind record) {
  for (const RecordPart &part : PartsOf(record)) {
    if (part.use == PartUse::Key) return part;
  }
  return PartsOf(record).front();
}

std::string ValuesText(const std::set<uint8_t> &values) {
  std::vector<std::string> parts;
  for (uint8_t v : values) parts.push_back(Hex2(v));
  return JoinWords(parts, " and ");
}

}  // namespace

std::string RecordExplainer::Start(Variant variant) {
  const std::string started = encoder_.Start(variant);
  if (!started.empty()) return started;
  memos_.clear();
  for (const RecordForm &form : FormsOf(variant)) memos_.emplace_back(form, encoder_);
  return {};
}

std::set<uint8_t> RecordExplainer::WrittenByAny(RecordKind record, size_t length, size_t byte) const {
  std::set<uint8_t> values;
  for (const FormMemo &memo : memos_) {
    if (memo.Form().record != record || memo.Length() != length) continue;
    values.insert(memo.Written(byte).begin(), memo.Written(byte).end());
  }
  return values;
}

// A field that every record of the kind has alike, and the record has not;
// then the key field, which only some values take.
std::string RecordExplainer::FrameReason(RecordKind record, const Bytes &bytes) const {
  std::vector<std::string> reasons;
  for (const RecordPart &part : PartsOf(record)) {
    if (part.use != PartUse::Frame) continue;
    Bytes frame = bytes;
    bool alike = true;
    for (size_t i = part.offset; i < part.offset + part.width && alike; ++i) {
      const std::set<uint8_t> values = WrittenByAny(record, bytes.size(), i);
      alike = values.size() == 1;
      if (alike) frame[i] = *values.begin();
    }
    const uint64_t wanted = PartValue(part, frame);
    const uint64_t got = PartValue(part, bytes);
    if (!alike || got == wanted) continue;
    const int digits = static_cast<int>(2 * part.width);
    reasons.push_back(std::string(part.name) + " " + HexText(got, digits) + ": every " + RecordName(record) +
                      " of this driver has " + HexText(wanted, digits));
  }
  if (!reasons.empty()) return JoinWords(reasons, "; ");
  const RecordPart &key = KeyPart(record);
  const uint8_t value = bytes[key.offset];
  const std::set<uint8_t> keys = WrittenByAny(record, bytes.size(), key.offset);
  if (record == RecordKind::Sel) {
    if (keys.count(value)) return {};
    return std::string(key.name) + " " + Hex2(value) + " (" + elogsim::SelSensorTypeName(value) +
           "): this driver writes " + key.name + "s " + ValuesText(keys) + " only";
  }
  if (keys.empty()) return "this driver writes no " + std::to_string(bytes.size()) + "-byte descriptor";
  if (keys.count(value)) return {};
  return std::string(key.name) + " " + Hex2(value) + " (" + elogsim::SmbiosEventTypeName(value) + "): this driver's " +
         std::to_string(bytes.size()) + "-byte descriptors have " + key.name + "s " + ValuesText(keys) + " only";
}

Verdict RecordExplainer::Explain(RecordKind record, const Bytes &bytes) {
  Verdict verdict;
  verdict.variant = variant();
  verdict.reason = FrameReason(record, bytes);
  if (!verdict.reason.empty()) return verdict;
  const size_t keyByte = KeyPart(record).offset;
  for (FormMemo &memo : memos_) {
    if (memo.Form().record != record || memo.Length() != bytes.size() || !memo.Written(keyByte).count(bytes[keyByte])) {
      continue;
    }
    FormOutcome outcome = SearchForm(memo, bytes);
    if (outcome.answers.empty()) {
      verdict.tried.push_back({&memo.Form(), outcome.reason});
      continue;
    }
    for (Answer &answer : outcome.answers) verdict.answers.push_back(std::move(answer));
  }
  if (verdict.answers.empty()) {
    verdict.reason = std::string("no report gives this ") + RecordName(record) + " in this variant";
  } else {
    verdict.tried.clear();
  }
  return verdict;
}

}  // namespace elogdecode
