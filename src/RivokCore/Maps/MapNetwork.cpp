#include "RivokCore/Maps/MapNetwork.hpp"

#include <utility>

#include "RivokCore/Maps/MapFile.hpp"
#include "RivokPlatform/Json/JSONFields.hpp"

namespace rivok {

MapNetwork::Node MapNetwork::Node::read(const JSONValue& value, std::string_view path,
                                        std::vector<MapIssue>& warnings) {
  JSONFields fields(value, path);
  Node node;
  node.id = fields.string("id");
  node.at = fields.point("at");
  node.height = fields.number("height");
  MapFile::unknown(fields, warnings);
  return node;
}

JSONValue MapNetwork::Node::json() const {
  JSONObjectBuilder out;
  out.set("id", JSONValue::fromString(id));
  out.set("at", JSONValue::pt(at));
  out.set("height", JSONValue::num(height));
  return out.value();
}

MapNetwork::Road MapNetwork::Road::read(const JSONValue& value, std::string_view path,
                                        std::vector<MapIssue>& warnings) {
  JSONFields fields(value, path);
  Road road;
  road.name = fields.string("name");
  road.kind = fields.string("kind");
  road.from = fields.string("from");
  road.to = fields.string("to");
  road.points = fields.list("points", JSONValue::point3);
  road.surface = fields.optString("surface");
  MapFile::unknown(fields, warnings);
  return road;
}

JSONValue MapNetwork::Road::json() const {
  JSONObjectBuilder out;
  out.set("name", JSONValue::fromString(name));
  out.set("kind", JSONValue::fromString(kind));
  out.set("from", JSONValue::fromString(from));
  out.set("to", JSONValue::fromString(to));
  JSONValue::Array line;
  line.reserve(points.size());
  for (const Double3& point : points) {
    line.push_back(JSONValue::pt3(point));
  }
  out.set("points", JSONValue::fromArray(std::move(line)));
  out.set("surface", surface);
  return out.value();
}

MapNetwork MapNetwork::read(const JSONValue& value, std::string_view path, std::vector<MapIssue>& warnings) {
  JSONFields fields(value, path);
  MapNetwork network;
  network.nodes = fields.list("nodes", [&](const JSONValue& item, std::string_view itemPath) {
    return Node::read(item, itemPath, warnings);
  });
  network.roads = fields.list("roads", [&](const JSONValue& item, std::string_view itemPath) {
    return Road::read(item, itemPath, warnings);
  });
  MapFile::unknown(fields, warnings);
  return network;
}

JSONValue MapNetwork::json() const {
  JSONValue::Array nodeItems;
  nodeItems.reserve(nodes.size());
  for (const Node& node : nodes) {
    nodeItems.push_back(node.json());
  }
  JSONValue::Array roadItems;
  roadItems.reserve(roads.size());
  for (const Road& road : roads) {
    roadItems.push_back(road.json());
  }
  JSONObjectBuilder out;
  out.set("nodes", JSONValue::fromArray(std::move(nodeItems)));
  out.set("roads", JSONValue::fromArray(std::move(roadItems)));
  return out.value();
}

}  // namespace rivok

std::size_t std::hash<rivok::MapNetwork::Node>::operator()(const rivok::MapNetwork::Node& node) const noexcept {
  return rivok::hashFields<3>(node);
}

std::size_t std::hash<rivok::MapNetwork::Road>::operator()(const rivok::MapNetwork::Road& road) const noexcept {
  return rivok::hashFields<6>(road);
}

std::size_t std::hash<rivok::MapNetwork>::operator()(const rivok::MapNetwork& network) const noexcept {
  return rivok::hashFields<2>(network);
}
