#include "tools/elogdecode/record_explainer.h"

#include <cstdio>

#include "tools/elogdecode/record_forms.h"
#include "tools/elogdecode/text_words.h"
#include "tools/elogsim/record_decoder.h"

namespace elogdecode {

namespace {

constexpr size_t SelSensorType = 10;
constexpr size_t DescriptorEventType = 0;
// The SEL bytes every form writes alike (the frame), besides the sensor type.
constexpr size_t SelFrameBytes[] = {2, 7, 8, 9, 11, 12};
constexpr size_t SelGeneratorLow = 7;
constexpr size_t SelGeneratorHigh = 8;

std::string Hex4(unsigned value) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%04x", value & 0xFFFF);
  return buf;
}

std::string ValuesText(const std::set<uint8_t> &values) {
  std::vector<std::string> parts;
  for (uint8_t v : values) parts.push_back(Hex2(v));
  return JoinWords(parts, " and ");
}

const char *RecordName(RecordKind record) { return record == RecordKind::Sel ? "SEL record" : "descriptor"; }

}  // namespace

std::string RecordExplainer::Start(Variant variant) {
  const std::string started = encoder_.Start(variant);
  if (!started.empty()) return started;
  memos_.clear();
  profiles_.clear();
  for (const RecordForm &form : FormsOf(variant)) {
    memos_.emplace_back(form, encoder_);
    FormProfile profile{&form, {}};
    for (size_t s = 0; s < memos_.back().States().size(); ++s) {
      const std::optional<Bytes> &encoded = memos_.back().Encoded(s);
      if (!encoded) continue;
      if (profile.bytes.size() < encoded->size()) profile.bytes.resize(encoded->size());
      for (size_t i = 0; i < encoded->size(); ++i) profile.bytes[i].insert((*encoded)[i]);
    }
    profiles_.push_back(profile);
  }
  return {};
}

// A byte that every record of the kind has alike, and the record has not.
std::string RecordExplainer::FrameReason(RecordKind record, const Bytes &bytes) const {
  const auto shared = [&](size_t index) {
    std::set<uint8_t> values;
    for (const FormProfile &p : profiles_) {
      if (p.form->record != record || p.bytes.size() != bytes.size()) continue;
      values.insert(p.bytes[index].begin(), p.bytes[index].end());
    }
    return values;
  };
  std::string reason;
  const auto add = [&](const std::string &part) { reason += (reason.empty() ? "" : "; ") + part; };
  if (record == RecordKind::Sel) {
    for (size_t index : SelFrameBytes) {
      const std::set<uint8_t> values = shared(index);
      if (values.size() != 1 || values.count(bytes[index])) continue;
      if (index == SelGeneratorHigh && !reason.empty() && reason.find("generator") != std::string::npos) continue;
      if (index == SelGeneratorLow || index == SelGeneratorHigh) {
        // The generator ID is one 16-bit field.
        const unsigned wanted = *shared(SelGeneratorLow).begin() | (*shared(SelGeneratorHigh).begin() << 8);
        const unsigned got = bytes[SelGeneratorLow] | (bytes[SelGeneratorHigh] << 8);
        add("generator ID " + Hex4(got) + ": every SEL record of this driver has " + Hex4(wanted) +
            " (system software ID " + Hex2(wanted >> 1) + ")");
        continue;
      }
      add(ByteName(record, index) + " " + Hex2(bytes[index]) + ": every SEL record of this driver has " +
          Hex2(*values.begin()));
    }
    if (!reason.empty()) return reason;
    const std::set<uint8_t> sensors = shared(SelSensorType);
    if (!sensors.count(bytes[SelSensorType])) {
      return "sensor type " + Hex2(bytes[SelSensorType]) + " (" + elogsim::SelSensorTypeName(bytes[SelSensorType]) +
             "): this driver writes sensor types " + ValuesText(sensors) + " only";
    }
    return {};
  }
  const std::set<uint8_t> types = shared(DescriptorEventType);
  if (types.empty()) return "this driver writes no " + std::to_string(bytes.size()) + "-byte descriptor";
  if (!types.count(bytes[DescriptorEventType])) {
    return "event type " + Hex2(bytes[DescriptorEventType]) + " (" +
           elogsim::SmbiosEventTypeName(bytes[DescriptorEventType]) + "): this driver's " +
           std::to_string(bytes.size()) + "-byte descriptors have event types " + ValuesText(types) + " only";
  }
  return {};
}

Verdict RecordExplainer::Explain(RecordKind record, const Bytes &bytes) {
  Verdict verdict;
  verdict.variant = variant();
  verdict.reason = FrameReason(record, bytes);
  if (!verdict.reason.empty()) return verdict;
  const size_t keyByte = record == RecordKind::Sel ? SelSensorType : DescriptorEventType;
  for (size_t f = 0; f < profiles_.size(); ++f) {
    const FormProfile &p = profiles_[f];
    if (p.form->record != record || p.bytes.size() != bytes.size() || !p.bytes[keyByte].count(bytes[keyByte])) {
      continue;
    }
    FormOutcome outcome = SearchForm(memos_[f], bytes);
    if (outcome.answers.empty()) {
      verdict.tried.push_back({p.form, outcome.reason});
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
