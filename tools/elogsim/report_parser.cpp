/*
 * Turns one input line into a Report or a reason for refusing it. The line is parsed as JSON, its
 * kind is looked up first, and then each key goes to a reader that checks name, type and range.
 * Plain numeric fields are driven by a table, so adding one means adding a row. The readers return
 * an empty string for success and a message otherwise, and the first message ends the parse,
 * leaving the report partly filled. A caller must therefore look at the error before using the
 * report.
 */
#include "tools/elogsim/report_parser.h"

#include <nlohmann/json.hpp>

#include "tools/elogsim/json_line.h"
#include "tools/elogsim/number_text.h"

namespace elogsim {

namespace {

using Json = nlohmann::json;

// The value's JSON type with its article, for messages: "an array", "a
// string", "null".
std::string ATypeName(const Json &value) {
  const std::string name = value.type_name();
  if (value.is_null()) return name;
  const bool vowel = name.find_first_of("aeiou") == 0;
  return (vowel ? "an " : "a ") + name;
}

struct KindRow {
  std::string_view name;
  ReportKind kind;
};

constexpr KindRow KindTable[] = {
    {"mca", ReportKind::Mca},         {"pcie", ReportKind::Pcie},   {"memtest", ReportKind::MemTest},
    {"oem40", ReportKind::Oem40},     {"oem50", ReportKind::Oem50}, {"oem60", ReportKind::Oem60},
};

// A plain numeric field of a report: where it goes and how wide it is.
struct NumericField {
  ReportKind kind;
  std::string_view name;
  // Must match the type the store function casts to, since the range check against this width is
  // what keeps the cast from cutting bits off.
  unsigned bits;
  void (*store)(Report &report, uint64_t value);
};

// A name may occur under several kinds with different widths: "socket" has 8 bits for mca and 16
// for memtest. Lookups therefore compare kind and name together. The lambdas capture nothing,
// which lets them convert to plain function pointers in a constexpr table.
constexpr NumericField NumericFields[] = {
    {ReportKind::Mca, "socket", 8, [](Report &r, uint64_t v) { r.mca.socket = static_cast<uint8_t>(v); }},
    {ReportKind::Mca, "die", 8, [](Report &r, uint64_t v) { r.mca.die = static_cast<uint8_t>(v); }},
    {ReportKind::Mca, "bank_count", 8, [](Report &r, uint64_t v) { r.mca.bankCount = static_cast<uint8_t>(v); }},
    {ReportKind::Mca, "bank_index", 8, [](Report &r, uint64_t v) { r.mca.bankIndex = static_cast<uint8_t>(v); }},
    {ReportKind::Pcie, "severity", 32, [](Report &r, uint64_t v) { r.pcie.severity = static_cast<uint32_t>(v); }},
    {ReportKind::Pcie, "bus", 8, [](Report &r, uint64_t v) { r.pcie.bus = static_cast<uint8_t>(v); }},
    {ReportKind::Pcie, "device", 8, [](Report &r, uint64_t v) { r.pcie.device = static_cast<uint8_t>(v); }},
    {ReportKind::Pcie, "function", 8, [](Report &r, uint64_t v) { r.pcie.function = static_cast<uint8_t>(v); }},
    {ReportKind::MemTest, "socket", 16, [](Report &r, uint64_t v) { r.memTest.socket = static_cast<uint16_t>(v); }},
    {ReportKind::MemTest, "channel", 16,
     [](Report &r, uint64_t v) { r.memTest.channel = static_cast<uint16_t>(v); }},
    {ReportKind::MemTest, "dimm", 16, [](Report &r, uint64_t v) { r.memTest.dimm = static_cast<uint16_t>(v); }},
    {ReportKind::Oem50, "error_word", 32,
     [](Report &r, uint64_t v) { r.oem50.errorWord = static_cast<uint32_t>(v); }},
    {ReportKind::Oem60, "severity", 32, [](Report &r, uint64_t v) { r.oem60.severity = static_cast<uint32_t>(v); }},
    {ReportKind::Oem60, "flags", 32, [](Report &r, uint64_t v) { r.oem60.flags = static_cast<uint32_t>(v); }},
    {ReportKind::Oem60, "error_id", 8, [](Report &r, uint64_t v) { r.oem60.errorId = static_cast<uint8_t>(v); }},
};

struct BankField {
  std::string_view name;
  uint64_t McaBank::*member;
};

constexpr BankField BankFields[] = {
    {"number", &McaBank::number}, {"status", &McaBank::status}, {"addr", &McaBank::addr},
    {"ipid", &McaBank::ipid},     {"synd", &McaBank::synd},
};

struct LocationField {
  std::string_view name;
  uint8_t McaReport::*member;
};

constexpr LocationField LocationFields[] = {
    {"socket", &McaReport::locationSocket},
    {"channel", &McaReport::locationChannel},
};

// The banks each layout holds: the default record has exactly 23 entries;
// the f17m3 record holds BankCount entries, a byte, which is the number of
// banks given unless bank_count says otherwise.
constexpr size_t MaxBanksDefault = 23;
constexpr size_t MaxBanksF17M3 = 255;

// Reads a numeric value of the given width; returns the reason when it is not one.
std::string ReadNumber(const Json &value, unsigned bits, std::string_view where, uint64_t &out) {
  const std::string prefix = "field " + std::string(where) + ": ";
  // nlohmann::json stores a parsed non-negative integer as unsigned, so the signed branch below is
  // chiefly for negative values.
  if (value.is_number_unsigned()) {
    out = value.get<uint64_t>();
  } else if (value.is_number_integer()) {
    const int64_t v = value.get<int64_t>();
    if (v < 0) return prefix + "negative value " + std::to_string(v);
    out = static_cast<uint64_t>(v);
  } else if (value.is_string()) {
    const std::string &text = value.get_ref<const std::string &>();
    // Parsed at 64 bits, not at the field's width, so that the width check at the end is shared
    // with JSON numbers. For an 8-bit field "0x100" parses and is then refused as 256, while text
    // too large for 64 bits is refused here.
    switch (ParseNumberText(text, 64, out)) {
      case NumberTextResult::Ok:
        break;
      case NumberTextResult::NotANumber:
        return prefix + QuotedExcerpt(text) + " is not a decimal or 0x-hex number";
      case NumberTextResult::TooLarge:
        return prefix + QuotedExcerpt(text) + " does not fit in " + std::to_string(bits) + " bits";
    }
  } else if (value.is_number_float()) {
    return prefix + "not an integer (a fraction, an exponent or more than 64 bits)";
  } else {
    return prefix + ATypeName(value) + " is not a number";
  }
  // out already holds the oversized value when this fails, so success is told by the returned text
  // and not by out.
  if (out > MaxOfWidth(bits)) {
    return prefix + std::to_string(out) + " does not fit in " + std::to_string(bits) + " bits";
  }
  return {};
}

std::string ReadBanks(const Json &value, Variant variant, McaReport &mca) {
  if (!value.is_array()) return "field \"banks\": " + ATypeName(value) + " is not an array";
  const size_t limit = variant == Variant::F17M3 ? MaxBanksF17M3 : MaxBanksDefault;
  if (value.size() > limit) {
    return "field \"banks\": " + std::to_string(value.size()) + " banks, more than the " +
           (variant == Variant::F17M3 ? "f17m3" : "default") + " layout holds (" + std::to_string(limit) + ")";
  }
  for (size_t i = 0; i < value.size(); ++i) {
    const Json &bankJson = value[i];
    const std::string where = "\"banks\"[" + std::to_string(i) + "]";
    if (!bankJson.is_object()) return "field " + where + ": " + ATypeName(bankJson) + " is not an object";
    McaBank bank;
    for (const auto &[key, fieldValue] : bankJson.items()) {
      const BankField *field = nullptr;
      for (const BankField &row : BankFields) {
        if (row.name == key) field = &row;
      }
      if (field == nullptr) return "unknown field " + QuotedExcerpt(key) + " in " + where;
      // Every McaBank member is 64 bits wide, so the value goes straight into it without a
      // temporary or a cast. Fields the object omits keep their zero.
      const std::string error = ReadNumber(fieldValue, 64, where + "." + key, bank.*(field->member));
      if (!error.empty()) return error;
    }
    // Input order is kept and becomes the slot order in the encoded record; the bank's number
    // field plays no part in it.
    mca.banks.push_back(bank);
  }
  return {};
}

std::string ReadLocation(const Json &value, McaReport &mca) {
  if (value.is_null()) {
    // Differs from leaving the field out: an absent location is still passed, with socket and
    // channel 0, while null makes the entry get a NULL pointer.
    mca.locationNull = true;
    return {};
  }
  if (!value.is_object()) {
    return "field \"location\": " + ATypeName(value) + " is not an object or null";
  }
  for (const auto &[key, fieldValue] : value.items()) {
    const LocationField *field = nullptr;
    for (const LocationField &row : LocationFields) {
      if (row.name == key) field = &row;
    }
    if (field == nullptr) return "unknown field " + QuotedExcerpt(key) + " in \"location\"";
    // The members are one byte wide, so the value is read into a 64-bit temporary and narrowed
    // only once ReadNumber has accepted it as 8 bits.
    uint64_t v = 0;
    const std::string error = ReadNumber(fieldValue, 8, "\"location\"." + key, v);
    if (!error.empty()) return error;
    mca.*(field->member) = static_cast<uint8_t>(v);
  }
  return {};
}

std::string ReadField(const std::string &key, const Json &value, Variant variant, Report &report) {
  // ParseReportLine has already resolved the kind, so the key is passed over here instead of being
  // called unknown.
  if (key == "kind") return {};
  if (key == "null") {
    if (!value.is_boolean()) return "field \"null\": takes only true or false";
    report.nullRecord = value.get<bool>();
    return {};
  }
  // These three need more than a numeric row: a list, an object, and a number that may also be
  // null. For other kinds the names fall through to the table, where "dimm" is a plain 16-bit
  // field of memtest and "banks" is unknown.
  if (report.kind == ReportKind::Mca) {
    if (key == "banks") return ReadBanks(value, variant, report.mca);
    if (key == "location") return ReadLocation(value, report.mca);
    if (key == "dimm") {
      if (value.is_null()) {
        report.mca.dimmNull = true;
        return {};
      }
      uint64_t v = 0;
      const std::string error = ReadNumber(value, 8, "\"dimm\"", v);
      report.mca.dimm = static_cast<uint8_t>(v);
      return error;
    }
  }
  for (const NumericField &row : NumericFields) {
    if (row.kind == report.kind && row.name == key) {
      uint64_t v = 0;
      const std::string error = ReadNumber(value, row.bits, QuotedExcerpt(key), v);
      if (error.empty()) row.store(report, v);
      return error;
    }
  }
  return "unknown field " + QuotedExcerpt(key) + " for kind \"" + std::string(KindName(report.kind)) + "\"";
}

}  // namespace

std::string_view KindName(ReportKind kind) {
  for (const KindRow &row : KindTable) {
    if (row.kind == kind) return row.name;
  }
  return "?";
}

bool IsSkippedLine(std::string_view line) {
  for (char c : line) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    // The first character that is not white space decides: an indented "# note" is skipped, a line
    // starting with "{" is not. A line with nothing but white space leaves the loop and is skipped
    // too.
    return c == '#';
  }
  return true;
}

