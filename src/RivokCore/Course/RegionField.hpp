#pragma once

// Which biome a point of a map lies in. Each MapRegion is a circle of one
// biome whose influence fades with distance; the field blends them into
// weights per biome, picks the dominant one, and cuts a lap into biome zones
// of a least length. Made from a map's regions and design box when a world is
// planned; never stored.

#include <array>
#include <optional>
#include <vector>

#include "RivokCore/Maps/RouteDesign.hpp"
#include "RivokCore/Vocabulary/WorldChoices.hpp"
#include "RivokPlatform/Math/Double2.hpp"

namespace rivok {

struct RegionField {
  /// One weight a lane; lane i belongs to the biome whose raw value is i and
  /// lanes 9 to 15 stay 0.
  using Weights = std::array<float, 16>;

  /// Where a zone of the lap begins (a fraction of the lap) and its biome.
  struct Zone {
    double u = 0;
    Biome biome = Biome::village;
    bool operator==(const Zone&) const = default;
  };

  std::vector<MapRegion> regions{};  // in the map's order
  Double2 lo{};                      // metres at design point (0, 0)
  double size = 1;                   // metres per design unit

  /// The regions' weights at a point in metres, summing to 1; with no region
  /// near enough to count, all village. Radii must be positive.
  Weights biome(Double2 atMetres) const;
  /// The heaviest of the nine biomes; a tie keeps the lower raw value.
  Biome dominantBiome(Double2 atMetres) const;
  /// The lap cut into zones of at least `minimum` metres (short ones are
  /// absorbed by the zone before, the first by the one after), starting at
  /// u = 0 with no two neighbours of one biome. `lapLength` must be finite.
  std::vector<Zone> zones(const RouteDesign& design, double lapLength, double minimum) const;
  /// The dominant biome at the middle inner point of a fork's road; nothing
  /// for a fork without inner points.
  std::optional<Biome> branchBiome(const SplitDesign& split) const;

  bool operator==(const RegionField&) const = default;
};

}  // namespace rivok
