#pragma once

// The maps Rivok ships: a folder "Maps" whose catalogue "maps.json" lists the
// packs (one sub-folder each, holding a "map.json") and the worlds that group
// them on the map screen. The catalogue and every pack are read and checked
// once per process, on first use, and every route becomes a ride design.
//
// The built-in maps are part of the application: when they cannot be found or
// read, the first use prints why and stops the program. `load` gives the same
// outcome as a value or a LoadError, for callers (and tests) that must not stop.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "RivokCore/Maps/MapFile.hpp"
#include "RivokCore/Maps/RouteDesign.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok {

struct BuiltInPacks {
  BuiltInPacks() = delete;

  /// The catalogue's file name inside the maps folder.
  static constexpr std::string_view indexEntry = "maps.json";
  /// The one catalogue format this version reads.
  static constexpr std::int64_t format = 1;
  /// Folders tried upwards from each start folder: the start and 11 parents.
  static constexpr int climbLevels = 12;

  /// One built-in pack, made only by the reader.
  struct Pack {
    std::string name;                // the folder name the catalogue lists
    std::filesystem::path folder;    // maps folder / name
    MapFile file;                    // the pack's "map.json"
    std::vector<RouteDesign> designs;  // one per route, in route order
    bool operator==(const Pack&) const = default;
  };

  /// One world of the map screen, identified by `id`.
  struct World {
    std::string id;
    std::string name;
    std::string blurb;
    std::string symbol;               // the name of the symbol drawn for it
    std::vector<std::string> packs;   // each one of the catalogue's packs
    bool auto_ = false;               // offer (and open on) a course the system picks
    std::string thumbnail = "first";  // "first" or "all" designs drawn on the tile
    bool operator==(const World&) const = default;
  };

  /// The catalogue's content.
  struct Index {
    std::vector<std::string> packs;
    std::vector<std::string> calendarHome;
    std::vector<std::string> calendarTour;
    std::vector<World> worlds;
    bool operator==(const Index&) const = default;
  };

  /// A read maps folder: the catalogue and its packs, with the look-ups the
  /// process-wide accessors below answer from.
  struct Catalogue {
    std::filesystem::path folder;
    Index index;
    std::vector<Pack> packs;

    /// Every pack's designs, pack by pack in catalogue order.
    std::vector<RouteDesign> designs() const;
    /// The first pack called `name`, or nothing.
    const Pack* pack(std::string_view name) const;
    /// The pack named by the design's `dataFile`; nothing without one.
    const Pack* pack(const RouteDesign& design) const;
    /// The first world, in catalogue order, that lists the design's
    /// `dataFile` among its packs; nothing without one.
    const World* world(const RouteDesign& design) const;
  };

  /// Why the built-in maps cannot be used; `what()` is the whole message the
  /// program stops with.
  class LoadError : public std::runtime_error {
   public:
    using std::runtime_error::runtime_error;
  };

  /// Where `locate` looks, in its order. `ofProcess` fills it from the running
  /// program; tests build their own.
  struct Places {
    std::optional<std::filesystem::path> chosen;       // use(folder)
    std::optional<std::string> environment;            // RIVOK_MAPS
    std::vector<std::filesystem::path> resourceRoots;  // each + "Maps"
    std::vector<std::filesystem::path> startFolders;   // climbed, each + "Content/Maps"

    /// use(folder), RIVOK_MAPS, the resource locator's folders, then the
    /// current folder and the running program's folder.
    static Places ofProcess();
  };

  // ---- finding and reading ----

  /// Sets the folder `locate` tries first. Only a call before the first use
  /// of the built-in maps changes where they come from.
  static void use(const std::filesystem::path& folder);
  /// The maps folder of this process, or nothing.
  static std::optional<std::filesystem::path> locate();
  /// The first of the places whose folder holds "maps.json", or nothing.
  static std::optional<std::filesystem::path> locate(const Places& places);

  /// Reads and checks the catalogue and every pack of a maps folder. Throws
  /// MapDecodeError, or FileError for a file that cannot be read.
  static Catalogue read(const std::filesystem::path& folder);
  /// Reads and checks a catalogue's bytes. Throws MapDecodeError.
  static Index readIndex(ByteView bytes);

  /// The built-in maps from `folder` (nothing: none found), ready for the
  /// application: a catalogue without a single route is refused too. Throws
  /// LoadError with the message the program stops with.
  static Catalogue load(const std::optional<std::filesystem::path>& folder);
  /// The message when no maps folder is found.
  static std::string notFoundMessage();

  // ---- the process's built-in maps (loaded on first use; a failure stops the program) ----

  static const Catalogue& loaded();
  static const std::vector<Pack>& packs();
  static const Index& index();
  static const std::vector<RouteDesign>& designs();
  static const Pack* pack(std::string_view name);
  static const Pack* pack(const RouteDesign& design);
  static const World* world(const RouteDesign& design);
};

}  // namespace rivok
