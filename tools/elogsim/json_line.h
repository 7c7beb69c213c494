// One line of JSON text read into a value, or the reason it is not one, with
// the byte column (counted from 1) of what is wrong: a syntax error, a number
// beyond the range of a double, a NUL byte, nesting deeper than MaxJsonDepth.
// A key given twice in one object makes the line ambiguous and is refused
// too, naming the key. No message quotes more than a short excerpt of the line.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace elogsim {

struct JsonLine {
  nlohmann::json value;
  std::string error;  // empty when value holds the line's JSON text
};

JsonLine ParseJsonLine(std::string_view line);

// The deepest nesting of objects and arrays a line may have (the line's own
// object is level 1; a report needs 3, a bank in "banks"): a deeper line is
// refused as soon as the parser opens the level past it.
inline constexpr size_t MaxJsonDepth = 8;

// The most bytes of a text that a message quotes.
inline constexpr size_t MaxExcerptBytes = 40;

// text as a JSON string, cut after MaxExcerptBytes bytes ("..." follows a
// cut); bytes that are not UTF-8 show as U+FFFD.
std::string QuotedExcerpt(std::string_view text);

}  // namespace elogsim
