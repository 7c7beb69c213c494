// What an answer says of one field of a report: the names it may have (the
// severity, the ECC class, whether an McaLocation is given), or the values
// that the field's bits under a mask may have, as ranges.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace elogdecode {

struct Constraint {
  std::vector<std::string> names;  // a named field when not empty
  uint64_t mask = ~uint64_t{0};
  std::vector<std::pair<uint64_t, uint64_t>> ranges;  // inclusive, sorted, disjoint, adjacent ones joined

  static Constraint Named(std::vector<std::string> names);
  static Constraint Value(uint64_t value, uint64_t mask = ~uint64_t{0});
  static Constraint Range(uint64_t low, uint64_t high, uint64_t mask = ~uint64_t{0});
  static Constraint Values(const std::vector<uint64_t> &values, uint64_t mask = ~uint64_t{0});

  bool IsNamed() const { return !names.empty(); }
  bool AllowsName(const std::string &name) const;
  // This or other (both named, or both over the same mask).
  void Add(const Constraint &other);
  bool operator==(const Constraint &other) const = default;
};

// "3", "1 or 17", "0-1, 3-7", "0x18"; names joined with "or".
std::string ConstraintText(const Constraint &constraint, bool hex);
std::string NumberText(uint64_t value, bool hex);

}  // namespace elogdecode
