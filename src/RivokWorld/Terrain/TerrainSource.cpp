#include <exception>
#include <iostream>
#include <map>

#include "RivokCore/Maps/BuiltInPacks.hpp"
#include "RivokCore/Maps/MapFile.hpp"
#include "RivokCore/Maps/RouteDesign.hpp"
#include "RivokPlatform/Concurrency/LockedBox.hpp"
#include "RivokPlatform/Files/FileIO.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"
#include "RivokWorld/Maps/MapFolders.hpp"
#include "RivokWorld/Terrain/TerrainWorld.hpp"

namespace rivok {

namespace {

// A 4096 × 4096 picture of 16-bit samples is 32 MiB before compression; twice
// that leaves room for a poorly compressed one.
constexpr std::uint64_t maxHeightPictureBytes = std::uint64_t{64} << 20;

// Made once, never emptied: a picture is decoded once per data file or folder.
LockedBox<std::map<std::string, TerrainWorld::Source>>& terrainSourceCache() {
  static LockedBox<std::map<std::string, TerrainWorld::Source>> cache{{}};
  return cache;
}

std::optional<TerrainWorld::Source> cachedTerrainSource(const std::string& key) {
  return terrainSourceCache().withLock([&key](auto& cache) -> std::optional<TerrainWorld::Source> {
    const auto found = cache.find(key);
    if (found == cache.end()) return std::nullopt;
    return found->second;
  });
}

TerrainWorld::Source storeTerrainSource(const std::string& key, TerrainWorld::Source source) {
  terrainSourceCache().withLock([&key, &source](auto& cache) { cache.insert_or_assign(key, source); });
  return source;
}

// The folder's height picture on the base's placement, or none after the
// "[terrain]" line.
std::optional<HeightGrid> readTerrainGrid(const std::filesystem::path& folder,
                                          const MapWorld::TerrainBase& base, const std::string& name) {
  try {
    const Data bytes = readFileBounded(folder / HeightGrid::fileName, maxHeightPictureBytes);
    HeightGrid::Decoded decoded = HeightGrid::decodePNG(bytes, HeightGrid::maxSide);
    HeightGrid grid;
    grid.width = decoded.width;
    grid.height = decoded.height;
    grid.origin = {base.origin.x, base.origin.y};
    grid.cell = base.cell;
    grid.low = base.low;
    grid.high = base.high;
    grid.samples = std::move(decoded.samples);
    return grid;
  } catch (const std::exception& error) {
    std::cout << "[terrain] " << name << ": " << HeightGrid::fileName << " doesn't read: " << error.what()
              << '\n'
              << std::flush;
    return std::nullopt;
  }
}

// The world description of an installed map that only carries a terrain base.
std::optional<MapWorld> synthesisedTerrainWorld(const RouteDesign& design) {
  const MapWorld::TerrainBase& base = *design.terrainBase;
  JSONObject box;
  box.set("origin", JSONValue::pt(design.dataLo));
  box.set("size", JSONValue::num(design.dataSize));
  JSONObject baseObject;
  baseObject.set("origin", JSONValue::pt(base.origin));
  baseObject.set("cell", JSONValue::num(base.cell));
  baseObject.set("low", JSONValue::num(base.low));
  baseObject.set("high", JSONValue::num(base.high));
  JSONObject terrain;
  terrain.set("base", JSONValue::fromObject(std::move(baseObject)));
  if (design.terrainRoughness) {
    const MapWorld::TerrainRoughness& r = *design.terrainRoughness;
    JSONObject roughness;
    roughness.set("seed", JSONValue::num(static_cast<double>(r.seed)));
    roughness.set("origin", JSONValue::pt(r.origin));
    roughness.set("scale", JSONValue::num(r.scale));
    terrain.set("roughness", JSONValue::fromObject(std::move(roughness)));
  }
  JSONObject world;
  world.set("box", JSONValue::fromObject(std::move(box)));
  world.set("terrain", JSONValue::fromObject(std::move(terrain)));
  try {
    std::vector<MapIssue> issues;
    return MapWorld::read(JSONValue::fromObject(std::move(world)), "terrain", issues);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

TerrainWorld::Places TerrainWorld::Places::ofProcess() {
  Places places;
  places.pack = [](const RouteDesign& design) -> std::optional<Pack> {
    const BuiltInPacks::Pack* pack = BuiltInPacks::pack(design);
    if (pack == nullptr) return std::nullopt;
    return Pack{pack->folder, &pack->file.world};
  };
  places.installed = [](std::string_view mapID) { return MapFolders::installed(mapID); };
  return places;
}

std::optional<TerrainWorld::Source> TerrainWorld::source(const RouteDesign& design) {
  return source(design, Places::ofProcess());
}

std::optional<TerrainWorld::Source> TerrainWorld::source(const RouteDesign& design, const Places& places) {
  if (design.dataFile) {
    const std::string& key = *design.dataFile;
    if (auto cached = cachedTerrainSource(key)) return cached;
    const std::optional<Places::Pack> pack = places.pack ? places.pack(design) : std::nullopt;
    if (!pack || pack->world == nullptr) return std::nullopt;
    const MapWorld& world = *pack->world;
    const bool hasGrid = world.terrain && world.terrain->grid;
    if (!world.network && !hasGrid) return std::nullopt;
    Source source{world, std::nullopt};
    if (hasGrid) source.grid = readTerrainGrid(pack->folder, *world.terrain->grid, key);
    return storeTerrainSource(key, std::move(source));
  }

  if (!design.terrainBase || !places.installed) return std::nullopt;
  const std::optional<std::filesystem::path> folder = places.installed(design.id);
  if (!folder) return std::nullopt;
  const std::string key = folder->string();
  if (auto cached = cachedTerrainSource(key)) return cached;
  std::optional<HeightGrid> grid = readTerrainGrid(*folder, *design.terrainBase, design.id);
  if (!grid) return std::nullopt;
  std::optional<MapWorld> world = synthesisedTerrainWorld(design);
  if (!world) return std::nullopt;
  return storeTerrainSource(key, Source{std::move(*world), std::move(grid)});
}

}  // namespace rivok
