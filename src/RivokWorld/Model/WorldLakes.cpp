#include "RivokWorld/Model/WorldLakes.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>

#include "RivokCore/Maps/RouteDesign.hpp"
#include "RivokCore/Vocabulary/Atmosphere.hpp"
#include "RivokWorld/City/CityWorld.hpp"
#include "RivokWorld/City/GroundGrid.hpp"
#include "RivokWorld/Model/WorldModel.hpp"
#include "RivokWorld/Route/PlaneMath.hpp"
#include "RivokWorld/Route/RouteMap.hpp"

namespace rivok {

namespace {

constexpr float lakeCell = 120.0f;

// The ground height a probe beside a lake sees: the road's own height close
// to a road, easing into the open ground's base height from 30 m out and
// wholly so beyond 300 m.
float lakeProbeHeight(const WorldModel& world, Float2 p) {
  const FieldGrid::Value v = world.fields.sample(p);
  const std::optional<RoadIndex::Hit> hit = world.index.nearest(p, 300.0f);
  if (!hit) return v.base;
  const float d = hit->dist;
  const float r = hit->height;
  const float t = plane::smooth((d - 240.0f) / 60.0f);
  const float h1 = r + (v.base - r) * t;
  const float d2 = d + (std::max(d, v.roadDist) - d) * t;
  const float w = plane::smooth((d2 - 30.0f) / 250.0f);
  return h1 + (v.base - h1) * w;
}

// The lowest of the probes at the midpoints of the bounding box's edges.
float lowestBank(const WorldModel& world, const GroundPolygon& lake) {
  const Float2 c = lake.centre();
  const Float2 probes[] = {{lake.lo.x, c.y}, {lake.hi.x, c.y}, {c.x, lake.lo.y}, {c.x, lake.hi.y}};
  float lowest = std::numeric_limits<float>::infinity();
  for (const Float2& p : probes) lowest = std::min(lowest, lakeProbeHeight(world, p));
  return lowest;
}

bool lakeBoxesMeet(const GroundPolygon& a, float grow, const GroundPolygon& b) {
  return a.lo.x - grow <= b.hi.x && b.lo.x <= a.hi.x + grow && a.lo.y - grow <= b.hi.y &&
         b.lo.y <= a.hi.y + grow;
}

// Whether `candidate` lies so close to `member` that its water must be one
// with it: some point of it within 1.5 m of the member's outline.
bool lakesJoin(const GroundPolygon& member, const GroundPolygon& candidate) {
  const float grow = std::max(candidate.hi.x - candidate.lo.x, candidate.hi.y - candidate.lo.y) + 2.0f;
  if (!lakeBoxesMeet(member, grow, candidate)) return false;
  return std::any_of(candidate.pts.begin(), candidate.pts.end(),
                     [&](Float2 p) { return member.edgeDistance(p) < 1.5f; });
}

// The lakes under the course's bridges (street spans named "… Bridge" 30 to
// 300 m long) and the lakes joined to them, lowered 5 m below the lowest
// deck point over water so the water passes under the bridge.
void lowerUnderBridges(const WorldModel& world, const RouteDesign& design, LakeLevels& out) {
  const RoutePolyline& main = world.route.main;
  const double e = main.length;
  const std::vector<GroundPolygon>& lakes = world.lakes.polys;
  if (!(e > 0) || lakes.empty() || design.streets.empty()) return;

  for (std::size_t i = 0; i < design.streets.size(); ++i) {
    if (!design.streets[i].name.ends_with(" Bridge")) continue;
    const double start = e * design.streets[i].u;
    const double end = e * (i + 1 < design.streets.size() ? design.streets[i + 1].u : 1.0);
    if (!(end - start > 30.0 && end - start < 300.0)) continue;

    std::set<std::int64_t> crossed;
    float lowest = std::numeric_limits<float>::max();
    for (int step = 0;; ++step) {
      const double s = start + 2.0 * step;
      if (!(s <= end)) break;
      if (const auto lake = world.lakes.first(main.position(s))) {
        crossed.insert(*lake);
        lowest = std::min(lowest, main.height(s));
      }
    }
    if (crossed.empty()) continue;

    for (bool grew = true; grew;) {
      grew = false;
      for (std::size_t j = 0; j < lakes.size(); ++j) {
        const auto candidate = static_cast<std::int64_t>(j);
        if (crossed.contains(candidate)) continue;
        const bool joins = std::any_of(crossed.begin(), crossed.end(), [&](std::int64_t member) {
          return lakesJoin(lakes[static_cast<std::size_t>(member)], lakes[j]);
        });
        if (joins) {
          crossed.insert(candidate);
          grew = true;
        }
      }
    }

    const float bridgeLevel = lowest - 5.0f;
    for (const std::int64_t lake : crossed) {
      if (static_cast<std::size_t>(lake) >= out.levels.size()) continue;
      float& level = out.levels[static_cast<std::size_t>(lake)];
      level = std::min(level, bridgeLevel);
      out.deep.insert(lake);
    }
  }
}

}  // namespace

WorldLakes WorldLakes::choose(const CityWorld* city, const TerrainWorld* land, const RouteDesign& design,
                              const RouteMap& route) {
  if (city) return WorldLakes{city->lakes, {}};
  // A lake too far flung to grid leaves the world without lakes rather than
  // without a world.
  try {
    if (land && !land->lakes.empty()) return WorldLakes{PolygonIndex(land->lakes, lakeCell), land->lakeInfo};

    std::vector<GroundPolygon> polys;
    std::vector<TerrainWorld::Lake> banks;
    polys.reserve(design.lakes.size());
    banks.reserve(design.lakes.size());
    for (const DesignLake& lake : design.lakes) {
      std::vector<Float2> pts;
      pts.reserve(lake.points.size());
      for (const Double2& p : lake.points) pts.push_back(route.world(p));
      polys.emplace_back(std::move(pts), lake.name.value_or(""), 0);
      TerrainWorld::Lake bank{static_cast<float>(lake.level), static_cast<float>(lake.bank.value_or(8.0)),
                              static_cast<float>(lake.depth.value_or(1.2)), std::nullopt};
      if (lake.shore) bank.shore = Atmosphere::lin(*lake.shore, 1.0f);
      banks.push_back(bank);
    }
    return WorldLakes{PolygonIndex(std::move(polys), lakeCell), std::move(banks)};
  } catch (const GroundGridError&) {
    return WorldLakes{};
  }
}

LakeLevels LakeLevels::make(const WorldModel& world, const RouteDesign& design) {
  LakeLevels out;
  const std::vector<GroundPolygon>& lakes = world.lakes.polys;
  if (world.land && !world.land->lakes.empty()) {
    // A map's terrain gives its lakes their own levels.
    for (const TerrainWorld::Lake& lake : world.land->lakeInfo) out.levels.push_back(lake.level);
  } else if (world.city) {
    for (const GroundPolygon& lake : lakes) out.levels.push_back(lowestBank(world, lake) - 1.4f);
  } else {
    const auto relief = static_cast<float>(world.route.relief);
    for (std::size_t i = 0; i < lakes.size(); ++i) {
      const float bank = lowestBank(world, lakes[i]);
      float level = bank - 1.4f;
      if (i < design.lakes.size()) {
        const float wanted = relief * static_cast<float>(design.lakes[i].level);
        level = std::min(level, std::max(wanted, bank - 4.0f));
      }
      out.levels.push_back(level);
    }
  }
  if (world.city) lowerUnderBridges(world, design, out);
  return out;
}

}  // namespace rivok
