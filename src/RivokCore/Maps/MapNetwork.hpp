#pragma once

// The road network of a map's world: junctions and the roads between them.
// The world reader calls MapNetwork::read on the value of "world.network" when
// that key is present and not null, and writes MapNetwork::json() under it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "RivokCore/Vocabulary/MapIssue.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"
#include "RivokPlatform/Hash/Hasher.hpp"
#include "RivokPlatform/Math/Double2.hpp"

namespace rivok {


/// A graph of junctions and roads on the map plane. The reader is structural
/// only: ids, kinds, ranges and references are left to the map checker.
struct MapNetwork {
  /// A junction.
  struct Node {
    std::string id;
    Double2 at;         // metres on the map plane
    double height = 0;  // metres

    /// Reads one node object at `path`; unknown keys warn, in key order.
    static Node read(const JSONValue& value, std::string_view path, std::vector<MapIssue>& warnings);
    /// Every key, the height also when 0.
    JSONValue json() const;
    bool operator==(const Node&) const = default;
  };

  /// A road from one junction to another along points with heights.
  struct Road {
    std::string name;
    std::string kind;  // "tarmac", "dirt", "tunnel", "bridge", or anything the checker then flags
    std::string from;  // junction id
    std::string to;    // junction id
    std::vector<Double3> points;  // (x, y, height), metres
    std::optional<std::string> surface;

    static Road read(const JSONValue& value, std::string_view path, std::vector<MapIssue>& warnings);
    /// Every key; "points" also when empty, "surface" only when set.
    JSONValue json() const;
    bool operator==(const Road&) const = default;
  };

  std::vector<Node> nodes;
  std::vector<Road> roads;

  /// Reads the network object at `path`: "nodes" and "roads" are both required.
  /// Warnings come from each node, each road, then the network object itself.
  static MapNetwork read(const JSONValue& value, std::string_view path, std::vector<MapIssue>& warnings);
  /// Both lists always, also when empty.
  JSONValue json() const;
  bool operator==(const MapNetwork&) const = default;
};

}  // namespace rivok

template <>
struct std::hash<rivok::MapNetwork::Node> {
  std::size_t operator()(const rivok::MapNetwork::Node& node) const noexcept;
};
template <>
struct std::hash<rivok::MapNetwork::Road> {
  std::size_t operator()(const rivok::MapNetwork::Road& road) const noexcept;
};
template <>
struct std::hash<rivok::MapNetwork> {
  std::size_t operator()(const rivok::MapNetwork& network) const noexcept;
};
