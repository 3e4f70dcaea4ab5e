#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <iterator>

#include "RivokPlatform/Random/SplitMix.hpp"

namespace rivok {

/// The deterministic generator behind every seeded choice (courses, world
/// plans, scenery). One seed and the same draws in the same order give the same
/// numbers on every machine, so each draw below consumes a fixed number of
/// outputs. A copy continues the sequence independently.
///
/// Empty or non-finite ranges are caller errors and throw std::invalid_argument.
class SeededRNG {
 public:
  using result_type = std::uint64_t;

  /// The seed's bit pattern is used as given; the state starts one step in.
  explicit constexpr SeededRNG(std::uint64_t seed) : state(seed + kSplitMixGamma) {}

  constexpr std::uint64_t next() { return splitMixNext(state); }

  // A standard uniform random bit generator, so <random> and <algorithm> accept it.
  static constexpr result_type min() { return 0; }
  static constexpr result_type max() { return std::numeric_limits<result_type>::max(); }
  constexpr result_type operator()() { return next(); }

  /// An integer in 0 ..< n (Lemire's nearly-divisionless method).
  std::uint64_t bounded(std::uint64_t n);
  /// An integer in lo ..< hi.
  std::int64_t range(std::int64_t lo, std::int64_t hi);
  /// An integer in lo ... hi.
  std::int64_t rangeClosed(std::int64_t lo, std::int64_t hi);
  /// A double in lo ..< hi from the low 53 bits of one output; redraws when
  /// rounding lands on hi.
  double halfOpen(double lo, double hi);
  /// A double in lo ... hi; exactly hi when the bounded draw gives 2^53.
  double closed(double lo, double hi);
  /// A single-precision value in lo ... hi, as the scenery builders draw it.
  float closedFloat(float lo, float hi);
  /// The whole number behind closedFloat: 0 ... 2^24 from the low 32 bits of
  /// one output (more when rejected). A draw that needs the raw step, such as
  /// a radius taken as a square root, uses it directly.
  std::uint32_t closedFloatStep();
  /// A single-precision value in lo ..< hi from the low 24 bits of one output;
  /// redraws when rounding lands on hi.
  float halfOpenFloat(float lo, float hi);

  /// An element of a non-empty list.
  template <class Container>
  auto& element(Container& items) {
    return items[static_cast<std::size_t>(bounded(static_cast<std::uint64_t>(std::size(items))))];
  }

  /// The SplitMix64 counter; all arithmetic on it wraps.
  std::uint64_t state;
};

}  // namespace rivok
