#pragma once

// The working record of one map-folder check (MapValidation::check of a
// MapWad): the folder and its limits, the report being filled, the issues in
// the order the steps find them, and what each step hands on to the later
// ones. One member function per step, called in order by run(); the frame and
// the map description are in WadCheck.cpp, the signatures in
// WadSignatures.cpp, the height map in WadHeights.cpp, the pictures in
// WadPictures.cpp, and the skins, models, armour, scenes and books in their
// own files. Internal to the map checks.

#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "RivokCore/Books/LandmarkBook.hpp"
#include "RivokCore/Maps/HeightGrid.hpp"
#include "RivokCore/Maps/MapFile.hpp"
#include "RivokCore/Maps/MapLimits.hpp"
#include "RivokCore/Maps/MapWad.hpp"
#include "RivokCore/Roadside/ModelGround.hpp"
#include "RivokCore/Roadside/VillageBook.hpp"
#include "RivokCore/Validation/MapReport.hpp"
#include "RivokCore/Vocabulary/MapIssue.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok {

class WadCheck {
 public:
  WadCheck(const MapWad& wad, const MapLimits& limits, const MapWadLimits& wadLimits,
           const std::vector<std::string>& maintainerKeys);

  /// Every step in order; the issues end up in the returned report.
  MapReport run();

  // ---- inputs ----

  const MapWad& wad;
  const MapLimits& limits;
  const MapWadLimits& wadLimits;
  /// Trusted keys as 64 lower-case hexadecimal characters, compared as texts.
  const std::vector<std::string>& maintainerKeys;

  // ---- the result ----

  /// Filled field by field as the steps run; `report.issues` is only set at
  /// the end, from `issues`.
  MapReport report;
  std::vector<MapIssue> issues;

  // ---- working sets from the file names (step 4), each by MapWad::kind ----

  /// Model name to the levels the folder holds; a route's bake "oak--coast"
  /// is a family of its own.
  std::map<std::string, std::set<MapWad::ModelLevel>> modelFamilies;
  std::set<std::string> textureNames;    // with their ".png"
  std::set<std::string> skinNames;       // skins/<name>.json
  std::set<std::string> sceneNames;      // scenes/<name>.json
  std::set<std::string> billboardNames;  // with their ".jpg" or ".png"

  // ---- map.json (step 5) ----

  /// The parsed description; set whenever the steps after 5 run.
  const MapFile& file() const { return *report.file; }
  /// The ids of all routes of map.json (not only those with a summary).
  std::set<std::string> routeIDs;

  // ---- the tolerant reads of landmarks.json and villages.json (step 7) ----

  bool hasLandmarks = false;                 // the folder holds landmarks.json
  std::optional<LandmarkBook> landmarkBook;  // absent when missing or unreadable
  bool hasVillages = false;                  // the folder holds villages.json
  std::optional<VillageBook> villageBook;    // absent when missing or unreadable
  /// The description rules' forms: the book's landmark names and village kind
  /// names; empty when the file is absent, none when it is unreadable.
  std::optional<std::set<std::string>> landmarkKinds;
  std::optional<std::set<std::string>> villageKinds;

  // ---- models (step 12) ----

  /// `report.models` as a set: the families that have a near version.
  std::set<std::string> modelNames;
  /// Model name to the standing box of its near version, where it has one.
  std::map<std::string, ModelGround::Shape> groundShapes;

  // ---- pictures (step 13) ----

  /// Width and height of each texture that passed (those in `report.textures`).
  std::map<std::string, PNGHeader::Size> textureSizes;
  /// Decoded bytes of the textures and billboard pictures that passed.
  std::int64_t decodedBytes = 0;

  // ---- scenes and books (step 17) ----

  /// The names of the sign kit's styles; none without signs.json or a kit.
  std::optional<std::set<std::string>> signStyles;
  /// The books the footing check reads: props, scenes by name, roadside,
  /// villages, crowds, viewpoints (absent when missing or refused).
  ModelGround::Books kept;

  // ---- the steps, in order ----

  void sizes();              // 1–3: file count, each file's size, the total
  void classify();           // 4: the working sets
  bool readMap();            // 5: map.json; false ends the check
  void signatures();         // 6: signatures, signer, endorsers, maintainer mark
  void bookKinds();          // 7: landmark and village kinds for the rules
  void description();        // 8: the map description rules and route summaries
  void theme();              // 9: theme.json
  void heights();            // 10: the height map
  void skinsAndCast();       // 11: skin files and cast.json
  void models();             // 12: model families, model files, theme plants, unplaced models
  void pictures();           // 13: textures, billboard pictures, decoded size
  void armour();             // 14: models attached to skins and what they leave uncovered
  void youWear();            // 15: the theme's skin
  void jerseysAndPreview();  // 16: jersey textures and tints, preview.png
  void scenesAndBooks();     // 17: scenes, the books, prop gaps, footing, materials

  // ---- shared helpers ----

  void error(std::string path, std::string message);
  void warning(std::string path, std::string message);
  void append(std::vector<MapIssue> more);
  /// The bytes of the file at `path`, or null when the folder has none.
  const Data* bytes(std::string_view path) const;
  bool has(std::string_view path) const { return bytes(path) != nullptr; }

  /// Runs `body`; any exception that escapes it becomes an error at `path`
  /// with its text, so no reader can stop the check. False when it threw.
  template <class Body>
  bool guarded(const std::string& path, Body&& body) {
    try {
      std::forward<Body>(body)();
      return true;
    } catch (const std::exception& failure) {
      error(path, failure.what());
    } catch (...) {
      error(path, "couldn't be read");
    }
    return false;
  }
};

}  // namespace rivok
