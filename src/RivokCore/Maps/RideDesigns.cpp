// Turning the routes of a map description into ride designs, and the small
// conversions the map export reverses (legs, biome names).

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "RivokCore/Vocabulary/MapColour.hpp"
#include "RivokCore/Maps/MapFile.hpp"
#include "RivokCore/Maps/RouteDesign.hpp"
#include "RivokPlatform/Numeric/NumericCast.hpp"
#include "RivokPlatform/Text/NumberText.hpp"

namespace rivok {

namespace {

// Bytes of the content hash that name an added map's designs.
constexpr std::size_t designHashBytes = 6;

Double2 unitPoint(const MapBox& box, Double2 metres) {
  const MapPoint unit = box.unit(MapPoint{metres.x, metres.y});
  return {unit.x, unit.y};
}

std::vector<Double2> unitPoints(const MapBox& box, const std::vector<Double2>& metres) {
  std::vector<Double2> out;
  out.reserve(metres.size());
  for (const Double2& point : metres) out.push_back(unitPoint(box, point));
  return out;
}

std::vector<Leg> designLegs(const std::vector<MapLeg>& legs) {
  std::vector<Leg> out;
  for (const MapLeg& leg : legs) {
    if (auto design = MapFile::designLeg(leg)) out.push_back(std::move(*design));
  }
  return out;
}

struct CityData {
  std::optional<std::string> dataFile;
  bool lumpChosen = false;
};

// The city data a route reads: the lump its `city` names, else the only city
// lump, else the map's own road network (named by the map id) when it has one.
CityData cityData(const MapFile& file, const MapRoute& route) {
  std::vector<const MapLump*> cities;
  for (const MapLump& lump : file.world.lumps) {
    if (lump.kind == "city") cities.push_back(&lump);
  }
  const MapLump* chosen = nullptr;
  if (route.city) {
    for (const MapLump* lump : cities) {
      if (lump->name == *route.city) {
        chosen = lump;
        break;
      }
    }
  }
  if (chosen == nullptr && cities.size() == 1) chosen = cities.front();
  if (chosen == nullptr) {
    if (file.world.network) return {file.id, false};
    return {std::nullopt, false};
  }
  std::string name = chosen->name;
  constexpr std::string_view suffix = ".json";
  if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
    name.resize(name.size() - suffix.size());
  }
  return {std::move(name), true};
}

int designIndex(const std::optional<std::int64_t>& index) {
  if (!index) return 0;
  if (auto narrow = narrowCast<int>(*index)) return *narrow;
  return *index < 0 ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
}

// The route with its scenery filled from the regions when it names none.
MapRoute withScenery(const MapWorld& world, const MapRoute& route) {
  MapRoute copy = route;
  if (copy.scenery.empty()) copy.scenery = MapFile::regionScenery(world, route);
  return copy;
}

void takeTerrain(RouteDesign& design, const MapWorld::Terrain& terrain, const MapBox& box) {
  for (const MapWorld::Lake& lake : terrain.lakes) {
    design.lakes.push_back(DesignLake{
        .name = lake.name,
        .points = unitPoints(box, lake.points),
        .level = lake.level,
        .bank = lake.bank,
        .depth = lake.depth,
        .shore = lake.shore ? MapColour::parse(*lake.shore) : std::nullopt,
    });
  }
  for (const MapWorld::Hill& hill : terrain.hills) {
    MapWorld::Hill unitHill = hill;
    unitHill.centre = unitPoint(box, hill.centre);
    unitHill.sigma = Double2{hill.sigma.x / box.size, hill.sigma.y / box.size};
    design.hills.push_back(unitHill);
  }
  for (const auto& coast : terrain.coasts) design.coasts.push_back(unitPoints(box, coast));
  design.snowline = terrain.snowline;
  design.terrainBase = terrain.grid;
  design.terrainRoughness = terrain.roughness;
}

}  // namespace

// MARK: Biome names

std::string_view fileName(Biome biome) {
  switch (biome) {
    case Biome::coast: return "coast";
    case Biome::village: return "village";
    case Biome::forest: return "forest";
    case Biome::desert: return "desert";
    case Biome::alpine: return "alpine";
    case Biome::snow: return "snow";
    case Biome::city: return "city";
    case Biome::grid: return "grid";
    case Biome::mars: return "mars";
  }
  return {};
}

std::optional<Biome> biomeFromFileName(std::string_view name) {
  for (const auto& entry : EnumTraits<Biome>::table) {
    if (fileName(entry.first) == name) return entry.first;
  }
  return std::nullopt;
}

// MARK: Legs

MapLeg MapFile::mapLeg(const rivok::Leg& leg) {
  return MapLeg{leg.metres, leg.grade, leg.name, leg.kind == rivok::Leg::Kind::sprint ? "sprint" : "road"};
}

std::optional<rivok::Leg> MapFile::designLeg(const MapLeg& leg) {
  rivok::Leg::Kind kind;
  if (leg.kind == "road") {
    kind = rivok::Leg::Kind::road;
  } else if (leg.kind == "sprint") {
    kind = rivok::Leg::Kind::sprint;
  } else {
    return std::nullopt;
  }
  return rivok::Leg{leg.length, leg.grade, leg.name, kind};
}

