#pragma once

// The map description "map.json": its top level (identity, format, credits,
// author), the world and the routes. Reading is structural and stops at the
// first problem with a MapDecodeError; unknown keys become warnings.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "RivokCore/Maps/MapBox.hpp"
#include "RivokCore/Maps/MapFileWorld.hpp"
#include "RivokCore/Vocabulary/MapIssue.hpp"
#include "RivokCore/Maps/MapRoute.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"
#include "RivokPlatform/Math/Double2.hpp"

namespace rivok {

class JSONFields;
struct Leg;
struct MapCastRider;
struct MapExport;
struct MapSkin;
struct MapTheme;
struct RouteDesign;

/// A biome's name in map files ("coast", "village", ...): its case name.
std::string_view fileName(Biome biome);
/// The biome whose file name is exactly `name` (letter case counts), or nothing.
std::optional<Biome> biomeFromFileName(std::string_view name);

/// The map description "map.json" as a value.
struct MapFile {
  using World = MapWorld;
  using Box = MapBox;
  using Lump = MapLump;
  using Route = MapRoute;
  using Leg = MapLeg;
  using Fork = MapFork;
  using Wind = MapWind;
  using Street = MapStreet;

  struct Author {
    std::string name;
    std::optional<std::string> key;  // Ed25519 public key, hexadecimal; its form is the checker's

    /// The author of exported maps: "Rivok", no key.
    static Author rivok() { return {"Rivok", std::nullopt}; }

    bool operator==(const Author&) const = default;
  };

  /// The format the map export writes.
  static constexpr std::int64_t currentFormat = 1;
  /// The highest format this version reads.
  static constexpr std::int64_t newestFormat = 2;
  /// The largest "map.json" read from a file, in bytes.
  static constexpr std::uint64_t maxFileBytes = 4'194'304;
  /// The feature names this version provides (none yet): any entry of a map's
  /// "requires" refuses it.
  static const std::set<std::string>& knownRequirements();

  std::int64_t format = currentFormat;
  std::vector<std::string> requiredFeatures;  // "requires" in the file, order as written
  std::string id;
  std::string name;
  std::string blurb;
  std::int64_t version = 1;
  std::optional<std::string> created;
  Author author;
  std::optional<std::string> license;
  std::optional<std::string> credits;
  World world;
  std::vector<Route> routes;

  /// Parses strict JSON under the map limits, then reads the tree. A parse
  /// failure is a MapDecodeError at "map.json". Warnings are appended to `warnings`.
  static MapFile read(ByteView data, std::vector<MapIssue>& warnings);
  /// Reads a tree: the format gate first, then the feature gate, then the
  /// fields; warnings come in reading order (author, world, routes, top level).
  static MapFile read(const JSONValue& json, std::vector<MapIssue>& warnings);
  /// Reads the file at `path`, refusing one over maxFileBytes before reading
  /// it (FileError), then as read(data, warnings).
  static MapFile readFile(const std::filesystem::path& path, std::vector<MapIssue>& warnings);

  /// The whole description with defaults left out: reading it gives an equal map.
  JSONValue json() const;
  /// `json()` as canonical JSON bytes: one map always gives the same bytes.
  Data canonicalData() const;

  /// The general-purpose record coding, routed through the JSON tree; a decode
  /// drops its warnings.
  nlohmann::ordered_json toJson() const;
  static MapFile fromJson(const nlohmann::ordered_json& json);

  /// Appends one warning per key of `fields` that no reader asked for, at the
  /// key's path, in ascending key order. Call once, after the object's last field.
  static void unknown(const JSONFields& fields, std::vector<MapIssue>& issues);

  /// A "box" object of the world or a route: "origin" [x, y] and "size".
  /// Throws MapDecodeError; unknown keys are warnings.
  static MapBox readBox(const JSONValue& value, std::string_view path, std::vector<MapIssue>& warnings);
  static JSONValue boxJSON(const MapBox& box);

  // ---- ride designs ----

