// The rules of a description's world: its box and place, the terrain,
// regions, rivers, landmarks, the road network, villages and lumps.

#include <cmath>
#include <string>

#include "RivokCore/Vocabulary/MapColour.hpp"
#include "RivokCore/Maps/MapPackage.hpp"
#include "RivokCore/Validation/MapChecker.hpp"
#include "RivokPlatform/Numeric/NumericCast.hpp"
#include "RivokPlatform/Text/GroupedInteger.hpp"
#include "RivokPlatform/Text/Joined.hpp"

namespace rivok {

namespace {

// Ends included; NaN fails.
bool within(double value, double low, double high) {
  return value >= low && value <= high;
}

bool nearEarth(Double2 at) {
  return std::abs(at.x) <= 10'000'000 && std::abs(at.y) <= 10'000'000;
}

std::string worldIndexed(std::string_view list, std::size_t i) {
  return "world." + std::string(list) + "[" + mapnumbers::plain(static_cast<std::int64_t>(i)) + "]";
}

constexpr std::string_view heightRange = "a height from -500 to 9,000 m";
constexpr std::string_view seedRange = "a whole number from 0 to 4,294,967,295";
constexpr std::string_view tooFarAway = "is more than 10,000 km away";

}  // namespace

void MapValidation::Checker::world(const std::optional<std::set<std::string>>& landmarkKinds,
                                   const std::optional<std::set<std::string>>& villageKinds) {
  const MapWorld& world = file.world;

  if (!within(world.box.size, limits.minBox, limits.maxBox)) {
    error("world.box.size", mapnumbers::whole(world.box.size) + " m: a world's box is " +
                                mapnumbers::whole(limits.minBox) + " m to " +
                                mapnumbers::whole(limits.maxBox / 1000) + " km across");
  }
  if (!nearEarth({world.box.origin.x, world.box.origin.y}))
    error("world.box.origin", std::string(tooFarAway));
  if (world.geo && !(std::abs(world.geo->origin[0]) <= 85 && std::abs(world.geo->origin[1]) <= 180)) {
    error("world.geo.origin", "expected [latitude, longitude] in degrees");
  }

  if (world.terrain) {
    const MapWorld::Terrain& terrain = *world.terrain;
    if (!within(terrain.base, -500, 9000)) error("world.terrain.base", std::string(heightRange));

    counted(terrain.hills.size(), limits.hills, "world.terrain.hills", "hills");
    for (std::size_t i = 0; i < terrain.hills.size(); ++i) {
      const MapWorld::Hill& hill = terrain.hills[i];
      const std::string path = worldIndexed("terrain.hills", i);
      position(hill.centre, path + ".centre");
      if (!within(hill.sigma.x, 1, 100'000) || !within(hill.sigma.y, 1, 100'000)) {
        error(path + ".sigma", "each from 1 m to 100 km");
      }
      if (!within(hill.height, -3000, 9000)) error(path + ".height", "from -3,000 to 9,000 m");
    }

    counted(terrain.coasts.size(), limits.coasts, "world.terrain.coasts", "coasts");
    for (std::size_t i = 0; i < terrain.coasts.size(); ++i) {
      points(terrain.coasts[i], worldIndexed("terrain.coasts", i), 3, limits.polygonPoints);
    }

    counted(terrain.lakes.size(), limits.lakes, "world.terrain.lakes", "lakes");
    for (std::size_t i = 0; i < terrain.lakes.size(); ++i) {
      const MapWorld::Lake& lake = terrain.lakes[i];
      const std::string path = worldIndexed("terrain.lakes", i);
      points(lake.points, path + ".points", 3, limits.polygonPoints);
      if (!within(lake.level, -500, 9000)) error(path + ".level", std::string(heightRange));
      if (lake.name) text(*lake.name, path + ".name", MapText::Kind::label);
      if (lake.bank && !within(*lake.bank, 1, 500)) error(path + ".bank", "from 1 to 500 m");
      if (lake.depth && !within(*lake.depth, 0.2, 200)) error(path + ".depth", "from 0.2 to 200 m");
      if (lake.shore && !MapColour::parse(*lake.shore))
        error(path + ".shore", "expected a colour, \"#rrggbb\"");
    }

    if (terrain.grid) {
      const MapWorld::TerrainBase& grid = *terrain.grid;
      position(grid.origin, "world.terrain.base.origin");
      if (!within(grid.cell, 1, 1000)) error("world.terrain.base.cell", "from 1 to 1,000 m between samples");
      if (!within(grid.low, -12'000, 9000) || !within(grid.high, -12'000, 9000)) {
        error("world.terrain.base", "low and high are heights from -12,000 to 9,000 m");
      }
      if (!(grid.low < grid.high)) error("world.terrain.base.high", "must be above low");
    }

    counted(terrain.islets.size(), limits.islets, "world.terrain.islets", "islets");
    for (std::size_t i = 0; i < terrain.islets.size(); ++i) {
      const MapWorld::Islet& islet = terrain.islets[i];
      const std::string path = worldIndexed("terrain.islets", i);
      position(islet.at, path + ".at");
      if (!within(islet.radius, 1, 5000)) error(path + ".radius", "from 1 to 5,000 m");
      if (!within(islet.height, 0, 2000)) error(path + ".height", "from 0 to 2,000 m");
    }

    // Sea rocks are small: four of them for every islet allowed.
    const std::int64_t rockLimit =
        addSaturating<std::int64_t>(addSaturating<std::int64_t>(limits.islets, limits.islets),
                                    addSaturating<std::int64_t>(limits.islets, limits.islets));
    counted(terrain.rocks.size(), rockLimit, "world.terrain.rocks", "rocks");
    for (std::size_t i = 0; i < terrain.rocks.size(); ++i) {
      const MapWorld::SeaRock& rock = terrain.rocks[i];
      const std::string path = worldIndexed("terrain.rocks", i);
      position(rock.at, path + ".at");
      if (!within(rock.radius, 0.5, 100)) error(path + ".radius", "from 0.5 to 100 m");
      if (!within(rock.height, 0.5, 300)) error(path + ".height", "from 0.5 to 300 m");
      if (rock.seed < 0 || rock.seed > 4'294'967'295) error(path + ".seed", std::string(seedRange));
    }

    if (terrain.snowline && !within(*terrain.snowline, -500, 9000)) {
      error("world.terrain.snowline", std::string(heightRange));
    }

    if (terrain.roughness) {
      const MapWorld::TerrainRoughness& roughness = *terrain.roughness;
      if (roughness.seed < 0 || roughness.seed > 4'294'967'295) {
        error("world.terrain.roughness.seed", std::string(seedRange));
      }
      if (!nearEarth(roughness.origin)) error("world.terrain.roughness.origin", std::string(tooFarAway));
      if (!within(roughness.scale, 0.5, 2)) error("world.terrain.roughness.scale", "from 0.5 to 2");
      if (!terrain.grid) {
        warning(
            "world.terrain.roughness",
            "only goes on top of a height grid (world.terrain.base as an object); without one the regions' "
            "roughness is drawn anyway");
      }
    }
  }

  counted(world.regions.size(), limits.regions, "world.regions", "regions");
  for (std::size_t i = 0; i < world.regions.size(); ++i) {
    const MapWorld::Region& region = world.regions[i];
    const std::string path = worldIndexed("regions", i);
    text(region.name, path + ".name", MapText::Kind::label);
    if (!biomeFromFileName(region.biome)) {
      warning(path + ".biome",
              "\"" + region.biome + "\" isn't a biome this version knows; it's countryside here");
    }
    position(region.centre, path + ".centre");
    if (!within(region.radius, 1, 1'000'000)) error(path + ".radius", "from 1 m to 1,000 km");
    if (region.flavour && !flavours().contains(*region.flavour)) {
      warning(path + ".flavour",
              "\"" + *region.flavour + "\" isn't a feel this version knows (" +
                  joined(std::vector<std::string>(flavours().begin(), flavours().end()), ", ") + ")");
    }
  }

  counted(world.rivers.size(), limits.rivers, "world.rivers", "rivers");
  for (std::size_t i = 0; i < world.rivers.size(); ++i) {
    const MapWorld::River& river = world.rivers[i];
    const std::string path = worldIndexed("rivers", i);
    points(river.points, path + ".points", 2, limits.polygonPoints);
    if (!within(river.width, 1, 5000)) error(path + ".width", "from 1 to 5,000 m");
    if (river.name) text(*river.name, path + ".name", MapText::Kind::label);
  }
  if (world.rivers.size() > 1) warning("world.rivers", "this version draws the first river only");

  counted(world.landmarks.size(), limits.landmarks, "world.landmarks", "landmarks");
  for (std::size_t i = 0; i < world.landmarks.size(); ++i) {
    const MapWorld::Landmark& landmark = world.landmarks[i];
    const std::string path = worldIndexed("landmarks", i);
    if (!MapText::isNodeID(landmark.kind)) {
      error(path + ".kind", mapNodeIDMessage(landmark.kind));
    } else if (landmarkKinds && !landmarkKinds->contains(landmark.kind)) {
      warning(path + ".kind",
              landmarkKinds->empty()
                  ? "\"" + landmark.kind + "\" isn't drawn: the map has no landmarks.json to draw it from"
                  : "\"" + landmark.kind +
                        "\" isn't a kind of landmark in the map's landmarks.json, so it isn't drawn");
    }
    position(landmark.at, path + ".at");
  }

  if (world.network) network(world.network->nodes, world.network->roads);

  if (world.followRegions && world.regions.empty()) {
    warning("world.followRegions", "has no regions to follow: add world.regions");
  }
  if (world.regionsFollowGround && (world.regions.empty() || !world.terrain || !world.terrain->grid)) {
    warning("world.regionsFollowGround",
            "needs world.regions and a height grid (world.terrain.base, heights.png) to follow");
  }
  if (world.tightestBend && !within(*world.tightestBend, 5, 100)) {
    error("world.tightestBend", "a radius from 5 to 100 m");
  }

  counted(world.villages.size(), limits.regions, "world.villages", "villages");
  for (std::size_t i = 0; i < world.villages.size(); ++i) {
    const MapWorld::Village& village = world.villages[i];
    const std::string path = worldIndexed("villages", i);
    text(village.name, path + ".name", MapText::Kind::label);
    if (villageKinds && !villageKinds->contains(village.kind)) {
      warning(path + ".kind",
              villageKinds->empty()
                  ? "\"" + village.kind + "\" isn't built: the map has no villages.json to build it from"
                  : "\"" + village.kind + "\" isn't a kind of village in the map's villages.json (" +
                        joined(std::vector<std::string>(villageKinds->begin(), villageKinds->end()), ", ") +
                        ")");
    }
    position(village.centre, path + ".centre");
    if (!within(village.radius, 20, 5000)) error(path + ".radius", "from 20 to 5,000 m");
    if (village.square && !within(*village.square, 5, 1000)) error(path + ".square", "from 5 to 1,000 m");
  }

  std::set<std::string> lumpNames;
  for (std::size_t i = 0; i < world.lumps.size(); ++i) {
    const MapLump& lump = world.lumps[i];
    const std::string path = worldIndexed("lumps", i);
    if (!MapPackage::isEntryName(lump.name) || lump.name == MapPackage::mapEntry ||
        lump.name == MapPackage::signaturesEntry) {
      error(path + ".name", "\"" + lump.name +
                                "\" isn't allowed: 1–64 characters of a–z, 0–9, '.', '_' and '-', and not "
                                "map.json or signatures.json");
    }
    if (!lumpNames.insert(lump.name).second) error(path + ".name", "\"" + lump.name + "\" is named twice");
    if (!lumpKinds().contains(lump.kind)) {
      warning(path + ".kind",
              "\"" + lump.kind + "\" isn't a kind of lump this version uses; it's carried but not read");
    }
    const auto digest = dataFromHex(lump.sha256);
    if (!digest || digest->size() != 32) error(path + ".sha256", "expected 64 hex characters");
    if (lump.bytes < 0 || lump.bytes > limits.lumpBytes) {
      error(path + ".bytes", "from 0 to " + formatGroupedInteger(limits.lumpBytes));
    }
  }
}

}  // namespace rivok
