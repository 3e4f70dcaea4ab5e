// The map-folder check: its entry points, the order of its steps, and the
// steps that look at the folder as a list of files and at its map.json.

#include "RivokCore/Validation/WadCheck.hpp"

#include <algorithm>
#include <variant>

#include "RivokCore/Maps/MapTheme.hpp"
#include "RivokCore/Maps/RouteDesign.hpp"
#include "RivokCore/Validation/MapChecker.hpp"
#include "RivokCore/Validation/MapValidation.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"
#include "RivokPlatform/Text/GroupedInteger.hpp"

namespace rivok {

// MARK: Entry points

MapReport MapValidation::check(const MapWad& wad, const MapLimits& limits, const MapWadLimits& wadLimits,
                               const std::vector<std::string>& maintainerKeys) {
  return WadCheck(wad, limits, wadLimits, maintainerKeys).run();
}

MapReport MapValidation::check(ByteView wadData, const MapLimits& limits, const MapWadLimits& wadLimits,
                               const std::vector<std::string>& maintainerKeys) {
  std::optional<MapWad> wad;
  try {
    wad = MapWad::decode(wadData, wadLimits);
  } catch (const std::exception& failure) {
    return MapReport::failure(MapIssue::error("", failure.what()));
  }
  return check(*wad, limits, wadLimits, maintainerKeys);
}

std::vector<RouteDesign> MapReport::wadDesigns() const {
  if (!ok() || !wad || !file || !contentHash) return {};
  std::set<std::string> summarised;
  for (const MapRouteSummary& summary : routes) summarised.insert(summary.id);
  MapFile kept = *file;
  std::erase_if(kept.routes, [&](const MapFile::Route& route) { return !summarised.contains(route.id); });
  std::vector<MapSkin> skinList;
  for (const auto& [name, skin] : skins) skinList.push_back(skin);
  return kept.rideDesigns(MapFile::Origin::added(*contentHash), theme, skinList, cast);
}

// MARK: The frame

WadCheck::WadCheck(const MapWad& wad, const MapLimits& limits, const MapWadLimits& wadLimits,
                   const std::vector<std::string>& maintainerKeys)
    : wad(wad), limits(limits), wadLimits(wadLimits), maintainerKeys(maintainerKeys) {}

MapReport WadCheck::run() {
  report.contentHash = wad.contentHash();
  report.wad = wad;
  sizes();
  classify();
  if (readMap()) {
    signatures();
    bookKinds();
    description();
    theme();
    heights();
    skinsAndCast();
    models();
    pictures();
    armour();
    youWear();
    jerseysAndPreview();
    scenesAndBooks();
  }
  report.issues = std::move(issues);
  return std::move(report);
}

void WadCheck::error(std::string path, std::string message) {
  issues.push_back(MapIssue::error(std::move(path), std::move(message)));
}

void WadCheck::warning(std::string path, std::string message) {
  issues.push_back(MapIssue::warning(std::move(path), std::move(message)));
}

void WadCheck::append(std::vector<MapIssue> more) {
  issues.insert(issues.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

const Data* WadCheck::bytes(std::string_view path) const {
  const auto found = wad.files.find(std::string(path));
  return found == wad.files.end() ? nullptr : &found->second;
}

// MARK: Steps 1 to 5

void WadCheck::sizes() {
  const MapZip::Limits& zip = wadLimits.zip;
  const auto count = static_cast<std::int64_t>(wad.files.size());
  if (count > zip.files) {
    error("", "the map has " + mapnumbers::plain(count) + " files; at most " + mapnumbers::plain(zip.files));
  }
  // Sizes add up saturating: a total can't wrap past the limit.
  std::int64_t total = 0;
  for (const auto& [path, data] : wad.files) {
    if (std::optional<std::string> problem = MapWad::pathProblem(path)) {
      error(path, std::move(*problem));
      continue;
    }
    const auto size = static_cast<std::int64_t>(data.size());
    const std::int64_t limit = path == MapWad::mapEntry ? zip.mapJSONBytes : zip.entryBytes;
    if (size > limit) {
      error(path, "is " + formatGroupedInteger(size) + " bytes; at most " + formatGroupedInteger(limit));
    }
    total = size > INT64_MAX - total ? INT64_MAX : total + size;
  }
  if (total > zip.totalRawBytes) {
    error("", "the files add up to " + formatGroupedInteger(total) + " bytes; at most " +
                  formatGroupedInteger(zip.totalRawBytes));
  }
}

void WadCheck::classify() {
  for (const auto& [path, data] : wad.files) {
    const std::optional<MapWad::Kind> kind = MapWad::kind(path);
    if (!kind) continue;
    if (const auto* model = std::get_if<MapWad::Model>(&*kind)) {
      modelFamilies[model->name].insert(model->level);
    } else if (const auto* texture = std::get_if<MapWad::Texture>(&*kind)) {
      textureNames.insert(texture->name);
    } else if (const auto* skin = std::get_if<MapWad::Skin>(&*kind)) {
      skinNames.insert(skin->name);
    } else if (const auto* scene = std::get_if<MapWad::Scene>(&*kind)) {
      sceneNames.insert(scene->name);
    } else if (const auto* billboard = std::get_if<MapWad::Billboard>(&*kind)) {
      billboardNames.insert(billboard->name);
    }
  }
}

bool WadCheck::readMap() {
  const std::string entry(MapWad::mapEntry);
  const Data* data = bytes(entry);
  if (!data) {
    error(entry, "is missing: every map has one, at the top of its folder (not inside another folder)");
    return false;
  }
  std::vector<MapIssue> warnings;
  try {
    report.file = MapFile::read(ByteView(*data), warnings);
  } catch (const MapDecodeError& failure) {
    issues.push_back(MapIssue::fromDecodeError(failure));
    return false;
  } catch (const std::exception& failure) {
    error(entry, failure.what());
    return false;
  }
  append(std::move(warnings));
  const MapFile& map = file();
  report.canonical = map.canonicalData() == *data;
  for (const MapFile::Route& route : map.routes) routeIDs.insert(route.id);

  if (map.format != MapWad::format) {
    error("format",
          "a .rivokwad's map.json says \"format\": 2 (this one says " + mapnumbers::plain(map.format) + ")");
  }
  if (!map.world.lumps.empty()) {
    error("world.lumps", "format 2 maps don't carry data lumps (cities) yet: leave world.lumps out");
  }
  if (map.world.network) {
    warning("world.network", "road networks aren't drawn from map files yet; the routes' own roads are");
  }
  if (!map.world.villages.empty()) {
    warning("world.villages",
            "villages are built on Rivok's own maps only so far; a map file's are checked but not built yet");
  }
  if (map.world.terrain && map.world.terrain->base != 0.0) {
    warning("world.terrain.base",
            "this version doesn't raise the plain to a base height yet: the ground starts at the road's own "
            "height");
  }
  return true;
}

// MARK: Steps 7 to 9

void WadCheck::bookKinds() {
  // Tolerant reads: a book that can't be read gives no kinds here and no
  // issue; its own check reports it later.
  if (const Data* data = bytes(LandmarkBook::fileName)) {
    hasLandmarks = true;
    try {
      landmarkBook = LandmarkBook::read(*data);
    } catch (const std::exception&) {
      landmarkBook.reset();
    }
    if (landmarkBook) {
      landmarkKinds.emplace();
      for (const auto& [name, landmark] : landmarkBook->landmarks) landmarkKinds->insert(name);
    }
  } else {
    landmarkKinds.emplace();
  }
  if (const Data* data = bytes(VillageBook::fileName)) {
    hasVillages = true;
    try {
      villageBook = VillageBook::read(*data);
    } catch (const std::exception&) {
      villageBook.reset();
    }
    if (villageBook) {
      villageKinds.emplace();
      for (const auto& [name, kind] : villageBook->kinds) villageKinds->insert(name);
    }
  } else {
    villageKinds.emplace();
  }
}

void WadCheck::description() {
  guarded(std::string(MapWad::mapEntry), [&] {
    MapValidation::Result rules = MapValidation::validate(file(), report.contentHash, limits, false,
                                                          report.checkedByRivok, landmarkKinds, villageKinds);
    append(std::move(rules.issues));
    report.routes = std::move(rules.routes);
  });
}

void WadCheck::theme() {
  const std::string entry = "theme.json";
  const Data* data = bytes(entry);
  if (!data) return;
  guarded(entry, [&] {
    MapTheme::ReadResult read = MapTheme::read(*data, textureNames, routeIDs, entry);
    report.theme = std::move(read.theme);
    append(std::move(read.issues));
  });
}

}  // namespace rivok
