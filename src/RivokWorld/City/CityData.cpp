#include "RivokWorld/City/CityData.hpp"

#include <iostream>
#include <string_view>
#include <unordered_map>

#include "RivokCore/Maps/MapLibrary.hpp"
#include "RivokCore/Maps/RouteDesign.hpp"
#include "RivokCore/Settings/LaunchFlags.hpp"
#include "RivokPlatform/Concurrency/LockedBox.hpp"
#include "RivokPlatform/Files/FileIO.hpp"
#include "RivokPlatform/Json/JSONFields.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"
#include "RivokPlatform/Numeric/NumericCast.hpp"
#include "RivokWorld/City/CityFiles.hpp"

namespace rivok {

namespace {

using Ring = std::vector<Double2>;

LockedBox<std::unordered_map<std::string, CityData>>& cityCache() {
  static LockedBox<std::unordered_map<std::string, CityData>> cache{{}};
  return cache;
}

Ring cityRing(const JSONValue& value, std::string_view path) {
  return cityfiles::points(value, path);
}

std::vector<Ring> cityRings(JSONFields& fields, std::string_view key, bool required) {
  return required ? fields.list(key, cityRing) : fields.optList(key, cityRing);
}

CityData::Polygon cityPolygon(const JSONValue& value, std::string_view path) {
  JSONFields f(value, path);
  CityData::Polygon out;
  out.ring = cityfiles::points(f.need("p"), f.at("p"));
  out.name = f.optString("n").value_or("");
  return out;
}

// Integer codes where only the value 1 means something.
bool cityFlag(JSONFields& f, std::string_view key) {
  return f.optInteger(key) == std::int64_t{1};
}

CityData::Building cityBuilding(const JSONValue& value, std::string_view path) {
  JSONFields f(value, path);
  CityData::Building out;
  out.ring = cityfiles::points(f.need("p"), f.at("p"));
  out.height = f.number("h");
  out.style = f.integer("s");
  out.hipped = f.integer("r") == 1;
  out.minHeight = f.number("m", 0);
  out.name = f.optString("n");
  out.kind = f.optInteger("k").value_or(0);
  return out;
}

// A tree entry, or none for one too short to place or whose kind cannot be a 64-bit integer.
std::optional<CityData::Tree> cityTree(const JSONValue& value, std::string_view path) {
  const std::vector<double> row = cityfiles::numbers(value, path);
  if (row.size() < 2) return std::nullopt;
  CityData::Tree tree{.at = {row[0], row[1]}};
  if (row.size() > 2) tree.height = row[2];
  if (row.size() > 3) tree.spread = row[3];
  if (row.size() > 4) {
    const std::optional<std::int64_t> kind = checkedTruncate<std::int64_t>(row[4]);
    if (!kind) return std::nullopt;
    tree.kind = *kind;
  }
  return tree;
}

CityData::Bridge cityBridge(const JSONValue& value, std::string_view path) {
  JSONFields f(value, path);
  CityData::Bridge out;
  out.name = f.string("n");
  out.kind = f.string("k");
  out.line = cityfiles::points(f.need("p"), f.at("p"));
  out.ridden = JSONValue::boolean(f.need("ridden"), f.at("ridden"));
  return out;
}

CityData::Rail cityRail(const JSONValue& value, std::string_view path) {
  JSONFields f(value, path);
  CityData::Rail out;
  out.line = cityfiles::points(f.need("p"), f.at("p"));
  (void)f.optString("n");  // a name is allowed and not kept
  if (auto rise = f.value("z")) {
    out.rise = cityfiles::numbers(*rise, f.at("z"));
  } else {
    out.rise.assign(out.line.size(), 6.5);
  }
  out.bridge = cityFlag(f, "b");
  out.service = cityFlag(f, "s");
  return out;
}

CityData::Platform cityPlatform(const JSONValue& value, std::string_view path) {
  JSONFields f(value, path);
  CityData::Platform out;
  out.ring = cityfiles::points(f.need("p"), f.at("p"));
  out.rise = f.number("z");
  out.covered = cityFlag(f, "c");
  return out;
}

CityData::Footprint cityFootprint(const JSONValue& value, std::string_view path) {
  JSONFields f(value, path);
  CityData::Footprint out;
  out.kind = f.string("k");
  out.ring = cityfiles::points(f.need("p"), f.at("p"));
  return out;
}

CityData::Station cityStation(const JSONValue& value, std::string_view path) {
  JSONFields f(value, path);
  CityData::Station out;
  out.kind = f.string("k");
  out.name = f.string("n");
  out.at = {f.number("x"), f.number("y")};
  out.bearing = f.number("yaw");
  return out;
}

CityData::Street cityStreet(const JSONValue& value, std::string_view path) {
  JSONFields f(value, path);
  CityData::Street out;
  out.line = cityfiles::points(f.need("p"), f.at("p"));
  out.halfWidth = f.number("w");
  out.near = cityFlag(f, "n");
  return out;
}

void reportNoCity(const std::string& name, const LaunchFlags& flags) {
  if (flags.perf()) std::cout << "[city] no data for " << name << '\n' << std::flush;
}

}  // namespace

CityData CityData::decode(ByteView bytes) {
  const JSONValue document = cityfiles::parse(bytes);
  JSONFields f(document, "");
  CityData city;
  city.lap = f.number("lap");
  city.route = cityfiles::points(f.need("route"), "route");
  city.river = cityRings(f, "thames", true);
  city.riverCentre = cityfiles::points(f.need("thamesCentre"), "thamesCentre");
  city.lakes = f.list("lakes", cityPolygon);
  city.buildings = f.list("buildings", cityBuilding);
  city.greens = f.list("greens", cityPolygon);
  for (auto& tree : f.list("trees", cityTree)) {
    if (tree) city.trees.push_back(*tree);
  }
  city.bridges = f.list("bridges", cityBridge);
  city.rails = f.list("rails", cityRail);
  city.footprints = f.list("footprints", cityFootprint);
  city.stations = f.optList("stations", cityStation);
  city.walls = f.optList("walls", cityPolygon);
  city.islands = cityRings(f, "islands", false);
  city.streets = f.optList("streets", cityStreet);
  city.platforms = f.optList("platforms", cityPlatform);
  city.gardens = cityRings(f, "gardens", false);
  city.paved = cityRings(f, "paved", false);
  city.parkland = cityRings(f, "parkland", false);
  return city;
}

std::optional<CityData> CityData::load(const RouteDesign& design) {
  return load(design, LaunchFlags::process());
}

std::optional<CityData> CityData::load(const RouteDesign& design, const LaunchFlags& flags) {
  if (!design.dataFile) return std::nullopt;
  const std::string& name = *design.dataFile;
  if (auto hit = cityCache().withLock([&](auto& cache) -> std::optional<CityData> {
        const auto found = cache.find(name);
        if (found == cache.end()) return std::nullopt;
        return found->second;
      })) {
    return hit;
  }

  std::optional<std::filesystem::path> file = MapLibrary::dataURL(name, "");
  if (!file && !std::string_view(name).starts_with("maps/")) file = cityfiles::findResource(name, name);
  if (!file) {
    reportNoCity(name, flags);
    return std::nullopt;
  }
  // Read and decode outside the lock: two racing loads both read and store equal values.
  std::optional<CityData> city;
  try {
    city = decode(readFileBounded(*file, cityfiles::maxFileBytes));
  } catch (const std::exception&) {
    reportNoCity(name, flags);
    return std::nullopt;
  }
  cityCache().withLock([&](auto& cache) { cache.insert_or_assign(name, *city); });
  return city;
}

}  // namespace rivok
