#include "tools/elogdecode/platform_topology.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "tools/elogdecode/text_words.h"

namespace elogdecode {

namespace {

// PCI numbers devices with 5 bits and functions with 3, whatever the platform.
constexpr uint64_t PciDevices = 32;
constexpr uint64_t PciFunctions = 8;

// By Bound's values, in their order.
uint64_t CountOf(Bound bound, const Topology &t) {
  const uint64_t counts[] = {0, t.sockets, t.dies, t.channels, t.dimms, PciDevices, PciFunctions};
  static_assert(std::size(counts) == static_cast<size_t>(Bound::PciFunctions) + 1);
  return counts[static_cast<size_t>(bound)];
}

std::string Plural(unsigned n, const char *one, const char *many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The constraint's values below limit; a mask over the field's low bits
// becomes the whole field, the bits above it 0.
Constraint Below(const Constraint &c, uint64_t limit) {
  // With mask 7, a limit of 16 leaves the constraint alone, because values above 7 can share the
  // same low bits; a limit of 8 leaves only the low bits themselves, so plain ranges suffice. The
  // all-ones test comes first because mask + 1 would wrap to 0 there.
  if (c.mask != ~uint64_t{0} && limit > c.mask + 1) return c;
  Constraint out;
  for (const auto &[low, high] : c.ranges) {
    // With limit 8, a range 0-15 becomes 0-7 and a range 8-15 disappears.
    if (low < limit) out.ranges.push_back({low, std::min(high, limit - 1)});
  }
  return out;
}

}  // namespace

Topology DefaultTopology(Variant) { return {2, 4, 8, 2}; }

std::string TopologyText(const Topology &t) {
  return Plural(t.sockets, "socket", "sockets") + ", " + Plural(t.dies, "die", "dies") + " per socket, " +
         Plural(t.channels, "memory channel", "memory channels") + ", " + Plural(t.dimms, "DIMM", "DIMMs") +
         " per channel";
}

uint64_t FieldLimit(const ReportField &field, const Topology &topology) { return CountOf(field.words.bound, topology); }

std::vector<PackedReading> PackedReadings(const PackedAnswer &p, const Topology &topology) {
  // Only a field's low 8 bits reach the byte; above them the platform's
  // bound, or the field's width, is all that limits it.
  const auto bound = [&](const ReportField *f) {
    const uint64_t limit = FieldLimit(*f, topology);
    return std::min<uint64_t>(limit != 0 ? limit : FieldMask(*f) + 1, 0x100);
  };
  std::vector<PackedReading> readings;
  for (uint64_t low = 0; low < bound(p.low); ++low) {
    for (uint64_t high = 0; high < bound(p.high); ++high) {
      if ((((high << p.shift) | low) & 0xFF) == p.value) readings.push_back({high, low});
    }
  }
  return readings;
}

void FitToPlatform(std::vector<Answer> &answers, const Topology &topology, std::vector<DroppedAnswer> &dropped) {
  std::vector<Answer> kept;
  for (Answer &answer : answers) {
    std::string beyond;
    for (FieldAnswer &f : answer.fields) {
      const uint64_t limit = FieldLimit(*f.field, topology);
      if (limit == 0 || f.constraint.IsNamed()) continue;
      const Constraint narrowed = Below(f.constraint, limit);
      if (narrowed.ranges.empty()) {
        beyond = std::string(f.field->label) + " " + f.text + ": the platform has " + std::to_string(limit);
        break;
      }
      if (narrowed == f.constraint) continue;
      f.constraint = narrowed;
      f.text = ConstraintText(narrowed, f.field->hex);
      f.field->set(answer.example, narrowed.ranges.front().first);
    }
    for (size_t i = 0; beyond.empty() && i < answer.packed.size(); ++i) {
      const PackedAnswer &p = answer.packed[i];
      const std::vector<PackedReading> readings = PackedReadings(p, topology);
      if (readings.empty()) {
        beyond = "no " + std::string(p.high->label) + " and " + std::string(p.low->label) + " of the platform give " +
                 Hex2(p.value);
        break;
      }
      p.high->set(answer.example, readings.front().high);
      p.low->set(answer.example, readings.front().low);
    }
    if (beyond.empty()) {
      kept.push_back(std::move(answer));
    } else {
      dropped.push_back({answer.form, beyond});
    }
  }
  answers = std::move(kept);
}

}  // namespace elogdecode
