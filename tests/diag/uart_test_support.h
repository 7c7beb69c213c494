// Reading the UART writer's behaviour out of the machine's access log.
#pragma once

#include <vector>

#include "sim/machine.h"

namespace uarttest {

// The lengths of the runs of writes to the transmit holding register, in
// order; a run ends at any other access.
inline std::vector<size_t> Bursts(const std::vector<sim::Access> &log, sim::Op writeOp, uint64_t transmitHolding) {
  std::vector<size_t> bursts;
  size_t run = 0;
  for (const sim::Access &a : log) {
    if (a.op == writeOp && a.address == transmitHolding) {
      ++run;
      continue;
    }
    if (run != 0) bursts.push_back(run);
    run = 0;
  }
  if (run != 0) bursts.push_back(run);
  return bursts;
}

// Full bursts of the length, then the rest.
inline std::vector<size_t> ExpectedBursts(size_t count, size_t burst) {
  std::vector<size_t> bursts(count / burst, burst);
  if (count % burst != 0) bursts.push_back(count % burst);
  return bursts;
}

inline size_t CountAt(const std::vector<sim::Access> &log, sim::Op op, uint64_t address) {
  size_t n = 0;
  for (const sim::Access &a : log) n += a.op == op && a.address == address;
  return n;
}

}  // namespace uarttest