// MARK: Designs

std::string MapFile::designID(std::string_view route, ByteView contentHash) {
  return std::string(route) + "@" + hex(contentHash.first(std::min(contentHash.size(), designHashBytes)));
}

bool MapFile::inSight(Double2 unit) {
  return unit.x > -0.03 && unit.x < 1.03 && unit.y > -0.03 && unit.y < 1.03;
}

RouteDesign RouteDesign::fromMap(const MapFile& file, const MapRoute& route, const std::optional<std::string>& id) {
  const MapWorld& world = file.world;
  const MapBox& box = route.unitBox(world);
  const CityData city = cityData(file, route);

  RouteDesign design;
  design.id = id.value_or(route.id);
  design.index = designIndex(route.index);
  design.name = route.name;
  design.blurb = route.blurb;
  design.isLoop = true;
  for (const std::string& name : route.scenery) {
    if (auto biome = biomeFromFileName(name)) design.lockedTo.push_back(*biome);
  }
  for (const std::string& name : route.suits) {
    if (auto type = enumFromRaw<CourseType>(name)) design.suits.push_back(*type);
  }
  design.points = unitPoints(box, route.points);
  for (const MapFork& fork : route.forks) {
    design.splits.push_back(SplitDesign{
        .u0 = fork.start,
        .u1 = fork.end,
        .alt = unitPoints(box, fork.points),
        .altLegs = designLegs(fork.legs),
        .altName = fork.name,
        .altNodes = fork.nodes,
    });
  }
  design.startAt = route.startAt;
  design.legs = designLegs(route.legs);
  for (const MapWind& wind : route.wind) {
    design.wind.push_back(WindZone{.u0 = wind.start, .u1 = wind.end, .speed = wind.speed, .fromDeg = wind.from});
  }
  design.metresPerUnit = box.size;
  if (!world.rivers.empty()) {
    design.river = unitPoints(box, world.rivers.front().points);
    design.riverWidth = world.rivers.front().width;
  }
  for (const MapWorld::Landmark& landmark : world.landmarks) {
    const Double2 at = unitPoint(box, landmark.at);
    if (MapFile::inSight(at)) design.landmarks.push_back(LandmarkSpot{landmark.kind, at, landmark.yaw});
  }
  design.dataFile = city.dataFile;
  if (design.dataFile) {
    design.dataLo = Double2{box.origin.x, box.origin.y};
    design.dataSize = box.size;
  }
  if (world.geo) design.geoOrigin = Double2{world.geo->origin[0], world.geo->origin[1]};
  for (const MapStreet& street : route.streets) design.streets.push_back(StreetSpan{street.start, street.name});
  design.nodes = route.nodes;
  design.startHeight = route.startHeight;
  design.racing = route.racing;
  for (const MapWorld::Region& region : world.regions) {
    design.regions.push_back(MapRegion{
        .name = region.name,
        .biome = biomeFromFileName(region.biome).value_or(Biome::village),
        .centre = region.centre,
        .radius = region.radius,
    });
  }
  design.followRegions = world.followRegions;
  design.tightestBend = world.tightestBend;
  design.oneRoadBothWays = world.oneRoadBothWays.value_or(city.lumpChosen);
  design.labels = route.labels;
  design.routeTimes = route.time;
  design.routeWeather = route.weather;
  return design;
}

std::vector<RouteDesign> MapFile::rideDesigns(const Origin& origin, const std::optional<MapTheme>& theme,
                                              const std::vector<MapSkin>& skins,
                                              const std::vector<MapCastRider>& cast) const {
  std::vector<RouteDesign> designs;
  designs.reserve(routes.size());
  for (const MapRoute& original : routes) {
    const MapRoute route = withScenery(world, original);
    const MapBox& box = route.unitBox(world);
    RouteDesign design;
    if (const auto* added = std::get_if<Origin::Added>(&origin.source)) {
      design = RouteDesign::fromMap(*this, route, designID(route.id, added->contentHash));
      design.index = 0;
      design.dataFile = std::nullopt;
      if (world.terrain) takeTerrain(design, *world.terrain, box);
    } else {
      design = RouteDesign::fromMap(*this, route);
      design.dataFile = std::get<Origin::BuiltIn>(origin.source).pack;
    }
    design.dataLo = Double2{box.origin.x, box.origin.y};
    design.dataSize = box.size;
    design.theme = theme;
    design.skins = skins;
    design.cast = cast;
    designs.push_back(std::move(design));
  }
  return designs;
}

std::vector<RouteDesign> MapFile::designs(const std::optional<Data>& contentHash) const {
  std::vector<RouteDesign> designs;
  designs.reserve(routes.size());
  for (const MapRoute& route : routes) {
    std::optional<std::string> id;
    if (contentHash) id = designID(route.id, *contentHash);
    designs.push_back(RouteDesign::fromMap(*this, route, id));
  }
  return designs;
}

}  // namespace rivok
