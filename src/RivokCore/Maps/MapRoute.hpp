#pragma once

// The routes of a map description: each a lap on the map plane with its road
// profile, forks, wind, streets and the settings for when it may be ridden.
// The readers are structural (JSON types, required keys, defaults); ranges and
// references are the map checker's.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "RivokCore/Maps/MapBox.hpp"
#include "RivokCore/Maps/MapFileWorld.hpp"
#include "RivokCore/Vocabulary/MapIssue.hpp"
#include "RivokCore/Vocabulary/WorldChoices.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"
#include "RivokPlatform/Math/Double2.hpp"

namespace rivok {

/// One stretch of a road's profile.
struct MapLeg {
  double length = 0;  // metres
  double grade = 0;   // percent, negative downhill
  std::optional<std::string> name;
  std::string kind = "road";  // "road" or "sprint"; other texts are kept for the checker

  /// Reads the object at `path`; unknown keys become warnings.
  static MapLeg read(const JSONValue& value, std::string_view path, std::vector<MapIssue>& warnings);
  JSONValue json() const;
  bool operator==(const MapLeg&) const = default;
};

/// A second road that leaves the lap and joins it again.
struct MapFork {
  double start = 0;  // fractions of the lap
  double end = 0;
  std::vector<Double2> points;
  std::vector<MapLeg> legs;
  std::optional<std::string> name;
  std::vector<std::string> nodes;

  static MapFork read(const JSONValue& value, std::string_view path, std::vector<MapIssue>& warnings);
  JSONValue json() const;
  bool operator==(const MapFork&) const = default;
};

/// A stretch of the lap with a steady wind.
struct MapWind {
  double start = 0;  // fractions of the lap
  double end = 0;
  double speed = 0;  // metres a second
  double from = 0;   // degrees clockwise from north

  static MapWind read(const JSONValue& value, std::string_view path, std::vector<MapIssue>& warnings);
  JSONValue json() const;
  bool operator==(const MapWind&) const = default;
};

/// A street name that holds from `start` to the next street's start.
struct MapStreet {
  double start = 0;  // fraction of the lap
  std::string name;

  static MapStreet read(const JSONValue& value, std::string_view path, std::vector<MapIssue>& warnings);
  JSONValue json() const;
  bool operator==(const MapStreet&) const = default;
};

/// One ride a map offers.
struct MapRoute {
  std::string id;
  std::optional<std::int64_t> index;  // slot of a built-in map's route
  std::string name;
  std::string blurb;
  std::vector<std::string> scenery;  // biome names, kept as written
  std::vector<std::string> suits;    // course type names, kept as written
  bool multiplayer = false;
  bool racing = true;
  bool labels = false;
  std::vector<TimeOfDay> time;   // empty means any
  std::vector<Weather> weather;  // empty means any
  std::vector<Double2> points;   // metres on the map plane, riding order
  double startAt = 0;            // fraction of the lap
  double startHeight = 0;        // metres
  std::vector<MapLeg> legs;
  std::vector<MapFork> forks;
  std::vector<MapWind> wind;
  std::vector<MapStreet> streets;
  std::vector<std::string> nodes;   // junction ids of the world's road network
  std::optional<MapBox> box;        // without one the world's box serves
  std::optional<std::string> city;  // name of a "city" lump

  /// Reads the route object at `path` (routes[i]); warnings are appended in
  /// reading order, the route's own unknown keys last. Throws MapDecodeError.
  static MapRoute read(const JSONValue& value, std::string_view path, std::vector<MapIssue>& warnings);
  /// The object with every default left out, so that reading it gives an equal route.
  JSONValue json() const;
  /// The square the route's points are turned into unit coordinates against:
  /// its own box, else the world's.
  const MapBox& unitBox(const MapWorld& world) const { return box ? *box : world.box; }

  bool operator==(const MapRoute&) const = default;
};

}  // namespace rivok

template <>
struct std::hash<rivok::MapLeg> {
  std::size_t operator()(const rivok::MapLeg& leg) const noexcept;
};
template <>
struct std::hash<rivok::MapFork> {
  std::size_t operator()(const rivok::MapFork& fork) const noexcept;
};
template <>
struct std::hash<rivok::MapWind> {
  std::size_t operator()(const rivok::MapWind& wind) const noexcept;
};
template <>
struct std::hash<rivok::MapStreet> {
  std::size_t operator()(const rivok::MapStreet& street) const noexcept;
};
template <>
struct std::hash<rivok::MapRoute> {
  std::size_t operator()(const rivok::MapRoute& route) const noexcept;
};
