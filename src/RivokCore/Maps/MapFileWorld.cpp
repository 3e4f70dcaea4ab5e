#include "RivokCore/Maps/MapFileWorld.hpp"

#include <utility>

#include "RivokCore/Maps/MapFile.hpp"
#include "RivokPlatform/Json/JSONFields.hpp"

namespace rivok {

namespace {

using Warnings = std::vector<MapIssue>;

/// "Mark it used; absent or null gives none; otherwise a required number."
std::optional<double> optNumber(JSONFields& fields, std::string_view key) {
  if (std::optional<JSONValue> value = fields.value(key)) {
    return JSONValue::number(*value, fields.at(key));
  }
  return std::nullopt;
}

/// Reads an optional list of records with their own readers.
template <class Record>
std::vector<Record> optRecords(JSONFields& fields, std::string_view key, Warnings& warnings) {
  return fields.optList(key, [&](const JSONValue& item, std::string_view path) {
    return Record::read(item, path, warnings);
  });
}

template <class Record>
void setRecords(JSONObjectBuilder& out, std::string key, const std::vector<Record>& records) {
  std::vector<JSONValue> items;
  items.reserve(records.size());
  for (const Record& record : records) {
    items.push_back(record.json());
  }
  out.setList(std::move(key), std::move(items));
}

void setOptNumber(JSONObjectBuilder& out, std::string key, const std::optional<double>& value) {
  if (value) {
    out.set(std::move(key), JSONValue::num(*value));
  }
}

JSONValue integerValue(std::int64_t value) { return JSONValue::num(static_cast<double>(value)); }

MapGeo readGeo(const JSONValue& value, std::string_view path, Warnings& warnings) {
  JSONFields fields(value, path);
  const Double2 origin = fields.point("origin");
  MapFile::unknown(fields, warnings);
  MapGeo geo;
  geo.origin = {origin.x, origin.y};
  return geo;
}

MapWorld::TerrainRoughness readRoughness(const JSONValue& value, std::string_view path, Warnings& warnings) {
  JSONFields fields(value, path);
  MapWorld::TerrainRoughness roughness;
  roughness.seed = fields.integer("seed");
  roughness.origin = fields.point("origin");
  roughness.scale = fields.number("scale", 1);
  MapFile::unknown(fields, warnings);
  return roughness;
}

MapWorld::TerrainBase readGrid(const JSONValue& value, std::string_view path, Warnings& warnings) {
  JSONFields fields(value, path);
  MapWorld::TerrainBase grid;
  grid.origin = fields.point("origin");
  grid.cell = fields.number("cell");
  grid.low = fields.number("low");
  grid.high = fields.number("high");
  MapFile::unknown(fields, warnings);
  return grid;
}

std::vector<Double2> readCoast(const JSONValue& value, std::string_view path) {
  return JSONValue::list(value, path, JSONValue::point);
}

}  // namespace

// MARK: Lump

MapLump MapLump::read(const JSONValue& value, std::string_view path, Warnings& warnings) {
  JSONFields fields(value, path);
  MapLump lump;
  lump.name = fields.string("name");
  lump.kind = fields.string("kind");
  lump.sha256 = fields.string("sha256");
  lump.bytes = fields.integer("bytes");
  MapFile::unknown(fields, warnings);
  return lump;
}

JSONValue MapLump::json() const {
  JSONObjectBuilder out;
  out.set("name", JSONValue::fromString(name));
  out.set("kind", JSONValue::fromString(kind));
  out.set("sha256", JSONValue::fromString(sha256));
  out.set("bytes", integerValue(bytes));
  return out.value();
}

// MARK: Terrain records

MapWorld::Hill MapWorld::Hill::read(const JSONValue& value, std::string_view path, Warnings& warnings) {
  JSONFields fields(value, path);
  Hill hill;
  hill.centre = fields.point("centre");
  hill.sigma = fields.point("sigma");
  hill.rotation = fields.number("rotation", 0);
  hill.height = fields.number("height");
  MapFile::unknown(fields, warnings);
  return hill;
}

JSONValue MapWorld::Hill::json() const {
  JSONObjectBuilder out;
  out.set("centre", JSONValue::pt(centre));
  out.set("sigma", JSONValue::pt(sigma));
  out.set("rotation", rotation, 0);
  out.set("height", JSONValue::num(height));
  return out.value();
}

MapWorld::Lake MapWorld::Lake::read(const JSONValue& value, std::string_view path, Warnings& warnings) {
  JSONFields fields(value, path);
  Lake lake;
  lake.name = fields.optString("name");
  lake.points = fields.points("points");
  lake.level = fields.number("level");
  lake.bank = optNumber(fields, "bank");
  lake.depth = optNumber(fields, "depth");
  lake.shore = fields.optString("shore");
  MapFile::unknown(fields, warnings);
  return lake;
}

JSONValue MapWorld::Lake::json() const {
  JSONObjectBuilder out;
  out.set("name", name);
  out.set("points", JSONValue::pts(points));
  out.set("level", JSONValue::num(level));
  setOptNumber(out, "bank", bank);
  setOptNumber(out, "depth", depth);
  out.set("shore", shore);
  return out.value();
}

MapWorld::Islet MapWorld::Islet::read(const JSONValue& value, std::string_view path, Warnings& warnings) {
  JSONFields fields(value, path);
  Islet islet;
  islet.at = fields.point("at");
  islet.radius = fields.number("radius");
  islet.height = fields.number("height");
  islet.wooded = fields.boolean("wooded", false);
  MapFile::unknown(fields, warnings);
  return islet;
}

JSONValue MapWorld::Islet::json() const {
  JSONObjectBuilder out;
  out.set("at", JSONValue::pt(at));
  out.set("radius", JSONValue::num(radius));
  out.set("height", JSONValue::num(height));
  if (wooded) {
    out.set("wooded", JSONValue::fromBool(true));
  }
  return out.value();
}

MapWorld::SeaRock MapWorld::SeaRock::read(const JSONValue& value, std::string_view path, Warnings& warnings) {
  JSONFields fields(value, path);
  SeaRock rock;
  rock.at = fields.point("at");
  rock.radius = fields.number("radius");
  rock.height = fields.number("height");
  rock.seed = fields.optInteger("seed").value_or(0);
  MapFile::unknown(fields, warnings);
  return rock;
}

JSONValue MapWorld::SeaRock::json() const {
  JSONObjectBuilder out;
  out.set("at", JSONValue::pt(at));
  out.set("radius", JSONValue::num(radius));
  out.set("height", JSONValue::num(height));
  out.set("seed", integerValue(seed));
  return out.value();
}

MapWorld::Terrain MapWorld::Terrain::read(const JSONValue& value, std::string_view path, Warnings& warnings) {
  JSONFields fields(value, path);
  Terrain terrain;
  if (std::optional<JSONValue> roughness = fields.value("roughness")) {
    terrain.roughness = readRoughness(*roughness, fields.at("roughness"), warnings);
  }
  // "base" is either the flat height or, as an object, the height grid.
  std::optional<JSONValue> base = fields.value("base");
  if (base && base->ifObject() != nullptr) {
    terrain.grid = readGrid(*base, fields.at("base"), warnings);
  } else {
    terrain.base = fields.number("base", 0);
  }
  terrain.hills = optRecords<Hill>(fields, "hills", warnings);
  terrain.coasts = fields.optList("coasts", readCoast);
  terrain.lakes = optRecords<Lake>(fields, "lakes", warnings);
  terrain.islets = optRecords<Islet>(fields, "islets", warnings);
  terrain.rocks = optRecords<SeaRock>(fields, "rocks", warnings);
  terrain.snowline = optNumber(fields, "snowline");
  MapFile::unknown(fields, warnings);
  return terrain;
}

JSONValue MapWorld::Terrain::json() const {
  JSONObjectBuilder out;
  if (roughness) {
    JSONObjectBuilder rough;
    rough.set("seed", integerValue(roughness->seed));
    rough.set("origin", JSONValue::pt(roughness->origin));
    rough.set("scale", roughness->scale, 1);
    out.set("roughness", rough.value());
  }
  if (grid) {
    JSONObjectBuilder heights;
    heights.set("origin", JSONValue::pt(grid->origin));
    heights.set("cell", JSONValue::num(grid->cell));
    heights.set("low", JSONValue::num(grid->low));
    heights.set("high", JSONValue::num(grid->high));
    out.set("base", heights.value());
  } else {
    out.set("base", base, 0);
  }
  setRecords(out, "hills", hills);
  std::vector<JSONValue> coastItems;
  coastItems.reserve(coasts.size());
  for (const std::vector<Double2>& coast : coasts) {
    coastItems.push_back(JSONValue::pts(coast));
  }
  out.setList("coasts", std::move(coastItems));
  setRecords(out, "lakes", lakes);
  setRecords(out, "islets", islets);
  setRecords(out, "rocks", rocks);
  setOptNumber(out, "snowline", snowline);
  return out.value();
}

// MARK: Scenery records

MapWorld::Region MapWorld::Region::read(const JSONValue& value, std::string_view path, Warnings& warnings) {
  JSONFields fields(value, path);
  Region region;
  region.name = fields.string("name");
  region.biome = fields.string("biome");
  region.centre = fields.point("centre");
  region.radius = fields.number("radius");
  region.flavour = fields.optString("flavour");
  MapFile::unknown(fields, warnings);
  return region;
}

JSONValue MapWorld::Region::json() const {
  JSONObjectBuilder out;
  out.set("name", JSONValue::fromString(name));
  out.set("biome", JSONValue::fromString(biome));
  out.set("centre", JSONValue::pt(centre));
  out.set("radius", JSONValue::num(radius));
  out.set("flavour", flavour);
  return out.value();
}

MapWorld::River MapWorld::River::read(const JSONValue& value, std::string_view path, Warnings& warnings) {
  JSONFields fields(value, path);
  River river;
  river.name = fields.optString("name");
  river.points = fields.points("points");
  river.width = fields.number("width");
  MapFile::unknown(fields, warnings);
  return river;
}

JSONValue MapWorld::River::json() const {
  JSONObjectBuilder out;
  out.set("name", name);
  out.set("points", JSONValue::pts(points));
  out.set("width", JSONValue::num(width));
  return out.value();
}

MapWorld::Landmark MapWorld::Landmark::read(const JSONValue& value, std::string_view path, Warnings& warnings) {
  JSONFields fields(value, path);
  Landmark landmark;
  landmark.kind = fields.string("kind");
  landmark.at = fields.point("at");
  landmark.yaw = fields.number("yaw", 0);
  MapFile::unknown(fields, warnings);
  return landmark;
}

JSONValue MapWorld::Landmark::json() const {
  JSONObjectBuilder out;
  out.set("kind", JSONValue::fromString(kind));
  out.set("at", JSONValue::pt(at));
  out.set("yaw", yaw, 0);
  return out.value();
}

MapWorld::Village MapWorld::Village::read(const JSONValue& value, std::string_view path, Warnings& warnings) {
  JSONFields fields(value, path);
  Village village;
  village.name = fields.string("name");
  village.kind = fields.string("kind");
  village.centre = fields.point("centre");
  village.radius = fields.number("radius");
  village.square = optNumber(fields, "square");
  MapFile::unknown(fields, warnings);
  return village;
}

JSONValue MapWorld::Village::json() const {
  JSONObjectBuilder out;
  out.set("name", JSONValue::fromString(name));
  out.set("kind", JSONValue::fromString(kind));
  out.set("centre", JSONValue::pt(centre));
  out.set("radius", JSONValue::num(radius));
  setOptNumber(out, "square", square);
  return out.value();
}

// MARK: World

MapWorld MapWorld::read(const JSONValue& value, std::string_view path, Warnings& warnings) {
  JSONFields fields(value, path);
  MapWorld world;
  world.box = MapFile::readBox(fields.need("box"), fields.at("box"), warnings);
  if (std::optional<JSONValue> geo = fields.value("geo")) {
    world.geo = readGeo(*geo, fields.at("geo"), warnings);
  }
  if (std::optional<JSONValue> terrain = fields.value("terrain")) {
    world.terrain = Terrain::read(*terrain, fields.at("terrain"), warnings);
  }
  world.regions = optRecords<Region>(fields, "regions", warnings);
  world.rivers = optRecords<River>(fields, "rivers", warnings);
  world.landmarks = optRecords<Landmark>(fields, "landmarks", warnings);
  if (std::optional<JSONValue> network = fields.value("network")) {
    world.network = MapNetwork::read(*network, fields.at("network"), warnings);
  }
  world.lumps = optRecords<MapLump>(fields, "lumps", warnings);
  world.villages = optRecords<Village>(fields, "villages", warnings);
  world.followRegions = fields.boolean("followRegions", false);
  world.regionsFollowGround = fields.boolean("regionsFollowGround", false);
  world.tightestBend = optNumber(fields, "tightestBend");
  if (std::optional<JSONValue> both = fields.value("oneRoadBothWays")) {
    world.oneRoadBothWays = JSONValue::boolean(*both, fields.at("oneRoadBothWays"));
  }
  MapFile::unknown(fields, warnings);
  return world;
}

JSONValue MapWorld::json() const {
  JSONObjectBuilder out;
  out.set("box", MapFile::boxJSON(box));
  if (geo) {
    JSONObjectBuilder geoOut;
    geoOut.set("origin", JSONValue::pt(Double2{geo->origin[0], geo->origin[1]}));
    out.set("geo", geoOut.value());
  }
  if (terrain) {
    out.set("terrain", terrain->json());
  }
  setRecords(out, "regions", regions);
  setRecords(out, "rivers", rivers);
  setRecords(out, "landmarks", landmarks);
  if (network) {
    out.set("network", network->json());
  }
  setRecords(out, "lumps", lumps);
  setRecords(out, "villages", villages);
  if (followRegions) {
    out.set("followRegions", JSONValue::fromBool(true));
  }
  if (regionsFollowGround) {
    out.set("regionsFollowGround", JSONValue::fromBool(true));
  }
  setOptNumber(out, "tightestBend", tightestBend);
  if (oneRoadBothWays) {
    out.set("oneRoadBothWays", JSONValue::fromBool(*oneRoadBothWays));
  }
  return out.value();
}

}  // namespace rivok

