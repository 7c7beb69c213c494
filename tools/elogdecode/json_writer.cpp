/*
 * Appends JSON text straight to one string, with commas and colons placed by a little state
 * instead of a value tree. Each open object or array has a flag on a stack saying whether it
 * already has a member, and afterKey_ marks that the next value belongs to a key just written.
 * Every value passes through BeforeValue before its text is appended. Nesting is not checked: the
 * caller must pair each Begin with its End and write keys only inside an open object.
 */
#include "tools/elogdecode/json_writer.h"

#include <nlohmann/json.hpp>

namespace elogdecode {

namespace {

constexpr char HexDigits[] = "0123456789abcdef";

bool Plain(unsigned char u) { return u >= 0x20 && u < 0x80 && u != '"' && u != '\\'; }

// As nlohmann's dump escapes a string that is all ASCII; any other byte
// (valid UTF-8 or not) is left to nlohmann itself, so that its checks and
// replacement of bad sequences stay exactly its own. Runs of plain
// characters are appended whole.
void AppendEscaped(std::string &out, std::string_view text) {
  const size_t start = out.size();
  out += '"';
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char u = static_cast<unsigned char>(text[i]);
    if (Plain(u)) continue;
    if (u >= 0x80) {
      // Drops the opening quote and all that was escaped so far, since dump writes the whole
      // string again with its own quotes.
      out.resize(start);
      out += nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      return;
    }
    out.append(text.data() + run, i - run);
    run = i + 1;
    switch (u) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out += HexDigits[u >> 4];
        out += HexDigits[u & 0xF];
    }
  }
  out.append(text.data() + run, text.size() - run);
  out += '"';
}

}  // namespace

// For [1,2] the first value finds the flag false and sets it, the second finds it true and writes
// the comma. After a key nothing is added, because Key has already written the comma. At the top
// level the stack is empty and no comma is due.
void JsonWriter::BeforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (!hasMember_.empty()) {
    if (hasMember_.back()) out_ += ',';
    hasMember_.back() = true;
  }
}

JsonWriter &JsonWriter::Open(char bracket) {
  BeforeValue();
  out_ += bracket;
  // Pushed after BeforeValue, which must see the parent's flag and not the new one.
  hasMember_.push_back(false);
  return *this;
}

JsonWriter &JsonWriter::Close(char bracket) {
  out_ += bracket;
  hasMember_.pop_back();
  return *this;
}

JsonWriter &JsonWriter::Key(std::string_view key) {
  if (hasMember_.back()) out_ += ',';
  hasMember_.back() = true;
  AppendEscaped(out_, key);
  out_ += ':';
  afterKey_ = true;
  return *this;
}

JsonWriter &JsonWriter::String(std::string_view text) {
  BeforeValue();
  AppendEscaped(out_, text);
  return *this;
}

JsonWriter &JsonWriter::Unsigned(uint64_t value) {
  BeforeValue();
  // The largest uint64_t, 18446744073709551615, has 20 digits. They are filled in from the end,
  // and the do-while gives 0 its one digit.
  char digits[20];
  size_t n = sizeof digits;
  do {
    digits[--n] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  out_.append(digits + n, sizeof digits - n);
  return *this;
}

JsonWriter &JsonWriter::Bool(bool value) {
  BeforeValue();
  out_ += value ? "true" : "false";
  return *this;
}

JsonWriter &JsonWriter::Null() {
  BeforeValue();
  out_ += "null";
  return *this;
}

// Tests for presence and not for zero, so a stored 0 is written as 0.
JsonWriter &JsonWriter::UnsignedOrNull(std::optional<uint64_t> value) { return value ? Unsigned(*value) : Null(); }

JsonWriter &JsonWriter::StringOrNull(std::string_view text) { return text.empty() ? Null() : String(text); }

JsonWriter &JsonWriter::Strings(const std::vector<std::string> &texts) {
  BeginArray();
  for (const std::string &text : texts) String(text);
  return EndArray();
}

}  // namespace elogdecode
