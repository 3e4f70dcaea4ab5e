#include "RivokCore/Maps/IslandNetwork.hpp"

#include <set>
#include <string>
#include <utility>

#include "RivokCore/Maps/MapFile.hpp"
#include "RivokPlatform/Json/JSONFields.hpp"

namespace rivok {

namespace {

// The text of a large island runs to a few kilobytes.
constexpr std::size_t initialTextBytes = 4096;

JSONValue pointList(const std::vector<Double2>& points) { return JSONValue::pts(points); }

JSONValue networkText(const MapWorld& world, const MapWorld::Terrain& terrain, const MapNetwork& network) {
  JSONObject text;
  JSONValue::Array coasts;
  for (const auto& coast : terrain.coasts) coasts.push_back(pointList(coast));
  text.set("coasts", JSONValue::fromArray(std::move(coasts)));
  if (!terrain.lakes.empty()) {
    text.set("lake", pointList(terrain.lakes.front().points));
    text.set("lakeLevel", JSONValue::num(terrain.lakes.front().level));
  }
  text.set("lo", JSONValue::pt(Double2{world.box.origin.x, world.box.origin.y}));

  JSONObject nodes;
  std::set<std::string> seen;
  for (const MapNetwork::Node& node : network.nodes) {
    // A repeated id keeps its first point.
    if (!seen.insert(node.id).second) continue;
    nodes.set(node.id, JSONValue::pt3(Double3{node.at.x, node.at.y, node.height}));
  }
  text.set("nodes", JSONValue::fromObject(std::move(nodes)));

  JSONValue::Array regions;
  for (const MapWorld::Region& region : world.regions) {
    JSONObject entry;
    entry.set("b", JSONValue::fromString(region.biome));
    entry.set("c", JSONValue::pt(region.centre));
    entry.set("n", JSONValue::fromString(region.name));
    entry.set("r", JSONValue::num(region.radius));
    regions.push_back(JSONValue::fromObject(std::move(entry)));
  }
  text.set("regions", JSONValue::fromArray(std::move(regions)));

  JSONValue::Array roads;
  for (const MapNetwork::Road& road : network.roads) {
    JSONObject entry;
    entry.set("a", JSONValue::fromString(road.from));
    entry.set("b", JSONValue::fromString(road.to));
    entry.set("k", JSONValue::fromString(road.kind));
    entry.set("n", JSONValue::fromString(road.name));
    JSONValue::Array points;
    for (const Double3& point : road.points) points.push_back(JSONValue::pt3(point));
    entry.set("p", JSONValue::fromArray(std::move(points)));
    roads.push_back(JSONValue::fromObject(std::move(entry)));
  }
  text.set("roads", JSONValue::fromArray(std::move(roads)));
  text.set("size", JSONValue::num(world.box.size));
  return JSONValue::fromObject(std::move(text));
}

}  // namespace

std::optional<MapIsland> MapIsland::of(const MapWorld& world) {
  if (!world.terrain || !world.network) return std::nullopt;
  const MapWorld::Terrain& terrain = *world.terrain;
  MapIsland island;
  island.lo = Double2{world.box.origin.x, world.box.origin.y};
  island.size = world.box.size;
  island.base = terrain.base;
  island.hills = terrain.hills;
  island.coasts = terrain.coasts;
  if (!terrain.lakes.empty()) {
    island.lake = terrain.lakes.front().points;
    island.lakeLevel = terrain.lakes.front().level;
  }
  for (const MapWorld::Region& region : world.regions) {
    island.regions.push_back(MapRegion{
        .name = region.name,
        .biome = biomeFromFileName(region.biome).value_or(Biome::village),
        .centre = region.centre,
        .radius = region.radius,
    });
  }
  island.networkJSON.reserve(initialTextBytes);
  networkText(world, terrain, *world.network).writeCanonical(island.networkJSON);
  return island;
}

MapNetwork MapFile::network(ByteView roadsJSON, std::string_view name) {
  const JSONValue tree = JSONValue::parse(roadsJSON);
  JSONFields fields(tree, name);
  MapNetwork network;

  const JSONValue nodes = fields.need("nodes");
  const JSONObject* members = nodes.ifObject();
  if (members == nullptr) throw MapDecodeError(fields.at("nodes"), "expected an object");
  // Members come in ascending key order.
  for (const auto& [id, value] : *members) {
    const std::string path = fields.at("nodes") + "." + id;
    const JSONValue::Array& xyz = JSONValue::array(value, path);
    if (xyz.size() != 3) throw MapDecodeError(path, "expected [x, y, height]");
    double numbers[3];
    for (std::size_t i = 0; i < 3; ++i) {
      const std::optional<double> number = xyz[i].ifNumber();
      if (!number) throw MapDecodeError(path, "expected a number, found " + std::string(xyz[i].kindName()));
      numbers[i] = *number;
    }
    network.nodes.push_back(MapNetwork::Node{id, Double2{numbers[0], numbers[1]}, numbers[2]});
  }

  network.roads = fields.list("roads", [](const JSONValue& value, std::string_view path) {
    JSONFields road(value, path);
    MapNetwork::Road out;
    out.name = road.string("n");
    out.kind = road.string("k");
    out.from = road.string("a");
    out.to = road.string("b");
    out.points = road.list("p", [](const JSONValue& point, std::string_view at) {
      return JSONValue::point3(point, at);
    });
    return out;
  });
  return network;
}

}  // namespace rivok
