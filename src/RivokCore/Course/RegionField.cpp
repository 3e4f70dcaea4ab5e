#include "RivokCore/Course/RegionField.hpp"

#include <algorithm>
#include <cmath>

#include <limits>

namespace rivok {

namespace {

/// Samples of the drawn line that zones are read from.
constexpr int zoneLineSamples = 1600;
/// Metres of lap between two samples of the biome, at least 8 samples a lap.
constexpr double zoneSampleMetres = 150;
constexpr int minimumZoneSamples = 8;

}  // namespace

RegionField::Weights RegionField::biome(Double2 atMetres) const {
  Weights weights{};
  float sum = 0;
  for (const MapRegion& region : regions) {
    const double dx = atMetres.x - region.centre.x;
    const double dy = atMetres.y - region.centre.y;
    const double d = std::sqrt(dx * dx + dy * dy);
    const double q = d / region.radius;
    const auto w = static_cast<float>(std::exp(-2.2 * (q * q)));
    weights[static_cast<std::size_t>(rawValue(region.biome))] += w;
    sum += w;
  }
  if (sum > 1e-6f) {
    for (float& lane : weights) lane /= sum;
  } else {
    weights = {};
    weights[static_cast<std::size_t>(rawValue(Biome::village))] = 1;
  }
  return weights;
}

Biome RegionField::dominantBiome(Double2 atMetres) const {
  const Weights weights = biome(atMetres);
  int best = 0;
  for (int lane = 1; lane < biomeCount; ++lane) {
    if (weights[static_cast<std::size_t>(lane)] > weights[static_cast<std::size_t>(best)]) best = lane;
  }
  return enumFromRaw<Biome>(best).value_or(Biome::village);
}

std::vector<RegionField::Zone> RegionField::zones(const RouteDesign& design, double lapLength, double minimum) const {
  const RouteDesign::Polyline line = design.polyline(zoneLineSamples);
  // A lap length that is not finite gives the fewest samples rather than an
  // undefined conversion.
  const double wanted = std::floor(lapLength / zoneSampleMetres);
  int n = minimumZoneSamples;
  if (wanted > minimumZoneSamples) {
    n = wanted < std::numeric_limits<int>::max() ? static_cast<int>(wanted) : std::numeric_limits<int>::max();
  }

  std::vector<Zone> pairs;
  for (int i = 0; i < n; ++i) {
    const double u = static_cast<double>(i) / static_cast<double>(n);
    const Double2 p = RouteDesign::point(line, u);
    const Biome here = dominantBiome({lo.x + p.x * size, lo.y + p.y * size});
    if (pairs.empty() || pairs.back().biome != here) pairs.push_back({u, here});
  }

  // Short zones go to their neighbours: a middle one to the zone before it,
  // the first one to the zone after it. One change a pass, then look again.
  const auto zoneLength = [&](std::size_t j) {
    const double end = j + 1 < pairs.size() ? pairs[j + 1].u : 1.0;
    return lapLength * (end - pairs[j].u);
  };
  while (pairs.size() >= 2) {
    bool removed = false;
    for (std::size_t j = 1; j < pairs.size(); ++j) {
      if (zoneLength(j) < minimum) {
        pairs.erase(pairs.begin() + static_cast<std::ptrdiff_t>(j));
        removed = true;
        break;
      }
    }
    bool firstTaken = false;
    if (pairs.size() >= 2 && lapLength * pairs[1].u < minimum) {
      pairs[0].biome = pairs[1].biome;
      pairs.erase(pairs.begin() + 1);
      firstTaken = true;
    }
    if (!removed && !firstTaken) break;
  }

  std::vector<Zone> result;
  for (const Zone& zone : pairs) {
    if (result.empty() || result.back().biome != zone.biome) result.push_back(zone);
  }
  return result;
}

std::optional<Biome> RegionField::branchBiome(const SplitDesign& split) const {
  if (split.alt.empty()) return std::nullopt;
  const Double2 p = split.alt[split.alt.size() / 2];
  return dominantBiome({lo.x + p.x * size, lo.y + p.y * size});
}

}  // namespace rivok
