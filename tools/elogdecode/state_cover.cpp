/*
 * Covers states by recursive splitting: the smallest cube around them is kept if it holds no other
 * state of the universe. Otherwise each field is tried in turn, its values' slices are covered
 * separately and merged, and the field giving the fewest cubes wins.
 */
#include "tools/elogdecode/state_cover.h"

#include <algorithm>

namespace elogdecode {

namespace {

Cube Projection(const std::vector<State> &states, const std::vector<size_t> &sizes) {
  Cube cube(sizes.size());
  for (size_t d = 0; d < sizes.size(); ++d) cube[d].assign(sizes[d], false);
  for (const State &s : states) {
    for (size_t d = 0; d < sizes.size(); ++d) cube[d][s[d]] = true;
  }
  return cube;
}

// Joins cubes that differ in one field only, until none do.
void Merge(std::vector<Cube> &cubes) {
  bool merged = true;
  while (merged) {
    merged = false;
    for (size_t a = 0; a < cubes.size() && !merged; ++a) {
      for (size_t b = a + 1; b < cubes.size() && !merged; ++b) {
        size_t differing = 0;
        size_t field = 0;
        for (size_t d = 0; d < cubes[a].size(); ++d) {
          if (cubes[a][d] != cubes[b][d]) {
            ++differing;
            field = d;
          }
        }
        // A join is exact only over one differing field: {0}x{1} and {2}x{1} give {0,2}x{1}, but
        // {0}x{0} and {1}x{1} would also take in (0,1) and (1,0). Equal cubes collapse into one.
        if (differing > 1) continue;
        for (size_t v = 0; v < cubes[a][field].size(); ++v) {
          cubes[a][field][v] = cubes[a][field][v] || cubes[b][field][v];
        }
        cubes.erase(cubes.begin() + static_cast<std::ptrdiff_t>(b));
        merged = true;
      }
    }
  }
}

std::vector<State> With(const std::vector<State> &states, size_t field, uint8_t value) {
  std::vector<State> out;
  for (const State &s : states) {
    if (s[field] == value) out.push_back(s);
  }
  return out;
}

}  // namespace

bool InCube(const Cube &cube, const State &state) {
  for (size_t d = 0; d < cube.size(); ++d) {
    if (!cube[d][state[d]]) return false;
  }
  return true;
}

std::vector<Cube> CoverStates(const std::vector<State> &states, const std::vector<State> &universe,
                              const std::vector<size_t> &sizes) {
  if (states.empty()) return {};
  const Cube whole = Projection(states, sizes);
  const auto inWhole = [&whole](const State &s) { return InCube(whole, s); };
  // The given states lie in both cube and universe, so equal counts mean no others are inside;
  // this needs both lists free of duplicates. Given (0,0) and (1,1) in a full 2x2 universe, the
  // counts are 4 and 2, so the cube is split.
  if (static_cast<size_t>(std::count_if(universe.begin(), universe.end(), inWhole)) == states.size()) return {whole};
  // Split on the field that gives the fewest cubes.
  std::vector<Cube> best;
  for (size_t d = 0; d < sizes.size(); ++d) {
    // Splitting on a field with a single value would repeat the same call without end.
    if (std::count(whole[d].begin(), whole[d].end(), true) < 2) continue;
    std::vector<Cube> cubes;
    for (size_t v = 0; v < sizes[d]; ++v) {
      if (!whole[d][v]) continue;
      for (Cube c : CoverStates(With(states, d, static_cast<uint8_t>(v)), With(universe, d, static_cast<uint8_t>(v)),
                                sizes)) {
        c[d].assign(sizes[d], false);
        c[d][v] = true;
        cubes.push_back(c);
      }
    }
    Merge(cubes);
    // On a tie the earlier field stays.
    if (best.empty() || cubes.size() < best.size()) best = cubes;
  }
  return best;
}

}  // namespace elogdecode
