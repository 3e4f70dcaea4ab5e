#pragma once

// The map checks: the rules of a map description ("map.json"), the check of
// a city lump, and the check of a single-file package. None of them throws:
// every broken rule is one MapIssue, the issues come out in the order the
// rules run, and that order is what the map maker sees.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "RivokCore/Maps/MapFile.hpp"
#include "RivokCore/Vocabulary/MapIssue.hpp"
#include "RivokCore/Maps/MapLimits.hpp"
#include "RivokCore/Maps/MapPackage.hpp"
#include "RivokCore/Maps/MapWad.hpp"
#include "RivokCore/Validation/MapReport.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok {

struct RaceSegment;

struct MapValidation {
  MapValidation() = delete;

  /// The working record of one run over a description (MapChecker.hpp).
  class Checker;

  /// What the description's rules give: every issue, and a summary of each
  /// route that could be laid out as a lap, in route order.
  struct Result {
    std::vector<MapIssue> issues;
    std::vector<MapRouteSummary> routes;
  };

  /// The rules of a description. `contentHash` (its first 6 bytes) names the
  /// route designs of a map that isn't built in; `bundled` marks the app's
  /// own maps; `maintainerSigned` a map a maintainer signed. Kinds that are
  /// absent aren't tested; an empty set means the map has no such book.
  static Result validate(const MapFile& file, const std::optional<Data>& contentHash, const MapLimits& limits,
                         bool bundled, bool maintainerSigned,
                         const std::optional<std::set<std::string>>& landmarkKinds,
                         const std::optional<std::set<std::string>>& villageKinds);

  /// Opens a package from its bytes and checks it; bytes that aren't a
  /// package give a report with one error at the empty path.
  static MapReport check(ByteView data, const MapLimits& limits, bool bundled);
  /// Checks an opened package: its id, canonical form, lumps, cities,
  /// signatures and the description's rules.
  static MapReport check(const MapPackage& package, const MapLimits& limits, bool bundled);

  /// Checks a map folder: its files, names and sizes, map.json and the
  /// description's rules, signatures, theme, height map, skins and cast,
  /// models, pictures, scenes and books. `maintainerKeys` are trusted keys
  /// as 64 lower-case hexadecimal characters, compared as exact texts.
  static MapReport check(const MapWad& wad, const MapLimits& limits, const MapWadLimits& wadLimits,
                         const std::vector<std::string>& maintainerKeys);
  /// Opens a folder archive under `wadLimits` and checks it; bytes that
  /// aren't one give a report with one error at the empty path.
  static MapReport check(ByteView wadData, const MapLimits& limits, const MapWadLimits& wadLimits,
                         const std::vector<std::string>& maintainerKeys);

  /// The rules of one city document; every path begins with `path`.
  static std::vector<MapIssue> cityIssues(ByteView data, std::string_view path, const MapLimits& limits);

  /// The grades of the legs once the flats take up the lap's net rise, one
  /// per leg; `lengths` are the legs' stretched lengths.
  static std::vector<double> tiltedGrades(const std::vector<MapLeg>& legs,
                                          const std::vector<double>& lengths);
  /// One display line per sprint or climb of a lap, in lap order.
  static std::vector<std::string> bannerLines(const std::vector<RaceSegment>& segments);

  // ---- the kinds the rules accept ----

  static const std::set<std::string>& roadKinds();
  static const std::set<std::string>& surfaces();
  static const std::set<std::string>& flavours();
  static const std::set<std::string>& lumpKinds();

  // ---- the maintainers' key ----

  /// The maintainers' Ed25519 public key as 64 lower-case hexadecimal
  /// characters: an application setting with no value until one is set, and
  /// then no package counts as checked by a maintainer.
  static std::optional<std::string> maintainerKey();
  /// Sets (or clears) the key for the whole process; thread-safe.
  static void setMaintainerKey(std::optional<std::string> key);
};

}  // namespace rivok
