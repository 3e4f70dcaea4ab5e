#include "RivokCore/Maps/BuiltInPacks.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <system_error>
#include <utility>

#include "RivokCore/Text/Identifiers.hpp"
#include "RivokCore/Text/MapText.hpp"
#include "RivokPlatform/Concurrency/LockedBox.hpp"
#include "RivokPlatform/Files/AppFolders.hpp"
#include "RivokPlatform/Files/FileIO.hpp"
#include "RivokPlatform/Files/ResourceLocator.hpp"
#include "RivokPlatform/Json/JSONFields.hpp"

namespace rivok {

namespace fs = std::filesystem;

namespace {

// The catalogue is small; this only bounds a stray file in its place.
constexpr std::uint64_t maxIndexBytes = MapFile::maxFileBytes;

LockedBox<std::optional<fs::path>>& chosenFolder() {
  static LockedBox<std::optional<fs::path>> box(std::nullopt);
  return box;
}

bool holdsIndex(const fs::path& folder) {
  if (folder.empty()) return false;
  std::error_code error;
  return fs::exists(folder / BuiltInPacks::indexEntry, error);
}

// Absolute and without "." or ".." components; symbolic links are kept.
fs::path standardised(const fs::path& folder) {
  std::error_code error;
  fs::path path = fs::absolute(folder, error);
  if (error) path = folder;
  path = path.lexically_normal();
  if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
  return path;
}

BuiltInPacks::World readWorld(const JSONValue& value, std::string_view path,
                              const std::vector<std::string>& packNames) {
  JSONFields fields(value, path);
  BuiltInPacks::World world;
  world.id = fields.string("id");
  world.name = fields.string("name");
  world.blurb = fields.string("blurb");
  world.symbol = fields.string("symbol");
  world.packs = fields.strings("packs");
  world.auto_ = fields.boolean("auto", false);
  world.thumbnail = fields.optString("thumbnail").value_or("first");

  if (!isLowercaseSlug(world.id)) throw MapDecodeError(fields.at("id"), "a–z, 0–9, - and _");
  if (auto problem = MapText::problem(world.name, MapText::Kind::title)) {
    throw MapDecodeError(fields.at("name"), *problem);
  }
  if (auto problem = MapText::problem(world.blurb, MapText::Kind::blurb)) {
    throw MapDecodeError(fields.at("blurb"), *problem);
  }
  if (!isSymbolName(world.symbol)) throw MapDecodeError(fields.at("symbol"), "an SF Symbol's name");
  for (const std::string& pack : world.packs) {
    if (std::find(packNames.begin(), packNames.end(), pack) == packNames.end()) {
      throw MapDecodeError(fields.at("packs"), "one or more of the packs this index lists");
    }
  }
  if (world.thumbnail != "first" && world.thumbnail != "all") {
    throw MapDecodeError(fields.at("thumbnail"), "first or all");
  }
  if (const auto unknown = fields.unknownKeys(); !unknown.empty()) {
    throw MapDecodeError(fields.at(unknown.front()),
                         "isn't a field of a world (id, name, blurb, symbol, packs, auto, thumbnail)");
  }
  return world;
}

std::string errorText(const std::exception& error) {
  if (const auto* decode = dynamic_cast<const MapDecodeError*>(&error)) return decode->description();
  if (const auto* parse = dynamic_cast<const JSONParseError*>(&error)) return parse->description();
  return error.what();
}

}  // namespace

// MARK: Catalogue

std::vector<RouteDesign> BuiltInPacks::Catalogue::designs() const {
  std::vector<RouteDesign> all;
  for (const Pack& pack : packs) all.insert(all.end(), pack.designs.begin(), pack.designs.end());
  return all;
}

const BuiltInPacks::Pack* BuiltInPacks::Catalogue::pack(std::string_view name) const {
  for (const Pack& pack : packs) {
    if (pack.name == name) return &pack;
  }
  return nullptr;
}

const BuiltInPacks::Pack* BuiltInPacks::Catalogue::pack(const RouteDesign& design) const {
  if (!design.dataFile) return nullptr;
  return pack(std::string_view(*design.dataFile));
}

const BuiltInPacks::World* BuiltInPacks::Catalogue::world(const RouteDesign& design) const {
  if (!design.dataFile) return nullptr;
  for (const World& world : index.worlds) {
    if (std::find(world.packs.begin(), world.packs.end(), *design.dataFile) != world.packs.end()) {
      return &world;
    }
  }
  return nullptr;
}

// MARK: Finding

BuiltInPacks::Places BuiltInPacks::Places::ofProcess() {
  Places places;
  places.chosen = chosenFolder().withLock([](const auto& folder) { return folder; });
  places.environment = systemEnvironment()("RIVOK_MAPS");
  places.resourceRoots = ResourceLocator::standard().roots();
  std::error_code error;
  if (fs::path current = fs::current_path(error); !error) places.startFolders.push_back(current);
  // The running program's own file, which argv[0] only names when it was
  // started by a path.
  fs::path program = fs::read_symlink("/proc/self/exe", error);
  places.startFolders.push_back(error ? fs::path("/") : program.parent_path());
  return places;
}

void BuiltInPacks::use(const fs::path& folder) {
  chosenFolder().withLock([&](auto& chosen) { chosen = folder; });
}

std::optional<fs::path> BuiltInPacks::locate() { return locate(Places::ofProcess()); }

std::optional<fs::path> BuiltInPacks::locate(const Places& places) {
  if (places.chosen && holdsIndex(*places.chosen)) return *places.chosen;
  // An empty value names no folder (it would mean the current one).
  if (places.environment && !places.environment->empty() && holdsIndex(*places.environment)) {
    return fs::path(*places.environment);
  }
  for (const fs::path& root : places.resourceRoots) {
    if (!root.empty() && holdsIndex(root / "Maps")) return root / "Maps";
  }
  for (const fs::path& start : places.startFolders) {
    fs::path folder = standardised(start);
    for (int level = 0; level < climbLevels; ++level) {
      const fs::path candidate = folder / "Content" / "Maps";
      if (holdsIndex(candidate)) return candidate;
      const fs::path parent = folder.parent_path();
      if (parent == folder || parent.empty()) break;
      folder = parent;
    }
  }
  return std::nullopt;
}

// MARK: Reading

BuiltInPacks::Index BuiltInPacks::readIndex(ByteView bytes) {
  const JSONValue tree = JSONValue::parse(bytes);
  JSONFields fields(tree, "");
  Index index;

  const std::int64_t version = fields.integer("format");
  if (version != format) {
    throw MapDecodeError(fields.at("format"), "maps.json is format " + std::to_string(format) +
                                                  "; this one says " + std::to_string(version));
  }

  index.packs = fields.strings("packs");
  for (const std::string& name : index.packs) {
    if (!isLowercaseSlug(name)) {
      throw MapDecodeError(fields.at("packs"), "expected the packs' folder names (a–z, 0–9, - and _)");
    }
  }

  if (const std::optional<JSONValue> calendar = fields.value("calendar"); calendar && !calendar->isNull()) {
    // Other keys inside "calendar" are left for later versions.
    JSONFields entries(*calendar, fields.at("calendar"));
    index.calendarHome = entries.strings("home");
    index.calendarTour = entries.strings("tour");
  }

  index.worlds = fields.optList("worlds", [&](const JSONValue& value, std::string_view path) {
    return readWorld(value, path, index.packs);
  });
  std::set<std::string> ids;
  for (const World& world : index.worlds) {
    if (!ids.insert(world.id).second) throw MapDecodeError(fields.at("worlds"), "each world's id once");
  }

  if (const auto unknown = fields.unknownKeys(); !unknown.empty()) {
    throw MapDecodeError(fields.at(unknown.front()),
                         "isn't a field of maps.json (format, packs, calendar, worlds)");
  }
  return index;
}

BuiltInPacks::Catalogue BuiltInPacks::read(const fs::path& folder) {
  Catalogue catalogue;
  catalogue.folder = folder;
  const Data indexBytes = readFileBounded(folder / indexEntry, maxIndexBytes);
  catalogue.index = readIndex(ByteView(indexBytes));

  for (const std::string& name : catalogue.index.packs) {
    Pack pack;
    pack.name = name;
    // Pack names passed the lower-case name rule, so they stay inside the folder.
    pack.folder = folder / name;
    std::vector<MapIssue> warnings;
    pack.file = MapFile::readFile(pack.folder / "map.json", warnings);
    for (const MapRoute& route : pack.file.routes) {
      MapRoute sceneried = route;
      if (sceneried.scenery.empty()) sceneried.scenery = MapFile::regionScenery(pack.file.world, route);
      RouteDesign design = RouteDesign::fromMap(pack.file, sceneried);
      const MapBox& box = route.unitBox(pack.file.world);
      design.dataFile = name;
      design.dataLo = Double2{box.origin.x, box.origin.y};
      design.dataSize = box.size;
      design.theme = std::nullopt;
      design.skins.clear();
      design.cast.clear();
      pack.designs.push_back(std::move(design));
    }
    catalogue.packs.push_back(std::move(pack));
  }

  std::set<std::string> ids;
  std::set<int> indexes;
  for (const Pack& pack : catalogue.packs) {
    for (const RouteDesign& design : pack.designs) {
      if (!ids.insert(design.id).second) {
        throw MapDecodeError("maps.json", "the route " + design.id + " is in two packs");
      }
      if (design.index < 1 || !indexes.insert(design.index).second) {
        throw MapDecodeError("maps.json", "the route " + design.id + " has no network number of its own (index " +
                                              std::to_string(design.index) + ")");
      }
    }
  }
  return catalogue;
}

// MARK: Loading

std::string BuiltInPacks::notFoundMessage() {
  return "Rivok's own maps (Maps/maps.json) aren't in this build: bundle Content/Maps, run inside the "
         "checkout, or set RIVOK_MAPS";
}

BuiltInPacks::Catalogue BuiltInPacks::load(const std::optional<fs::path>& folder) {
  if (!folder) throw LoadError(notFoundMessage());
  Catalogue catalogue;
  try {
    catalogue = read(*folder);
  } catch (const std::exception& error) {
    throw LoadError("Rivok's own maps in " + folder->string() + " don't read: " + errorText(error));
  }
  // The map library picks courses from these designs; with none it has nothing to offer.
  bool anyRoute = false;
  for (const Pack& pack : catalogue.packs) anyRoute = anyRoute || !pack.designs.empty();
  if (!anyRoute) {
    throw LoadError("Rivok's own maps in " + folder->string() +
                    " hold no route: maps.json must list a pack with at least one route");
  }
  return catalogue;
}

namespace {

struct Loaded {
  BuiltInPacks::Catalogue catalogue;
  std::vector<RouteDesign> designs;
};

const Loaded& loadedMaps() {
  // A function-local static: concurrent first uses load once and share the result.
  static const Loaded maps = [] {
    try {
      Loaded loaded{BuiltInPacks::load(BuiltInPacks::locate()), {}};
      loaded.designs = loaded.catalogue.designs();
      return loaded;
    } catch (const BuiltInPacks::LoadError& error) {
      std::fprintf(stderr, "%s\n", error.what());
      std::fflush(stderr);
      std::abort();
    }
  }();
  return maps;
}

}  // namespace

const BuiltInPacks::Catalogue& BuiltInPacks::loaded() { return loadedMaps().catalogue; }
const std::vector<BuiltInPacks::Pack>& BuiltInPacks::packs() { return loaded().packs; }
const BuiltInPacks::Index& BuiltInPacks::index() { return loaded().index; }
const std::vector<RouteDesign>& BuiltInPacks::designs() { return loadedMaps().designs; }
const BuiltInPacks::Pack* BuiltInPacks::pack(std::string_view name) { return loaded().pack(name); }
const BuiltInPacks::Pack* BuiltInPacks::pack(const RouteDesign& design) { return loaded().pack(design); }
const BuiltInPacks::World* BuiltInPacks::world(const RouteDesign& design) { return loaded().world(design); }

}  // namespace rivok
