#include "tools/elogdecode/decoded_output.h"

#include <cstdio>
#include <ctime>
#include <optional>

#include "tools/elogdecode/text_words.h"
#include "tools/elogsim/options.h"

namespace elogdecode {

namespace {

// Below it a SEL timestamp counts seconds since the BMC started, not since
// 1970 (as ipmitool prints such a record: "Pre-Init").
constexpr uint32_t FirstRealTime = 0x20000000;
// Record types from 0xE0 hold OEM bytes where others hold the timestamp.
constexpr uint8_t FirstUntimedType = 0xE0;

// Fixed widths of the leading columns, so that the rest starts in one
// column: ID, time, variants.
constexpr int IdWidth = 6;
constexpr int TimeWidth = 19;
constexpr int VariantsWidth = 13;

std::string Padded(std::string text, int width) {
  if (text.size() < static_cast<size_t>(width)) text.resize(static_cast<size_t>(width), ' ');
  return text;
}

// The BMC's fields of a SEL record and the first answer in a reader's terms.
struct ListingEntry {
  unsigned recordId = 0;
  std::optional<uint32_t> timestamp;  // none in an OEM record without one (record type 0xE0-0xFF)
  std::string time;                   // "2027-01-01 03:10:05" (UTC), "pre-init", or "no timestamp"
  std::vector<std::string> variants;  // those that explain the record; none: not the driver's
  std::string unit;
  std::string where;
  std::string severity;
  size_t answers = 0;                 // over every variant
};

// A timestamp as the listing shows it.
std::string ListingTime(std::optional<uint32_t> timestamp) {
  if (!timestamp) return "no timestamp";
  if (*timestamp < FirstRealTime) return "pre-init";
  const std::time_t seconds = static_cast<std::time_t>(*timestamp);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
  return text;
}

ListingEntry ListingOf(const InputRecord &record, const std::vector<Verdict> &verdicts) {
  ListingEntry e;
  const std::vector<uint8_t> &b = record.bytes;
  e.recordId = SelRecordId(b);
  if (b.size() >= 7 && b[2] < FirstUntimedType) {
    e.timestamp = static_cast<uint32_t>(b[3] | (b[4] << 8) | (b[5] << 16) | (static_cast<uint32_t>(b[6]) << 24));
  }
  e.time = ListingTime(e.timestamp);
  const Answer *first = nullptr;
  const Verdict *firstVerdict = nullptr;
  for (const Verdict &v : verdicts) {
    if (v.answers.empty()) continue;
    e.variants.emplace_back(elogsim::VariantName(v.variant));
    e.answers += v.answers.size();
    if (first == nullptr) {
      first = &v.answers.front();
      firstVerdict = &v;
    }
  }
  if (first != nullptr) {
    const AnswerTerms terms = ReaderTermsOf(*first, firstVerdict->platform);
    e.unit = first->form->title;
    e.where = terms.where;
    e.severity = terms.severity;
  }
  return e;
}

std::string ListingTextLine(const ListingEntry &e) {
  char id[8];
  std::snprintf(id, sizeof id, "0x%04X", e.recordId);
  std::string line = Padded(id, IdWidth) + "  " + Padded(e.time, TimeWidth) + "  ";
  if (e.variants.empty()) return line + Padded("-", VariantsWidth) + "  not the driver's\n";
  line += Padded(Joined(e.variants, ","), VariantsWidth) + "  " + e.unit;
  if (!e.where.empty()) line += "; " + e.where;
  if (!e.severity.empty()) line += "; " + e.severity;
  if (e.answers > 1) line += " (" + std::to_string(e.answers) + " answers)";
  return line + "\n";
}

std::string ListingJsonLine(const InputRecord &record, const ListingEntry &e) {
  JsonWriter w;
  w.BeginObject();
  WritePlace(w, record);
  w.Key("record_id").Unsigned(e.recordId);
  w.Key("timestamp").UnsignedOrNull(e.timestamp);
  w.Key("time").String(e.time);
  w.Key("driver").Bool(!e.variants.empty());
  w.Key("variants").Strings(e.variants);
  if (!e.variants.empty()) {
    w.Key("unit").String(e.unit);
    w.Key("where").String(e.where);
    w.Key("severity").String(e.severity);
    w.Key("answers").Unsigned(e.answers);
  }
  w.EndObject();
  return w.Text();
}

}  // namespace

unsigned SelRecordId(const std::vector<uint8_t> &bytes) {
  return bytes.size() < 2 ? 0 : static_cast<unsigned>(bytes[0] | (bytes[1] << 8));
}

std::string ListingHead() {
  return Padded("ID", IdWidth) + "  " + Padded("TIME (UTC)", TimeWidth) + "  " + Padded("VARIANTS", VariantsWidth) +
         "  UNIT; WHERE; HOW SEVERE\n";
}

std::string ListingLine(const InputRecord &record, const std::vector<Verdict> &verdicts, bool json) {
  const ListingEntry entry = ListingOf(record, verdicts);
  return json ? ListingJsonLine(record, entry) + "\n" : ListingTextLine(entry);
}

}  // namespace elogdecode
