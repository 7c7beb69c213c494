// The platform a record came from: how many sockets, dies per socket,
// memory channels and DIMMs per channel it has. Answers that need a socket,
// die, channel or DIMM beyond it are narrowed or dropped, and a packed byte
// is read as every pair of values within it that gives the byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/elogdecode/form_lookup.h"

namespace elogdecode {

struct Topology {
  unsigned sockets = 0;
  unsigned dies = 0;      // per socket
  unsigned channels = 0;  // memory channels per socket
  unsigned dimms = 0;     // per channel
};

// A two-socket platform: four dies per socket (the default variant's
// memory-controller table has dies 0-3), eight memory channels (the
// McaLocation's channels 0-7), two DIMMs per channel.
Topology DefaultTopology(Variant variant);
// The largest value each count may take: a u16 report field's range.
inline constexpr unsigned MaxTopologyCount = 65536;

// "2 sockets, 4 dies per socket, 8 memory channels, 2 DIMMs per channel".
std::string TopologyText(const Topology &topology);

// The values below which a field must lie on the platform (PCI devices and
// functions by the PCI numbering); 0 when the platform does not bound it.
uint64_t FieldLimit(const ReportField &field, const Topology &topology);

// Every (high, low) pair within the platform that gives the packed byte.
struct PackedReading {
  uint64_t high = 0;
  uint64_t low = 0;
};
std::vector<PackedReading> PackedReadings(const PackedAnswer &packed, const Topology &topology);

struct DroppedAnswer {
  const RecordForm *form = nullptr;
  std::string reason;  // the field the platform has no value for
};

// Narrows each answer's fields to the platform and drops the answers no
// such platform gives.
void FitToPlatform(std::vector<Answer> &answers, const Topology &topology, std::vector<DroppedAnswer> &dropped);

}  // namespace elogdecode
