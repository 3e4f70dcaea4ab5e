#pragma once

// The recipes of the built-in worlds' height grids. A built-in world ships its
// "heights.png" in Content/Maps; the picture is made from a recipe here by the
// MakeHeights tool, and the content tests make it again and compare, so the
// committed file can always be rebuilt from its seed.

#include <cstdint>
#include <string_view>
#include <vector>

#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok {

/// A seeded recipe for a square grid of 16-bit heights: gently rolling ground
/// from a few octaves of value noise, a tilt from one edge to the other, and
/// bowls pressed in where the world has lakes. Only additions and
/// multiplications in double precision go into a sample, so one recipe gives
/// the same samples on every machine.
struct BuiltInHeights {
  /// A round dip in the ground, in grid samples; `depth` is a share of the
  /// whole height range taken away at the centre, fading to nothing at `radius`.
  struct Bowl {
    double column = 0;
    double row = 0;
    double radius = 1;
    double depth = 0;
    bool operator==(const Bowl&) const = default;
  };

  /// One octave of value noise: random values on a lattice every `spacing`
  /// samples, blended smoothly in between, weighted by `weight`.
  struct Octave {
    std::int64_t spacing = 1;
    double weight = 0;
    bool operator==(const Octave&) const = default;
  };

  std::string_view pack;      // the pack folder the picture belongs to
  std::uint64_t seed = 0;
  std::int64_t side = 2;      // samples a side, 2 to HeightGrid::maxSide
  double floor = 0;           // share of the range under every sample
  double tilt = 0;            // share added along the rows, all of it on row 0
  std::vector<Octave> octaves;
  std::vector<Bowl> bowls;

  /// The ground of "Kestrel Vale": higher to the north, a bowl for Heron Water.
  static BuiltInHeights kestrelVale();
  /// Every recipe of the built-in worlds, one per pack that has a height grid.
  static std::vector<BuiltInHeights> all();

  /// The samples, row by row from the top (row 0 is the smallest y), each the
  /// recipe's share of the range clamped to 0…1 and scaled to 0…65,535.
  std::vector<std::uint16_t> samples() const;
  /// The samples as "heights.png" (16-bit greyscale).
  Data png() const;

  bool operator==(const BuiltInHeights&) const = default;
};

}  // namespace rivok
