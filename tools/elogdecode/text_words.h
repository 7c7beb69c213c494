// Small pieces of the decoder's wording: bytes in hex, lists in words.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace elogdecode {

inline std::string Hex2(unsigned value) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02x", value & 0xFF);
  return buf;
}

// "a", "a or b", "a, b or c" (last: " or " or " and ").
inline std::string JoinWords(const std::vector<std::string> &parts, const char *last = " or ") {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i != 0) out += i + 1 == parts.size() ? last : ", ";
    out += parts[i];
  }
  return out;
}

}  // namespace elogdecode