ParsedReport ParseReportLine(std::string_view line, Variant variant) {
  ParsedReport result;
  JsonLine parsed = ParseJsonLine(line);
  if (!parsed.error.empty()) {
    result.error = parsed.error;
    return result;
  }
  const Json &object = parsed.value;
  if (!object.is_object()) {
    result.error = "not a JSON object (" + ATypeName(object) + ")";
    return result;
  }
  // The kind is found before the loop because ReadField needs it to interpret the other keys,
  // wherever "kind" stands in the line.
  const auto kindIt = object.find("kind");
  if (kindIt == object.end()) {
    result.error = "no \"kind\"";
    return result;
  }
  if (!kindIt->is_string()) {
    result.error = "field \"kind\": " + ATypeName(*kindIt) + " is not a kind name";
    return result;
  }
  const std::string &kindName = kindIt->get_ref<const std::string &>();
  const KindRow *kind = nullptr;
  for (const KindRow &row : KindTable) {
    if (row.name == kindName) kind = &row;
  }
  if (kind == nullptr) {
    result.error = "unknown kind " + QuotedExcerpt(kindName);
    return result;
  }
  result.report.kind = kind->kind;
  for (const auto &[key, value] : object.items()) {
    result.error = ReadField(key, value, variant, result.report);
    if (!result.error.empty()) return result;
  }
  const McaReport &mca = result.report.mca;
  // Compared after the loop because the check needs both fields, in whatever order they were read.
  // A bank_count of 1 with two banks is refused; 4 with two banks passes, and the encoder fills
  // the rest with zero entries. Without bank_count the check is skipped, as the encoder then
  // counts the banks itself.
  if (result.report.kind == ReportKind::Mca && variant == Variant::F17M3 && mca.bankCount &&
      mca.banks.size() > *mca.bankCount) {
    result.error = "field \"banks\": " + std::to_string(mca.banks.size()) +
                   " banks, more than the f17m3 record of bank_count " + std::to_string(*mca.bankCount) + " holds";
  }
  return result;
}

}  // namespace elogsim