  /// Where a map comes from: a pack of the built-in catalogue, or a map the
  /// rider added, whose content hash names its designs.
  struct Origin {
    struct BuiltIn {
      std::string pack;
      bool operator==(const BuiltIn&) const = default;
    };
    struct Added {
      Data contentHash;
      bool operator==(const Added&) const = default;
    };
    std::variant<BuiltIn, Added> source;

    static Origin builtIn(std::string pack) { return {BuiltIn{std::move(pack)}}; }
    static Origin added(Data contentHash) { return {Added{std::move(contentHash)}}; }
    bool operator==(const Origin&) const = default;
  };

  /// One design per route, in route order. A route without scenery takes the
  /// biomes of the regions it passes. An added map's designs are named by
  /// designID, have index 0 and no dataFile, and carry the world's terrain;
  /// a built-in map's designs keep the route ids and read the pack's data.
  std::vector<RouteDesign> rideDesigns(const Origin& origin, const std::optional<MapTheme>& theme,
                                       const std::vector<MapSkin>& skins,
                                       const std::vector<MapCastRider>& cast) const;
  /// One plain design per route (RouteDesign::fromMap), named by designID
  /// when a content hash is given, else by the route's id.
  std::vector<RouteDesign> designs(const std::optional<Data>& contentHash) const;
  /// The route id, "@" and the first 6 bytes of the content hash in
  /// lower-case hexadecimal (the whole hash when it is shorter).
  static std::string designID(std::string_view route, ByteView contentHash);
  /// Whether a unit point lies in the box or less than 3 % outside it.
  static bool inSight(Double2 unit);
  /// A route's scenery from the world's regions: at most three biome names,
  /// heaviest first, each holding at least 15 % of the weight.
  static std::vector<std::string> regionScenery(const World& world, const Route& route);

  /// A design leg as a map leg.
  static MapLeg mapLeg(const rivok::Leg& leg);
  /// A map leg as a design leg; nothing for a kind other than "road" or "sprint".
  static std::optional<rivok::Leg> designLeg(const MapLeg& leg);

  // ---- export (MapExport.cpp) ----

  /// One format-1 map of the designs, one route each in design order, in
  /// `world`; `cityData` holds the city data a design's `dataFile` names.
  /// Throws MapExportError for what format 1 can't say.
  static MapExport exportDesigns(const std::string& id, const std::string& name, const std::string& blurb,
                                 const std::vector<RouteDesign>& designs, const World& world,
                                 const std::map<std::string, Data>& cityData);
  /// A map of one design in a world made from the design itself.
  static MapExport exportDesign(const RouteDesign& design, const std::optional<Data>& cityData);
  /// The "Content" folder of the built-in maps, found from `start` and at
  /// most 11 folders above it, or nothing.
  static std::optional<std::filesystem::path> findResources(const std::filesystem::path& start);
  /// The box in metres a design is drawn in; throws MapExportError for a
  /// design without a scale, or whose data box differs from its scale.
  static Box box(const RouteDesign& design);
  /// The first box that holds all the others, else the square grown from
  /// the smallest corner over all of them; origin (0, 0) and side 0 for none.
  static Box box(const std::vector<Box>& boxes);
  /// The map route of one design drawn in `box`, counting points whose metres
  /// aren't exact into `inexact` and appending notes. Throws MapExportError.
  static Route route(const RouteDesign& design, const Box& box, std::int64_t& inexact,
                     std::vector<std::string>& notes);

  /// The nodes and roads of an island network text (MapIsland::networkJSON,
  /// or any text of its shape); `name` begins every error path. Throws
  /// JSONParseError or MapDecodeError.
  static MapNetwork network(ByteView roadsJSON, std::string_view name);

  bool operator==(const MapFile&) const = default;
};

}  // namespace rivok

template <>
struct std::hash<rivok::MapFile::Author> {
  std::size_t operator()(const rivok::MapFile::Author& author) const noexcept;
};
template <>
struct std::hash<rivok::MapFile> {
  std::size_t operator()(const rivok::MapFile& map) const noexcept;
};
