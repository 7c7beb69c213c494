/*
 * Turns the outcome of one report, or the reason an input line was refused, into one JSON line or
 * a block of text. The JSON side builds an ordered object, so the keys come out in the order they
 * are assigned, and passes it through one serializer. The text side prints a record's bytes and
 * then the lines its decoder makes of them. Nothing is kept between calls.
 */
#include "tools/elogsim/output_writer.h"

#include <nlohmann/json.hpp>

#include "tools/elogsim/record_decoder.h"

namespace elogsim {

namespace {

using OrderedJson = nlohmann::ordered_json;

// An indent of -1 keeps the object on one line. With the replace handler, invalid UTF-8 in a debug
// line or a reason becomes U+FFFD; the default handler would throw.
std::string Dump(const OrderedJson &value) {
  return value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

// A record that is present but has no bytes gives an empty string, so null means only that there
// is no record.
OrderedJson HexOrNull(const std::optional<std::vector<uint8_t>> &bytes) {
  if (!bytes) return nullptr;
  return HexBytes(*bytes, false);
}

// A debug line as one line of text: its trailing newline dropped, other
// control characters shown as escapes.
std::string Printable(const std::string &text) {
  std::string body = text;
  // Only one newline is dropped: a text ending in two still shows the first as an escape.
  if (!body.empty() && body.back() == '\n') body.pop_back();
  std::string out;
  for (char c : body) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      out += c;
    }
  }
  return out;
}

void AppendRecord(std::string &out, const char *title, const std::optional<std::vector<uint8_t>> &bytes,
                  size_t writes, std::vector<std::string> (*decode)(const std::vector<uint8_t> &)) {
  out += "  ";
  out += title;
  if (!bytes) {
    out += " none\n";
    return;
  }
  out += " " + HexBytes(*bytes, true);
  if (writes > 1) out += "  (first of " + std::to_string(writes) + " records received)";
  out += "\n";
  for (const std::string &line : decode(*bytes)) out += "      " + line + "\n";
}

}  // namespace

std::string JsonReportLine(size_t line, ReportKind kind, const ReportOutcome &outcome, bool trace) {
  OrderedJson o;
  o["line"] = line;
  o["kind"] = std::string(KindName(kind));
  o["smbios"] = HexOrNull(outcome.smbios);
  o["sel"] = HexOrNull(outcome.sel);
  if (trace) o["debug"] = outcome.debug;
  return Dump(o);
}

std::string JsonErrorLine(size_t line, const std::string &reason) {
  OrderedJson o;
  o["line"] = line;
  o["error"] = reason;
  return Dump(o);
}

std::string TextReportBlock(size_t line, ReportKind kind, const ReportOutcome &outcome, bool trace) {
  std::string out = "line " + std::to_string(line) + ": " + std::string(KindName(kind)) + "\n";
  AppendRecord(out, "SMBIOS (logger A, log type 0):", outcome.smbios, outcome.smbiosWrites, DecodeDescriptor);
  AppendRecord(out, "SEL    (logger B, log type 1):", outcome.sel, outcome.selWrites, DecodeSelRecord);
  if (trace) {
    if (outcome.debug.empty()) out += "  debug: none\n";
    for (const std::string &text : outcome.debug) out += "  debug: " + Printable(text) + "\n";
  }
  out += "\n";
  return out;
}

std::string TextErrorBlock(size_t line, const std::string &reason) {
  return "line " + std::to_string(line) + ": bad input, not passed to the driver: " + reason + "\n\n";
}

}  // namespace elogsim
