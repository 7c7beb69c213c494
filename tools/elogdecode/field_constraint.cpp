/*
 * Builds, merges and prints constraints. Values and Add finish with Normalise, so that equal sets
 * of values have equal ranges and the defaulted comparison can tell them apart from different
 * ones.
 */
#include "tools/elogdecode/form_definition.h"

#include <algorithm>

#include "tools/elogdecode/text_words.h"

namespace elogdecode {

namespace {

void Normalise(std::vector<std::pair<uint64_t, uint64_t>> &ranges) {
  std::sort(ranges.begin(), ranges.end());
  std::vector<std::pair<uint64_t, uint64_t>> joined;
  for (const auto &range : ranges) {
    // Ranges that overlap or touch are joined: 0-1 and 2-5 become 0-5. The UINT64_MAX test comes
    // first because adding 1 to it would wrap to 0.
    if (!joined.empty() && (joined.back().second == UINT64_MAX || range.first <= joined.back().second + 1)) {
      joined.back().second = std::max(joined.back().second, range.second);
    } else {
      joined.push_back(range);
    }
  }
  ranges = std::move(joined);
}

}  // namespace

Constraint Constraint::Named(std::vector<std::string> names) {
  Constraint c;
  c.names = std::move(names);
  return c;
}

Constraint Constraint::Value(uint64_t value, uint64_t mask) { return Range(value, value, mask); }

Constraint Constraint::Range(uint64_t low, uint64_t high, uint64_t mask) {
  Constraint c;
  c.mask = mask;
  c.ranges.push_back({low, high});
  return c;
}

Constraint Constraint::Values(const std::vector<uint64_t> &values, uint64_t mask) {
  Constraint c;
  c.mask = mask;
  for (uint64_t v : values) c.ranges.push_back({v, v});
  Normalise(c.ranges);
  return c;
}

bool Constraint::AllowsName(const std::string &name) const {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Keeps this constraint's mask and does not look at the other's, so both must agree beforehand.
void Constraint::Add(const Constraint &other) {
  for (const std::string &name : other.names) {
    if (!AllowsName(name)) names.push_back(name);
  }
  ranges.insert(ranges.end(), other.ranges.begin(), other.ranges.end());
  Normalise(ranges);
}

std::string NumberText(uint64_t value, bool hex) { return hex ? HexText(value) : std::to_string(value); }

std::string ConstraintText(const Constraint &constraint, bool hex) {
  if (constraint.IsNamed()) return JoinWords(constraint.names, " or ");
  std::vector<std::string> parts;
  for (const auto &[low, high] : constraint.ranges) {
    if (low == high) {
      parts.push_back(NumberText(low, hex));
    } else {
      // Two neighbouring values are listed, longer ranges get a dash: 0-1 with 3-7 prints as "0, 1
      // or 3-7".
      parts.push_back(NumberText(low, hex) + (high == low + 1 ? ", " : "-") + NumberText(high, hex));
    }
  }
  return JoinWords(parts, " or ");
}

}  // namespace elogdecode
