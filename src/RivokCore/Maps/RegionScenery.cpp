// A route's scenery from the map's regions, for routes that name none: each
// point weighs every region by how deep inside it lies, exp(-2.2 d²) with d
// in radii (1 at the centre, about 0.11 at the rim), so a long stretch inside
// one region outweighs a short one and regions of one biome add up.

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "RivokCore/Maps/MapFile.hpp"

namespace rivok {

namespace {

constexpr double falloff = 2.2;
constexpr double smallestTotal = 1e-9;
constexpr double smallestShare = 0.15;
constexpr std::size_t mostBiomes = 3;

}  // namespace

std::vector<std::string> MapFile::regionScenery(const World& world, const Route& route) {
  // Ordered by name, so equal weights come out in ascending name order below.
  std::map<std::string, double> weights;
  for (const Double2& point : route.points) {
    for (const World::Region& region : world.regions) {
      if (!biomeFromFileName(region.biome)) continue;
      const double radius = std::max(region.radius, 1.0);
      const double dx = point.x - region.centre.x;
      const double dy = point.y - region.centre.y;
      const double d = std::sqrt(dx * dx + dy * dy) / radius;
      weights[region.biome] += std::exp(-falloff * d * d);
    }
  }
  double total = 0;
  for (const auto& [name, weight] : weights) total += weight;
  if (!(total > smallestTotal)) return {};

  std::vector<std::pair<std::string, double>> kept;
  for (const auto& [name, weight] : weights) {
    if (weight / total >= smallestShare) kept.emplace_back(name, weight);
  }
  std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  std::vector<std::string> names;
  for (std::size_t i = 0; i < kept.size() && i < mostBiomes; ++i) names.push_back(kept[i].first);
  return names;
}

}  // namespace rivok
