#include <cmath>
#include <iostream>
#include <string>
#include <utility>

#include "RivokCore/Books/CityKit.hpp"
#include "RivokCore/Maps/RouteDesign.hpp"
#include "RivokCore/Settings/LaunchFlags.hpp"
#include "RivokPlatform/Text/NumberText.hpp"
#include "RivokWorld/City/CityData.hpp"
#include "RivokWorld/City/CityWorld.hpp"
#include "RivokWorld/City/GroundGrid.hpp"
#include "RivokWorld/City/ShopParades.hpp"
#include "RivokWorld/City/WorldPoints.hpp"
#include "RivokWorld/Maps/MapKits.hpp"
#include "RivokWorld/Route/RouteMap.hpp"

namespace rivok {

namespace {

/// A grid the build could not make, named by the city world's field.
struct CityGridRefused {
  const char* grid;
};

template <class Make>
auto cityGrid(const char* grid, Make&& make) -> decltype(make()) {
  try {
    return make();
  } catch (const GroundGridError&) {
    throw CityGridRefused{grid};
  }
}

std::vector<GroundPolygon> cityNamedRings(const std::vector<std::vector<Double2>>& rings,
                                          const std::string& name, const RouteMap& map,
                                          const RouteDesign& design) {
  std::vector<GroundPolygon> out;
  out.reserve(rings.size());
  for (const auto& ring : rings) out.emplace_back(worldPoints(ring, map, design), name, 0);
  return out;
}

std::vector<GroundPolygon> cityOwnNamedRings(const std::vector<CityData::Polygon>& polygons,
                                             const RouteMap& map, const RouteDesign& design) {
  std::vector<GroundPolygon> out;
  out.reserve(polygons.size());
  for (const auto& polygon : polygons)
    out.emplace_back(worldPoints(polygon.ring, map, design), polygon.name, 0);
  return out;
}

std::optional<float> periodNumber(const CityKit& kit, const char* name) {
  const auto found = kit.numbers.find(name);
  if (found == kit.numbers.end()) return std::nullopt;
  return found->second;
}

}  // namespace

std::optional<PeriodRule> PeriodRule::make(const std::optional<CityKit>& kit) {
  if (!kit) return std::nullopt;
  PeriodRule rule;
  for (std::size_t i = 0; i < kit->styles.size(); ++i) {
    if (kit->styles[i].period) rule.styles.insert(static_cast<std::int64_t>(i));
  }
  if (rule.styles.empty()) return std::nullopt;
  const auto low = periodNumber(*kit, "period.low");
  const auto high = periodNumber(*kit, "period.high");
  const auto depth = periodNumber(*kit, "period.depth");
  const auto length = periodNumber(*kit, "period.length");
  if (!low || !high || !depth || !length || *low > *high) return std::nullopt;
  rule.low = *low;
  rule.high = *high;
  rule.depth = *depth;
  rule.length = *length;
  return rule;
}

bool PeriodRule::matches(const CityWorld::Building& building) const {
  if (building.kind != 0 || !(building.minHeight < 0.5f) || !styles.contains(building.style) ||
      building.name) {
    return false;
  }
  if (!(low <= building.height && building.height <= high)) return false;
  const std::vector<Float2>& ring = building.ring;
  const std::size_t n = ring.size();
  if (n < 3) return false;

  // The longest edge (the first of equals) sets the building's long axis.
  float best = -1;
  Float2 u{1, 0};
  float sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Float2 a = ring[i];
    const Float2 b = ring[(i + 1) % n];
    const Float2 d{b.x - a.x, b.y - a.y};
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    if (length > best) {
      best = length;
      const float divisor = std::fmax(length, 0.000001f);
      u = {d.x / divisor, d.y / divisor};
    }
    sum += a.x * b.y - a.y * b.x;
  }
  const Float2 v{-u.y, u.x};
  float loU = ring[0].x * u.x + ring[0].y * u.y;
  float hiU = loU;
  float loV = ring[0].x * v.x + ring[0].y * v.y;
  float hiV = loV;
  for (const Float2 p : ring) {
    const float along = p.x * u.x + p.y * u.y;
    const float across = p.x * v.x + p.y * v.y;
    loU = std::fmin(loU, along);
    hiU = std::fmax(hiU, along);
    loV = std::fmin(loV, across);
    hiV = std::fmax(hiV, across);
  }
  const float longest = std::fmax(hiU - loU, hiV - loV);
  const float area = 0.5f * std::fabs(sum);
  const float meanDepth = longest > 1 ? area / longest : area;
  return meanDepth <= depth && longest >= length;
}