// MARK: Hashing, fields in declaration order

std::size_t std::hash<rivok::MapLump>::operator()(const rivok::MapLump& lump) const noexcept {
  return rivok::hashFields<4>(lump);
}

std::size_t std::hash<rivok::MapWorld::TerrainBase>::operator()(const rivok::MapWorld::TerrainBase& grid) const noexcept {
  return rivok::hashFields<4>(grid);
}

std::size_t std::hash<rivok::MapWorld::TerrainRoughness>::operator()(
    const rivok::MapWorld::TerrainRoughness& roughness) const noexcept {
  return rivok::hashFields<3>(roughness);
}

std::size_t std::hash<rivok::MapWorld::Hill>::operator()(const rivok::MapWorld::Hill& hill) const noexcept {
  return rivok::hashFields<4>(hill);
}

std::size_t std::hash<rivok::MapWorld::Lake>::operator()(const rivok::MapWorld::Lake& lake) const noexcept {
  return rivok::hashFields<6>(lake);
}

std::size_t std::hash<rivok::MapWorld::Islet>::operator()(const rivok::MapWorld::Islet& islet) const noexcept {
  return rivok::hashFields<4>(islet);
}

std::size_t std::hash<rivok::MapWorld::SeaRock>::operator()(const rivok::MapWorld::SeaRock& rock) const noexcept {
  return rivok::hashFields<4>(rock);
}

std::size_t std::hash<rivok::MapWorld::Terrain>::operator()(const rivok::MapWorld::Terrain& terrain) const noexcept {
  return rivok::hashFields<9>(terrain);
}

std::size_t std::hash<rivok::MapWorld::Region>::operator()(const rivok::MapWorld::Region& region) const noexcept {
  return rivok::hashFields<5>(region);
}

std::size_t std::hash<rivok::MapWorld::River>::operator()(const rivok::MapWorld::River& river) const noexcept {
  return rivok::hashFields<3>(river);
}

std::size_t std::hash<rivok::MapWorld::Landmark>::operator()(const rivok::MapWorld::Landmark& landmark) const noexcept {
  return rivok::hashFields<3>(landmark);
}

std::size_t std::hash<rivok::MapWorld::Village>::operator()(const rivok::MapWorld::Village& village) const noexcept {
  return rivok::hashFields<5>(village);
}

std::size_t std::hash<rivok::MapWorld>::operator()(const rivok::MapWorld& world) const noexcept {
  return rivok::hashFields<13>(world);
}
