#pragma once

// The one place where route designs are found: the built-in designs, read
// once from the built-in map catalogue, and the designs registered while the
// application runs for maps the rider downloads and maps the rider adds as
// their own. Also the map's identities on the network (one-byte wire index,
// wire name) and the data files of downloaded maps.
//
// No instances: static operations over state that lives for the process.
// The built-in lists are made once, on first use, and never change. The four
// run-time registries each sit in their own LockedBox; every step takes one
// lock at a time, so no lock order exists. Operations that touch several
// registries are not atomic as a whole. Designs are returned as copies.
//
// Wire indexes: 0 none; 1-31 built-in designs; 64-127 the rider's own maps
// (64 + low six bits of the map id's first byte); 128-255 downloaded maps.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "RivokCore/Maps/RouteDesign.hpp"
#include "RivokCore/Vocabulary/CourseKinds.hpp"
#include "RivokCore/Vocabulary/WorldChoices.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok {

class MapLibrary {
  /// `all` and `multiplayerIDs`, made together.
  struct BuiltInLists;
  /// The catalogue's lists, or a TestCatalogue's while one lives.
  static const BuiltInLists& builtIns();

 public:
  MapLibrary() = delete;

  /// A closed range of wire indexes.
  struct IndexRange {
    int lowerBound;
    int upperBound;
    constexpr bool contains(int value) const { return value >= lowerBound && value <= upperBound; }
  };

  // MARK: Lists

  /// The built-in designs in catalogue order (the catalogue's designs).
  static const std::vector<RouteDesign>& all();
  /// The ids of `all`, in the same order.
  static const std::vector<std::string>& multiplayerIDs();
  /// The wire indexes of downloaded maps' designs.
  static constexpr IndexRange downloadIndexes{128, 255};

  /// `find` of every id of `multiplayerIDs`, skipping ids without a design.
  static std::vector<RouteDesign> multiplayer();
  /// Registered designs that are not the rider's own, in registration order.
  static std::vector<RouteDesign> downloaded();
  /// Registered designs of the rider's own maps, in registration order.
  static std::vector<RouteDesign> custom();
  /// `all`, then `downloaded`.
  static std::vector<RouteDesign> everything();
  /// `multiplayer`, then the downloaded designs whose index is in `downloadIndexes`.
  static std::vector<RouteDesign> rideWithOthers();

  // MARK: Lookups

  /// By id: a built-in design first, then a registered one.
  static std::optional<RouteDesign> find(std::string_view id);
  /// By wire index: a built-in design first; registered designs only for
  /// `downloadIndexes`. The rider's own maps are not found by index.
  static std::optional<RouteDesign> find(int index);
  static bool isCustom(std::string_view id);
  /// True for the rider's own maps' designs as well.
  static bool isDownloaded(std::string_view id);
  static bool isMultiplayer(std::string_view id);
  /// The map id of one of the rider's own designs; when two maps list the
  /// design, the smallest map id.
  static std::optional<std::string> customMapID(std::string_view designID);
  /// The designs of one of the rider's own maps, in the order they were added.
  static std::vector<RouteDesign> customRoutes(std::string_view mapID);
  /// The smallest own map id that begins with the bytes' lower-case hex.
  static std::optional<std::string> customMap(ByteView prefix);

  // MARK: Choice

  /// The built-in design a generated course of `type` rides on in `world`:
  /// the candidates that suit the type and fit the world's biome, else the
  /// unlocked or region-following designs, else every built-in design;
  /// number seed mod count. Throws std::logic_error only when the catalogue
  /// holds no design (the application refuses such a catalogue at launch).
  /// (The name `auto` is a C++ keyword.)
  static RouteDesign autoDesign(CourseType type, WorldChoice world, std::uint64_t seed);

  // MARK: Network names

  /// The design's index when above 0; else 64-127 from its own map's id;
  /// else 0.
  static int wireIndex(const RouteDesign& design);
  /// The id, or for an own design "<route id before its first @>@<map id>".
  static std::string wireName(const RouteDesign& design);
  /// The own design a wire name of the form "route@mapid" names.
  static std::optional<RouteDesign> design(std::string_view wireName);

  // MARK: Registration

  /// Registers a downloaded map's designs, replacing designs with the same
  /// ids. Designs whose id, or whose index of 1 or more, clashes with a
  /// built-in design are left out. The folder is kept for the data key only
  /// when both are given.
  static void addDownloaded(const std::vector<RouteDesign>& designs,
                            const std::optional<std::string>& dataKey = std::nullopt,
                            const std::optional<std::filesystem::path>& dataFolder = std::nullopt);
  /// Registers the designs of one of the rider's own maps with index 0 and
  /// marks them as own; with a map id, that map's list becomes their ids.
  static void addCustom(const std::vector<RouteDesign>& designs,
                        const std::optional<std::string>& mapID = std::nullopt);
  /// Unregisters designs; drops every own map that lists any of them.
  static void removeCustom(const std::vector<std::string>& ids);
  /// Empties every registry.
  static void removeDownloaded();

  // MARK: Data files

  /// The file "maps/<data key>/<name>" + suffix + ".json" of a downloaded
  /// map, inside the folder registered for the data key. Names that could
  /// leave that folder (a "/", a leading ".", a NUL) give nothing, as do
  /// keys of built-in designs.
  static std::optional<std::filesystem::path> dataURL(std::string_view key, std::string_view suffix);

  // MARK: Tests

  /// For tests only: while one lives, the built-in lists are the given
  /// designs instead of the catalogue's. Make and drop it on the test's own
  /// thread while no other thread uses the library; they nest.
  class TestCatalogue {
   public:
    explicit TestCatalogue(std::vector<RouteDesign> designs);
    ~TestCatalogue();
    TestCatalogue(const TestCatalogue&) = delete;
    TestCatalogue& operator=(const TestCatalogue&) = delete;

   private:
    std::unique_ptr<const BuiltInLists> lists_;
    const BuiltInLists* previous_;
  };
};

}  // namespace rivok