std::optional<CityWorld> CityWorld::build(const CityData& data, const RouteDesign& design,
                                          const RouteMap& map) {
  return build(data, design, map, LaunchFlags::process());
}

std::optional<CityWorld> CityWorld::build(const CityData& data, const RouteDesign& design,
                                          const RouteMap& map, const LaunchFlags& flags) {
  std::optional<std::string_view> kitName;
  if (design.dataFile) kitName = *design.dataFile;
  const std::optional<CityKit> kit = MapKits::kit(kitName);
  const std::optional<CityDetail> detail = CityDetail::load(design, flags);
  return build(data, design, map, kit, detail, flags);
}

std::optional<CityWorld> CityWorld::build(const CityData& data, const RouteDesign& design,
                                          const RouteMap& map, const std::optional<CityKit>& kit,
                                          const std::optional<CityDetail>& detail, const LaunchFlags& flags) {
  try {
    CityWorld w;
    const std::optional<PeriodRule> rule = PeriodRule::make(kit);

    w.buildings.reserve(data.buildings.size());
    for (const auto& b : data.buildings) {
      Building building{.ring = worldPoints(b.ring, map, design),
                        .height = static_cast<float>(b.height),
                        .minHeight = static_cast<float>(b.minHeight),
                        .style = b.style,
                        .hipped = b.hipped,
                        .name = b.name,
                        .kind = b.kind};
      building.period = rule && rule->matches(building);
      w.buildings.push_back(std::move(building));
    }

    w.river = cityNamedRings(data.river, "", map, design);
    w.riverCentre = worldPoints(data.riverCentre, map, design);
    if (!w.river.empty())
      w.riverField = cityGrid("riverField", [&] { return DistanceField(w.river, 90, 5); });

    w.lakes =
        cityGrid("lakes", [&] { return PolygonIndex(cityOwnNamedRings(data.lakes, map, design), 120); });
    w.greens =
        cityGrid("greens", [&] { return PolygonIndex(cityOwnNamedRings(data.greens, map, design), 120); });

    w.trees.reserve(data.trees.size());
    for (const auto& t : data.trees) {
      w.trees.push_back({.at = worldPoint(t.at, map, design),
                         .height = static_cast<float>(t.height),
                         .spread = static_cast<float>(t.spread),
                         .kind = t.kind});
      if (t.height > 0) w.treesSurveyed = true;
    }

    for (const auto& b : data.bridges) {
      w.bridges.push_back(
          {.name = b.name, .kind = b.kind, .line = worldPoints(b.line, map, design), .ridden = b.ridden});
    }
    for (const auto& r : data.rails) {
      std::vector<float> rise;
      rise.reserve(r.rise.size());
      for (const double z : r.rise) rise.push_back(static_cast<float>(z));
      w.rails.push_back({.line = worldPoints(r.line, map, design),
                         .rise = std::move(rise),
                         .bridge = r.bridge,
                         .service = r.service});
    }
    for (const auto& p : data.platforms) {
      w.platforms.push_back({.ring = worldPoints(p.ring, map, design),
                             .rise = static_cast<float>(p.rise),
                             .covered = p.covered});
    }

    w.gardens = cityGrid(
        "gardens", [&] { return PolygonIndex(cityNamedRings(data.gardens, "gardens", map, design), 120); });
    w.paved = cityGrid("paved",
                       [&] { return PolygonIndex(cityNamedRings(data.paved, "paved", map, design), 120); });

    // Taken before the parades add their extensions, which are not houses.
    std::vector<std::vector<Float2>> houses;
    for (const Building& b : w.buildings) {
      if (b.kind == 1 || b.period) houses.push_back(b.ring);
    }
    w.houseGround = cityGrid("houseGround", [&] { return GroundMask(houses, 22, 6); });

    std::vector<GroundPolygon> footprints;
    footprints.reserve(data.footprints.size());
    for (const auto& f : data.footprints) {
      std::size_t tag = 0;
      while (tag < w.footprintKinds.size() && w.footprintKinds[tag] != f.kind) ++tag;
      if (tag == w.footprintKinds.size()) w.footprintKinds.push_back(f.kind);
      footprints.emplace_back(worldPoints(f.ring, map, design), f.kind, static_cast<std::int64_t>(tag));
    }
    w.footprints = cityGrid("footprints", [&] { return PolygonIndex(std::move(footprints), 120); });

    for (const auto& s : data.stations) {
      // One float step below π, in single precision throughout.
      const float b = static_cast<float>(s.bearing) * 3.1415925f / 180.0f;
      w.stations.push_back({.kind = s.kind,
                            .name = s.name,
                            .at = worldPoint(s.at, map, design),
                            .yaw = std::atan2(std::sin(b), -std::cos(b))});
    }

    w.walls.reserve(data.walls.size());
    for (const auto& wall : data.walls) w.walls.push_back(worldPoints(wall.ring, map, design));

    w.islands = cityGrid(
        "islands", [&] { return PolygonIndex(cityNamedRings(data.islands, "island", map, design), 120); });
    w.parkland = cityGrid("parkland", [&] {
      return PolygonIndex(cityNamedRings(data.parkland, "parkland", map, design), 250);
    });

    const float streetScale = streetScaleOf(map, design);
    std::vector<StreetIndex::Street> streets;
    streets.reserve(data.streets.size());
    for (const auto& s : data.streets) {
      StreetIndex::Street street{.line = worldPoints(s.line, map, design),
                                 .halfWidth = static_cast<float>(s.halfWidth) * streetScale};
      if (s.near) w.nearStreets.push_back({.line = street.line, .halfWidth = street.halfWidth});
      streets.push_back(std::move(street));
    }
    w.streets = cityGrid("streets", [&] { return StreetIndex(streets); });

    if (detail) w.detail = CityDetail::World(*detail, map, design, streetScale);

    if (w.detail) {
      if (const auto paradeKit = ShopParades::Kit::make(kit)) {
        // The parades see the file's buildings only; their own extensions are tested apart.
        std::vector<GroundPolygon> standing;
        standing.reserve(w.buildings.size());
        for (const Building& b : w.buildings) standing.emplace_back(b.ring);
        const PolygonIndex index =
            cityGrid("buildingsIndex", [&] { return PolygonIndex(std::move(standing), 80); });
        ShopParades::Result parades = ShopParades::build(*paradeKit, w.buildings, index, w.detail->shops, map,
                                                         w.streets, w.greens, w.footprints);
        const std::size_t extensions = parades.extensions.size();
        for (Building& b : parades.extensions) w.buildings.push_back(std::move(b));
        w.detail->shops = std::move(parades.shops);
        if (flags.perf()) {
          std::cout << "[city] shop parades: " << parades.units << " units in " << extensions
                    << " extensions\n"
                    << std::flush;
        }
      }
    }

    std::vector<GroundPolygon> rings;
    rings.reserve(w.buildings.size());
    for (const Building& b : w.buildings) rings.emplace_back(b.ring);
    w.buildingsIndex = cityGrid("buildingsIndex", [&] { return PolygonIndex(std::move(rings), 80); });

    if (flags.perf()) {
      Float2 corner{0, 0};
      if (!w.buildings.empty() && !w.buildings.front().ring.empty())
        corner = w.buildings.front().ring.front();
      const auto nearest = w.streets.nearest(corner, 40);
      std::cout << "[city] streets " << data.streets.size() << " islands " << data.islands.size() << " walls "
                << data.walls.size() << "; nearest street to a building corner: "
                << (nearest ? "distance " + formatShortest(nearest->dist) + " half width " +
                                  formatShortest(nearest->halfWidth)
                            : std::string("none within 40 m"))
                << '\n'
                << std::flush;
    }
    return w;
  } catch (const CityGridRefused& refused) {
    if (flags.perf()) std::cout << "[city] " << refused.grid << " is too large to grid\n" << std::flush;
    return std::nullopt;
  }
}

}  // namespace rivok
