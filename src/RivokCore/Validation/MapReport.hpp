#pragma once

// The one result of checking a map, whatever was checked (a single-file
// package, its bytes, or a map folder): every issue in the order found, the
// map's identity and signers, a summary of each route that could be laid out,
// and the figures of a folder's theme, skins, cast, models, pictures and
// height map. Nothing is thrown: a map that can't even be opened still gives
// a report, with one error.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RivokCore/Maps/MapCastRider.hpp"
#include "RivokCore/Maps/MapFile.hpp"
#include "RivokCore/Vocabulary/MapIssue.hpp"
#include "RivokCore/Maps/MapPackage.hpp"
#include "RivokCore/Maps/MapSkin.hpp"
#include "RivokCore/Maps/MapTheme.hpp"
#include "RivokCore/Maps/MapWad.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok {

struct MapLap;
struct RouteDesign;

/// One route of a checked map that could be laid out as a lap.
struct MapRouteSummary {
  std::string id;
  /// The route's id; for an added map with a content hash, the id, "@" and 12
  /// hexadecimal digits of the hash.
  std::string designID;
  std::string name;
  double lapLength = 0;    // metres
  double ascent = 0;       // metres climbed over one lap
  std::int64_t forks = 0;  // forks placed on the lap
  /// "Sprint" or "KOM", the segment's name and "%.1f–%.1f km", in lap order.
  std::vector<std::string> banners;
  std::string physicsHash;
  bool multiplayer = false;
  /// The lap as the lap cache hands it out.
  std::shared_ptr<const MapLap> lap;
};

struct MapReport {
  /// The figures of a folder's height map.
  struct Heights {
    std::int64_t width = 0;   // samples across
    std::int64_t height = 0;  // samples down
    std::int64_t bytes = 0;   // two bytes a sample
    double cell = 0;          // metres between samples
    double roadGap = 0;       // metres, largest gap between a lap's road and the ground
    std::string roadGapAt;    // "{route} at {n}%", empty when no lap was measured
  };

  std::optional<MapPackage> package;
  std::optional<MapFile> file;
  /// SHA-256 of a package's "map.json" as stored, or a folder's content hash.
  std::optional<Data> contentHash;
  bool canonical = false;
  /// The author's key, when a valid signature is by it.
  std::optional<Data> signedBy;
  /// The keys of the other valid signatures, in signature order.
  std::vector<Data> endorsedBy;
  std::vector<MapIssue> issues;
  std::vector<MapRouteSummary> routes;
  std::optional<MapWad> wad;
  std::optional<MapTheme> theme;
  std::map<std::string, MapSkin> skins;
  std::vector<MapCastRider> cast;
  std::vector<std::string> models;
  std::map<std::string, std::int64_t> textures;
  std::map<std::string, std::int64_t> triangles;
  std::map<std::string, std::int64_t> farTriangles;
  std::map<std::string, std::int64_t> lighterTriangles;
  std::map<std::string, std::int64_t> hiTriangles;
  std::int64_t modelFamilies = 0;
  std::map<std::string, float> offGround;
  std::optional<std::int64_t> preview;
  std::optional<Heights> heights;
  /// A valid signature is by a maintainer's key.
  bool checkedByRivok = false;

  /// The report of bytes that couldn't be opened: `issue` alone.
  static MapReport failure(MapIssue issue);

  /// No issue is an error (warnings alone keep a map usable).
  bool ok() const;
  std::vector<MapIssue> errors() const;
  std::vector<MapIssue> warnings() const;
  bool isSigned() const { return signedBy.has_value(); }
  /// The ride designs of a checked folder without errors: the routes that
  /// have a summary, named by the content hash, with the folder's theme,
  /// skins (by name) and cast. Empty for anything else.
  std::vector<RouteDesign> wadDesigns() const;
};

}  // namespace rivok
