#include "tools/elogsim/number_text.h"


namespace elogsim {

namespace {
int DigitValue(char c, unsigned base) {
  int d = -1;
  if (c >= '0' && c <= '9') {
    d = c - '0';
  } else if (base == 16 && c >= 'a' && c <= 'f') {
    d = c - 'a' + 10;
  } else if (base == 16 && c >= 'A' && c <= 'F') {
    d = c - 'A' + 10;
  }
  return d;
}
}  // namespace

NumberTextResult ParseNumberText(std::string_view text, unsigned bits, uint64_t &value) {
  unsigned base = 10;
  if (text.size() >= 2 && text[0] == '0' && text[1] == 'x') {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return NumberTextResult::NotANumber;
  const uint64_t max = MaxOfWidth(bits);
  uint64_t v = 0;
  bool tooLarge = false;
  for (char c : text) {
    const int d = DigitValue(c, base);
    if (d < 0) return NumberTextResult::NotANumber;
    // Keep scanning after an overflow so that a stray character still
    // reports the text as not a number.
    if (!tooLarge) {
      const uint64_t digit = static_cast<uint64_t>(d);
      if (v > (max - digit) / base) {
        tooLarge = true;
      } else {
        v = v * base + digit;
      }
    }
  }
  if (tooLarge) return NumberTextResult::TooLarge;
  value = v;
  return NumberTextResult::Ok;
}

// By hand rather than through snprintf: the decoder formats a few of these
// per record.
std::string HexText(uint64_t value, int digits) {
  std::string out = "0x";
  const size_t width = digits > 0 ? static_cast<size_t>(digits) : 1;
  size_t used = 1;
  while (used < 16 && (value >> (4 * used)) != 0) ++used;
  out.append(width > used ? width - used : 0, '0');
  for (size_t i = used; i-- > 0;) out += HexDigits[(value >> (4 * i)) & 0xF];
  return out;
}

}  // namespace elogsim
