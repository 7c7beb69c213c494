// Sums up a set of states (one value per enumerated field) as a few cubes:
// for each field, the values it may take. Only states of the universe can
// occur (a syndrome's ECC class needs syndrome type 2), so a cube stands for
// the states of the universe inside it; the cubes together stand for
// exactly the given states.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace elogdecode {

using State = std::vector<uint8_t>;            // value index per field
using Cube = std::vector<std::vector<bool>>;   // per field: the values allowed

// States must lie in the universe; sizes: the number of values of each field.
std::vector<Cube> CoverStates(const std::vector<State> &states, const std::vector<State> &universe,
                              const std::vector<size_t> &sizes);

bool InCube(const Cube &cube, const State &state);

}  // namespace elogdecode
