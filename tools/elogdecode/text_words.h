// Small pieces of the decoder's wording: bytes in hex, lists in words.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/elogsim/number_text.h"

namespace elogdecode {

using elogsim::Hex2;
using elogsim::HexText;

// A value by its name, as the command line and the outputs say it.
template <typename Value>
struct Named {
  std::string_view name;
  Value value;
};

// The value's entry in a table of names; NULL when it names none.
template <typename Value, size_t N>
const Named<Value> *Find(const Named<Value> (&names)[N], std::string_view value) {
  for (const Named<Value> &n : names) {
    if (n.name == value) return &n;
  }
  return nullptr;
}

// "a", "a or b", "a, b or c" (last: " or " or " and ").
inline std::string JoinWords(const std::vector<std::string> &parts, const char *last = " or ",
                             const char *separator = ", ") {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i != 0) out += i + 1 == parts.size() ? last : separator;
    out += parts[i];
  }
  return out;
}

// "0x01, 0x02 or 0x03": byte values in hex, joined as JoinWords does.
template <typename Values>
std::string HexWords(const Values &values, const char *last = " or ") {
  std::vector<std::string> parts;
  for (unsigned v : values) parts.push_back(Hex2(v));
  return JoinWords(parts, last);
}

// The parts with the separator between each two: "a; b; c".
inline std::string Joined(const std::vector<std::string> &parts, const char *separator) {
  return JoinWords(parts, separator, separator);
}

}  // namespace elogdecode
