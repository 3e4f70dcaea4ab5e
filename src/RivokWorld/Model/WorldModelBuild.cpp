#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "RivokCore/Maps/MapTheme.hpp"
#include "RivokCore/Maps/RouteDesign.hpp"
#include "RivokCore/Settings/LaunchFlags.hpp"
#include "RivokPlatform/Time/Clock.hpp"
#include "RivokWorld/City/CityData.hpp"
#include "RivokWorld/City/GroundGrid.hpp"
#include "RivokWorld/Model/WorldLakes.hpp"
#include "RivokWorld/Model/WorldModel.hpp"
#include "RivokWorld/Route/PlaneMath.hpp"

namespace rivok {
namespace {

// A theme surface's tint: its colour, else white under a texture, else none.
std::optional<Float3> constructionSurfaceTint(const MapTheme::Surface& surface) {
  if (surface.color) return Atmosphere::lin(*surface.color, 1);
  if (surface.texture) return Float3{1, 1, 1};
  return std::nullopt;
}

// The route's name in a map id: the first non-empty piece before or between
// "@"s; the whole id when every piece is empty.
std::string_view constructionRouteName(std::string_view mapID) {
  std::size_t start = 0;
  while (start <= mapID.size()) {
    const std::size_t end = std::min(mapID.find('@', start), mapID.size());
    if (end > start) return mapID.substr(start, end - start);
    start = end + 1;
  }
  return mapID;
}

// A design point in the world, as the route map places map coordinates.
Float2 constructionWorldPoint(const RouteMap& route, Double2 p) {
  return route.world(p);
}

std::vector<Float2> constructionWorldPoints(const RouteMap& route, const std::vector<Double2>& points) {
  std::vector<Float2> out;
  out.reserve(points.size());
  for (const Double2& p : points) out.push_back(constructionWorldPoint(route, p));
  return out;
}

// One single-precision angle's cosine or sine, taken in double and rounded
// once, so no libm's float routines decide the bits.
float constructionCos(float angle) {
  return static_cast<float>(std::cos(static_cast<double>(angle)));
}
float constructionSin(float angle) {
  return static_cast<float>(std::sin(static_cast<double>(angle)));
}

WorldModel::Hill constructionHill(const RouteMap& route, Float2 unit, const MapWorld::Hill& hill) {
  WorldModel::Hill out;
  out.centre = constructionWorldPoint(route, hill.centre);
  const auto falloff = [](float u, double sigma) {
    const float s = u * static_cast<float>(sigma);
    const float s2 = std::max(s * s, 1.0f);
    return 1.0f / (2.0f * s2);
  };
  out.k = {falloff(unit.x, hill.sigma.x), falloff(unit.y, hill.sigma.y)};
  // Degrees to radians in double, then the single-precision angle.
  const float r = static_cast<float>(hill.rotation * 3.141592653589793 / 180.0);
  out.turn = {constructionCos(r), constructionSin(r)};
  out.height = static_cast<float>(route.relief * hill.height);
  return out;
}

WorldModel::Blocks constructionBlocks(const MapTheme& theme, const MapTheme::Blocks& blocks,
                                      const RouteDesign& design, const RouteMap& route, Float2 unit) {
  WorldModel::Blocks out;
  const float f = design.dataSize > 0 ? unit.x / static_cast<float>(design.dataSize) : 1.0f;
  out.size = static_cast<float>(blocks.size) * f;
  // The fallback is the theme's own size, before the scaling above.
  out.step = static_cast<float>(blocks.step ? *blocks.step : blocks.size);
  out.origin = route.world(design.unit({0, 0}));
  out.kindColour = Atmosphere::lin(theme.ground.color.value_or(0xB4B4B4u), 1);
  if (blocks.own) out.own = out.kindColour;
  if (blocks.stone) {
    out.stoneSteep = static_cast<float>(blocks.stone->steep.value_or(0.5));
    if (blocks.stone->deep) out.stoneDeep = static_cast<float>(*blocks.stone->deep);
  }
  if (blocks.sand) out.sandAbove = static_cast<float>(blocks.sand->above.value_or(2.0));
  out.snow = blocks.snow.has_value();
  return out;
}

bool constructionHas(const std::vector<Biome>& biomes, Biome biome) {
  return std::find(biomes.begin(), biomes.end(), biome) != biomes.end();
}

Atmosphere constructionAtmosphere(const WorldModel& w, const RouteDesign& design) {
  const Float2 d = w.route.main.direction(0);
  // atan2 of the single-precision direction, taken in double, rounded once.
  const float azimuth = static_cast<float>(std::atan2(static_cast<double>(d.x), static_cast<double>(-d.y)));
  const std::vector<Biome> biomes = w.plan.biomes();
  const bool snowy = constructionHas(biomes, Biome::snow) || constructionHas(biomes, Biome::alpine);
  Atmosphere atmosphere = Atmosphere::make(w.plan.time, w.plan.weather, azimuth, snowy, w.plan.isMars());
  if (w.city) {
    atmosphere.water = {atmosphere.water.x * 0.55f, atmosphere.water.y * 0.62f, atmosphere.water.z * 0.72f};
  }
  if (design.theme) design.theme->apply(atmosphere);
  return atmosphere;
}

std::optional<float> constructionWaterLevel(const WorldModel& w, const RouteDesign& design) {
  const float minH = w.route.minHeight;
  if (w.land && w.land->grid) return 0.0f;
  if (w.route.riverHalfWidth > 0) return minH - 3.2f;
  if (!design.coasts.empty()) return minH - 2.5f;
  if (w.plan.hasWater()) return constructionHas(w.plan.biomes(), Biome::coast) ? minH - 1.3f : minH - 4.0f;
  return std::nullopt;
}

float constructionSnowline(const WorldModel& w, const RouteDesign& design) {
  if (w.land && w.land->snowline) return *w.land->snowline;
  const float minH = w.route.minHeight;
  if (!design.snowline) return minH + (w.route.maxHeight - minH) * 0.62f + 150.0f;
  return static_cast<float>(w.route.relief * *design.snowline);
}

}  // namespace

WorldModel::Sources WorldModel::Sources::ofProcess() {
  Sources sources;
  sources.design = [](const CourseRequest& request) { return request.design(); };
  sources.places = TerrainWorld::Places::ofProcess();
  return sources;
}

std::shared_ptr<const WorldModel> WorldModel::make(const Course& course, const SceneryChoice& choice,
                                                   double relief) {
  return make(course, choice, relief, Sources::ofProcess());
}

std::shared_ptr<const WorldModel> WorldModel::make(const Course& course, const SceneryChoice& choice,
                                                   double relief, const Sources& sources) {
  const LaunchFlags& flags = sources.flags ? *sources.flags : LaunchFlags::process();

  // The course and its key.
  auto w = std::make_shared<WorldModel>(course);
  w->key = cacheKey(course, choice, relief);

  // The design and the theme's tints.
  const RouteDesign design = sources.design ? sources.design(course.request()) : course.request().design();
  const std::optional<MapTheme>& theme = design.theme;
  if (theme) {
    if (theme->ground.color) w->groundTint = Atmosphere::lin(*theme->ground.color, 1);
    w->groundTextured = theme->ground.texture.has_value();
    w->roadTint = constructionSurfaceTint(theme->road);
  }

  // The plan and a working route map.
  w->plan = WorldPlan::make(course, choice);
  RouteMap route = RouteMap::build(course, design, relief);

  // A map's terrain world, its network roads and their surfaces.
  if (const std::optional<TerrainWorld::Source> source = TerrainWorld::source(design, sources.places)) {
    w->land.emplace(*source, design, route);
    route.extras = w->land->networkLines(design, route.main.xz, route.main.h);
    w->surfaces = RoadSurfaces::build(*w->land);
  }

  // A city map's city, whose data square widens the route's bounds.
  if (const std::optional<CityData> data = CityData::load(design, flags)) {
    w->city = CityWorld::build(*data, design, route, flags);
    if (w->city) {
      const Float2 a = route.world(design.unit(design.dataLo));
      const Float2 b =
          route.world(design.unit({design.dataLo.x + design.dataSize, design.dataLo.y + design.dataSize}));
      route.worldLo = Float2{std::min(a.x, b.x), std::min(a.y, b.y)};
      route.worldHi = Float2{std::max(a.x, b.x), std::max(a.y, b.y)};
    }
  }

  // The route and the theme's zones along it.
  w->route = std::move(route);
  w->zones = ThemeZones::make(theme, constructionRouteName(course.request().mapID), w->route.main.length);
  if (w->zones) {
    for (const MapTheme::Surface& road : w->zones->roads())
      w->zoneRoadTints.push_back(constructionSurfaceTint(road));
  }

  // Lakes and their banks.
  {
    WorldLakes chosen =
        WorldLakes::choose(w->city ? &*w->city : nullptr, w->land ? &*w->land : nullptr, design, w->route);
    w->lakes = std::move(chosen.lakes);
    w->lakeBanks = std::move(chosen.banks);
  }

  // The world length of one map unit along each axis.
  const Float2 w00 = w->route.world({0, 0});
  const Float2 unit{plane::length(plane::sub(w->route.world({1, 0}), w00)),
                    plane::length(plane::sub(w->route.world({0, 1}), w00))};

  // Hills and coasts.
  for (const MapWorld::Hill& hill : design.hills) w->hills.push_back(constructionHill(w->route, unit, hill));
  {
    std::vector<GroundPolygon> coasts;
    coasts.reserve(design.coasts.size());
    for (const std::vector<Double2>& coast : design.coasts)
      coasts.emplace_back(constructionWorldPoints(w->route, coast));
    // Coasts too far apart to grid are left out, as a city too large to
    // grid is: construction never fails.
    try {
      w->coasts = PolygonIndex(std::move(coasts), 120);
    } catch (const GroundGridError&) {
      w->coasts = PolygonIndex{};
    }
  }

  // Block ground.
  if (theme && theme->ground.blocks)
    w->blocks = constructionBlocks(*theme, *theme->ground.blocks, design, w->route, unit);

  // The scene's seed (the multiplication wraps at 32 bits).
  w->seed = static_cast<std::uint32_t>(course.request().seed) * 625341585u;

  // Light, water and snow.
  w->atmosphere = constructionAtmosphere(*w, design);
  w->waterLevel = constructionWaterLevel(*w, design);
  w->snowline = constructionSnowline(*w, design);

  // The road index, the ground fields and the lakes' levels.
  w->index = RoadIndex(w->route, 3000);
  w->fields = FieldGrid::build(w->route, w->plan, w->course, w->land ? &*w->land : nullptr);
  {
    LakeLevels levels = LakeLevels::make(*w, design);
    w->lakeLevels = std::move(levels.levels);
    w->deepLakes = std::move(levels.deep);
  }

  if (flags.perf()) std::cout << w->diagnostics(sources.clock ? *sources.clock : systemClock()) << std::flush;
  return w;
}

}  // namespace rivok
