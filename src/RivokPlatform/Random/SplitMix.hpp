#pragma once

#include <cstdint>

namespace rivok {

/// The published SplitMix64 step, shared by the seeded world generator and the
/// network core's generator so both give the same sequence for one seed.
/// All arithmetic wraps modulo 2^64.
inline constexpr std::uint64_t kSplitMixGamma = 0x9E3779B97F4A7C15ULL;

/// The output function alone, for stateless draws that hash a counter.
inline constexpr std::uint64_t splitMixFinalise(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

inline constexpr std::uint64_t splitMixNext(std::uint64_t& state) {
  state += kSplitMixGamma;
  return splitMixFinalise(state);
}

}  // namespace rivok
