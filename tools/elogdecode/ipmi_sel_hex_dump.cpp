/*
 * Walks one text line from left to right against a fixed table of labels and byte counts,
 * collecting the bracketed hex pairs in the table's order. One position runs through the whole
 * parse; blanks are skipped around labels and after a field, but not between the bytes of one
 * field. The first mismatch ends the parse with a message naming its column, and an empty message
 * means success.
 */
#include "tools/elogdecode/ipmi_sel_hex_dump.h"

#include <cstddef>
#include <string_view>

namespace elogdecode {

namespace {

// The fields in the order ipmi-sel prints them, with their byte counts.
struct DumpField {
  std::string_view label;
  size_t bytes;
};

// The counts add up to 16, the size the message about trailing text states.
constexpr DumpField DumpFields[] = {
    {"RID:", 2}, {"RT:", 1}, {"TS:", 4},  {"GID:", 2}, {"ER:", 1},  {"ST:", 1},
    {"SN:", 1},  {"EDIR:", 1}, {"ED1:", 1}, {"ED2:", 1}, {"ED3:", 1},
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

size_t SkipBlanks(const std::string &line, size_t at) {
  while (at < line.size() && Blank(line[at])) ++at;
  return at;
}

std::string Column(size_t at) { return " in column " + std::to_string(at + 1); }

}  // namespace

bool IsHexDumpLine(const std::string &line) {
  // compare stops at the line's end, so an empty or short line is simply unequal.
  return line.compare(SkipBlanks(line, 0), 4, "RID:") == 0;
}

// On an error bytes keeps what was read before it, so look at the returned message first.
std::string ParseHexDumpLine(const std::string &line, std::vector<uint8_t> &bytes) {
  bytes.clear();
  size_t at = SkipBlanks(line, 0);
  for (const DumpField &field : DumpFields) {
    if (line.compare(at, field.label.size(), field.label) != 0) {
      return "an ipmi-sel --hex-dump line without its field " + std::string(field.label) + Column(at);
    }
    at = SkipBlanks(line, at + field.label.size());
    for (size_t i = 0; i < field.bytes; ++i) {
      // The length test comes first, so a cut-off "[3" is reported and not read past the end.
      const bool whole = at + 3 < line.size() && line[at] == '[' && line[at + 3] == ']';
      const int high = whole ? HexValue(line[at + 1]) : -1;
      const int low = whole ? HexValue(line[at + 2]) : -1;
      if (high < 0 || low < 0) {
        return "field " + std::string(field.label) + " of an ipmi-sel --hex-dump line holds " +
               std::to_string(field.bytes) + (field.bytes == 1 ? " byte" : " bytes") + " as [XX]" + Column(at);
      }
      // [3C] gives 3 * 16 + 12 = 60.
      bytes.push_back(static_cast<uint8_t>(high * 16 + low));
      at += 4;
    }
    at = SkipBlanks(line, at);
  }
  if (at != line.size()) return "more than the 16 bytes of an ipmi-sel --hex-dump line" + Column(at);
  return {};
}

}  // namespace elogdecode
