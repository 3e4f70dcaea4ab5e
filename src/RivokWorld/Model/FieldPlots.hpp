#pragma once

// The pieces of the farm-plot pattern that the ground looks share: splitting
// a plot cell into fields, and the box filters that keep crop rows, tracks
// and hedges from shimmering where one terrain vertex spans several of them.

#include <cstdint>

#include "RivokPlatform/Math/Float2.hpp"

namespace rivok::FieldPlots {

/// The field of a plot cell that holds a point, in the cell's own axes (u, v).
struct Split {
  /// Corners of the field; ±330 where no cut bounds it.
  Float2 lo{};
  Float2 hi{};
  /// The field's hash: the cell's hash walked through every cut.
  std::uint32_t hash = 0;
  /// How many times the cell was cut to reach the field, at most 7.
  int cuts = 0;
  bool operator==(const Split&) const = default;
};

/// Cuts the ±330 m square of a cell with hash `cellHash` under the plot seed
/// until the field holding `uv` is small enough or seven cuts were made; a
/// point on a cut joins the upper part.
Split split(std::uint32_t cellHash, std::uint32_t seed, Float2 uv) noexcept;

/// The share of a footprint `fp` wide, centred at distance `d` from a line,
/// that lies within `w` of the line.
float cover(float d, float w, float fp) noexcept;

/// The share of a footprint around across-row coordinate `c` covered by rows
/// `w` either side of lines every `period` metres; it fades to the rows'
/// average share as the footprint grows to a whole period.
float rowCover(float c, float period, float w, float footprint) noexcept;

/// a + (b − a)·t per component, for surface pairs.
constexpr Float2 mixPair(Float2 a, Float2 b, float t) noexcept {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

}  // namespace rivok::FieldPlots
