// Hardware accesses of one ECC classification, taken from the simulated
// machine's ordered access log while LogMcaError classifies one DRAM ECC bank
// on Data Fabric layouts of 0 to 8 nodes. One classification reads the node
// count once and, for every node it visits until the symbol size is decided,
// the node's bus number and its ECC control register through the SMN pair:
// exactly 1 + 3 × nodes visited, in that order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "efi_base.h"

namespace bench {

struct EccLayoutResult {
  std::vector<uint32_t> nodes;  // ECC control value of each node
  unsigned visited;             // nodes visited until the size is decided
  size_t expected;              // 1 + 3 × visited
  size_t measured;              // hardware accesses logged during the call
  std::string problem;          // the sequence or the sent records differed
};

std::vector<EccLayoutResult> MeasureEccAccesses(UINT8 variant);

}  // namespace bench
