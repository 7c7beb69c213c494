// Unsigned numbers written as text: decimal digits, or 0x followed by hex
// digits. Read for the numeric fields of a report given as strings (64-bit
// register values do not survive JSON doubles) and for --ecc-nodes; written
// in hex wherever the tools show a byte, a field or a register.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace elogsim {

enum class NumberTextResult {
  Ok,
  NotANumber,  // empty, a sign, a fraction, a stray character, 0x without digits
  TooLarge,    // the value does not fit in the requested width
};

// Parses text into value; the value must fit in `bits` bits (8 to 64).
NumberTextResult ParseNumberText(std::string_view text, unsigned bits, uint64_t &value);

inline constexpr char HexDigits[] = "0123456789abcdef";

// "0x" and lowercase hex digits, at least `digits` of them: HexText(0x21, 4)
// is "0x0021".
std::string HexText(uint64_t value, int digits = 1);
// A byte: "0x0c".
inline std::string Hex2(unsigned value) { return HexText(value & 0xFF, 2); }

// The largest value of a field of the given width.
constexpr uint64_t MaxOfWidth(unsigned bits) { return bits >= 64 ? UINT64_MAX : (uint64_t{1} << bits) - 1; }

}  // namespace elogsim
