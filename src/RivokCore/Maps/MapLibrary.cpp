#include "RivokCore/Maps/MapLibrary.hpp"

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>

#include "RivokCore/Maps/BuiltInPacks.hpp"
#include "RivokCore/Maps/CustomMapNet.hpp"
#include "RivokPlatform/Concurrency/LockedBox.hpp"

namespace rivok {

struct MapLibrary::BuiltInLists {
  std::vector<RouteDesign> all;
  std::vector<std::string> ids;

  explicit BuiltInLists(std::vector<RouteDesign> designs) : all(std::move(designs)) {
    ids.reserve(all.size());
    for (const RouteDesign& d : all) ids.push_back(d.id);
  }
};

namespace {

// Set only by MapLibrary::TestCatalogue; the application never sets it.
std::atomic<const void*> testLists{nullptr};

// The four registries, each made empty on first use and guarded on its own.
LockedBox<std::vector<RouteDesign>>& registered() {
  static LockedBox<std::vector<RouteDesign>> box{{}};
  return box;
}
LockedBox<std::map<std::string, std::filesystem::path>>& dataFolders() {
  static LockedBox<std::map<std::string, std::filesystem::path>> box{{}};
  return box;
}
LockedBox<std::set<std::string, std::less<>>>& customIDs() {
  static LockedBox<std::set<std::string, std::less<>>> box{{}};
  return box;
}
// Ordered by map id: when two maps list one design, the smallest id answers.
LockedBox<std::map<std::string, std::vector<std::string>, std::less<>>>& customMaps() {
  static LockedBox<std::map<std::string, std::vector<std::string>, std::less<>>> box{{}};
  return box;
}

bool holdsID(const std::vector<RouteDesign>& designs, std::string_view id) {
  return std::any_of(designs.begin(), designs.end(), [&](const RouteDesign& d) { return d.id == id; });
}

std::optional<RouteDesign> registeredWithID(std::string_view id) {
  return registered().withLock([&](const std::vector<RouteDesign>& list) -> std::optional<RouteDesign> {
    for (const RouteDesign& d : list) {
      if (d.id == id) return d;
    }
    return std::nullopt;
  });
}

/// The registered designs that `customIDs` holds (own) or does not hold.
std::vector<RouteDesign> registeredSplit(bool own) {
  std::vector<RouteDesign> copy =
      registered().withLock([](const std::vector<RouteDesign>& list) { return list; });
  std::vector<RouteDesign> kept;
  for (RouteDesign& d : copy) {
    if (MapLibrary::isCustom(d.id) == own) kept.push_back(std::move(d));
  }
  return kept;
}

/// The id up to its first "@" (the whole id without one).
std::string_view routePart(std::string_view id) {
  return id.substr(0, id.find('@'));
}

bool fitsBiome(const RouteDesign& d, std::optional<Biome> biome) {
  if (biome)
    return d.lockedTo.empty() || std::find(d.lockedTo.begin(), d.lockedTo.end(), *biome) != d.lockedTo.end();
  return d.followRegions || d.lockedTo.empty();
}

}  // namespace

const MapLibrary::BuiltInLists& MapLibrary::builtIns() {
  if (const void* lists = testLists.load(std::memory_order_acquire)) {
    return *static_cast<const BuiltInLists*>(lists);
  }
  // Made once, thread-safely, on first use; fixed for the life of the process.
  static const BuiltInLists catalogue{BuiltInPacks::designs()};
  return catalogue;
}

// MARK: Lists

const std::vector<RouteDesign>& MapLibrary::all() {
  return builtIns().all;
}

const std::vector<std::string>& MapLibrary::multiplayerIDs() {
  return builtIns().ids;
}

std::vector<RouteDesign> MapLibrary::multiplayer() {
  std::vector<RouteDesign> list;
  for (const std::string& id : multiplayerIDs()) {
    if (auto d = find(id)) list.push_back(std::move(*d));
  }
  return list;
}

std::vector<RouteDesign> MapLibrary::downloaded() {
  return registeredSplit(false);
}

std::vector<RouteDesign> MapLibrary::custom() {
  return registeredSplit(true);
}

std::vector<RouteDesign> MapLibrary::everything() {
  std::vector<RouteDesign> list = all();
  std::vector<RouteDesign> more = downloaded();
  list.insert(list.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  return list;
}

std::vector<RouteDesign> MapLibrary::rideWithOthers() {
  std::vector<RouteDesign> list = multiplayer();
  for (RouteDesign& d : downloaded()) {
    if (downloadIndexes.contains(d.index)) list.push_back(std::move(d));
  }
  return list;
}

// MARK: Lookups

std::optional<RouteDesign> MapLibrary::find(std::string_view id) {
  for (const RouteDesign& d : all()) {
    if (d.id == id) return d;
  }
  return registeredWithID(id);
}

std::optional<RouteDesign> MapLibrary::find(int index) {
  for (const RouteDesign& d : all()) {
    if (d.index == index) return d;
  }
  if (!downloadIndexes.contains(index)) return std::nullopt;
  return registered().withLock([&](const std::vector<RouteDesign>& list) -> std::optional<RouteDesign> {
    for (const RouteDesign& d : list) {
      if (d.index == index) return d;
    }
    return std::nullopt;
  });
}

bool MapLibrary::isCustom(std::string_view id) {
  return customIDs().withLock([&](const auto& ids) { return ids.contains(id); });
}

bool MapLibrary::isDownloaded(std::string_view id) {
  return registered().withLock([&](const std::vector<RouteDesign>& list) { return holdsID(list, id); });
}

bool MapLibrary::isMultiplayer(std::string_view id) {
  const auto& ids = multiplayerIDs();
  if (std::find(ids.begin(), ids.end(), id) != ids.end()) return true;
  return registered().withLock([&](const std::vector<RouteDesign>& list) {
    return std::any_of(list.begin(), list.end(),
                       [&](const RouteDesign& d) { return d.id == id && downloadIndexes.contains(d.index); });
  });
}

std::optional<std::string> MapLibrary::customMapID(std::string_view designID) {
  if (!isCustom(designID)) return std::nullopt;
  return customMaps().withLock([&](const auto& maps) -> std::optional<std::string> {
    for (const auto& [mapID, ids] : maps) {
      if (std::find(ids.begin(), ids.end(), designID) != ids.end()) return mapID;
    }
    return std::nullopt;
  });
}

std::vector<RouteDesign> MapLibrary::customRoutes(std::string_view mapID) {
  const std::vector<std::string> ids = customMaps().withLock([&](const auto& maps) {
    const auto found = maps.find(mapID);
    return found == maps.end() ? std::vector<std::string>{} : found->second;
  });
  std::vector<RouteDesign> designs;
  for (const std::string& id : ids) {
    if (auto d = registeredWithID(id)) designs.push_back(std::move(*d));
  }
  return designs;
}

std::optional<std::string> MapLibrary::customMap(ByteView prefix) {
  if (prefix.empty()) return std::nullopt;
  const std::string wanted = hex(prefix);
  // The table is ordered by map id already: the first match is the smallest.
  return customMaps().withLock([&](const auto& maps) -> std::optional<std::string> {
    for (const auto& entry : maps) {
      if (entry.first.starts_with(wanted)) return entry.first;
    }
    return std::nullopt;
  });
}

// MARK: Choice

RouteDesign MapLibrary::autoDesign(CourseType type, WorldChoice world, std::uint64_t seed) {
  const std::optional<Biome> chosen = biome(world);
  const std::vector<RouteDesign>& designs = all();

  std::vector<const RouteDesign*> candidates;
  for (const RouteDesign& d : designs) {
    const bool suits = std::find(d.suits.begin(), d.suits.end(), type) != d.suits.end();
    if (suits && fitsBiome(d, chosen)) candidates.push_back(&d);
  }
  if (candidates.empty()) {
    for (const RouteDesign& d : designs) {
      if (d.followRegions || d.lockedTo.empty()) candidates.push_back(&d);
    }
  }
  if (candidates.empty()) {
    for (const RouteDesign& d : designs) candidates.push_back(&d);
  }
  if (candidates.empty()) {
    throw std::logic_error("MapLibrary::autoDesign: the built-in map catalogue holds no route");
  }
  return *candidates[static_cast<std::size_t>(seed % candidates.size())];
}

// MARK: Network names

int MapLibrary::wireIndex(const RouteDesign& design) {
  if (design.index > 0) return design.index;
  const std::optional<std::string> mapID = customMapID(design.id);
  if (!mapID) return 0;
  return CustomMapNet::channel(*mapID);
}

std::string MapLibrary::wireName(const RouteDesign& design) {
  const std::optional<std::string> mapID = customMapID(design.id);
  if (!mapID) return design.id;
  return CustomMapNet::name(routePart(design.id), *mapID);
}

std::optional<RouteDesign> MapLibrary::design(std::string_view wireName) {
  const auto parsed = CustomMapNet::parse(wireName);
  if (!parsed) return std::nullopt;
  for (RouteDesign& d : customRoutes(parsed->mapID)) {
    if (routePart(d.id) == parsed->route) return std::move(d);
  }
  return std::nullopt;
}

// MARK: Registration

void MapLibrary::addDownloaded(const std::vector<RouteDesign>& designs,
                               const std::optional<std::string>& dataKey,
                               const std::optional<std::filesystem::path>& dataFolder) {
  std::set<std::string, std::less<>> ids;
  for (const RouteDesign& d : designs) ids.insert(d.id);

  const std::vector<RouteDesign>& builtIn = all();
  const auto clashes = [&](const RouteDesign& d) {
    return std::any_of(builtIn.begin(), builtIn.end(), [&](const RouteDesign& b) {
      return b.id == d.id || (d.index >= 1 && b.index == d.index);
    });
  };

  registered().withLock([&](std::vector<RouteDesign>& list) {
    std::erase_if(list, [&](const RouteDesign& d) { return ids.contains(d.id); });
    for (const RouteDesign& d : designs) {
      if (!clashes(d)) list.push_back(d);
    }
  });

  if (dataKey && dataFolder) {
    dataFolders().withLock([&](auto& folders) { folders.insert_or_assign(*dataKey, *dataFolder); });
  }
}

void MapLibrary::addCustom(const std::vector<RouteDesign>& designs, const std::optional<std::string>& mapID) {
  std::vector<RouteDesign> copies = designs;
  for (RouteDesign& d : copies) d.index = 0;

  addDownloaded(copies);

  customIDs().withLock([&](auto& own) {
    for (const RouteDesign& d : copies) own.insert(d.id);
  });

  if (mapID) {
    std::vector<std::string> ids;
    ids.reserve(copies.size());
    for (const RouteDesign& d : copies) ids.push_back(d.id);
    customMaps().withLock([&](auto& maps) { maps.insert_or_assign(*mapID, std::move(ids)); });
  }
}

void MapLibrary::removeCustom(const std::vector<std::string>& ids) {
  const std::set<std::string, std::less<>> gone(ids.begin(), ids.end());

  registered().withLock([&](std::vector<RouteDesign>& list) {
    std::erase_if(list, [&](const RouteDesign& d) { return gone.contains(d.id); });
  });
  customIDs().withLock([&](auto& own) {
    for (const std::string& id : gone) own.erase(id);
  });
  customMaps().withLock([&](auto& maps) {
    std::erase_if(maps, [&](const auto& entry) {
      return std::any_of(entry.second.begin(), entry.second.end(),
                         [&](const std::string& id) { return gone.contains(id); });
    });
  });
}

void MapLibrary::removeDownloaded() {
  registered().withLock([](auto& list) { list.clear(); });
  dataFolders().withLock([](auto& folders) { folders.clear(); });
  customIDs().withLock([](auto& own) { own.clear(); });
  customMaps().withLock([](auto& maps) { maps.clear(); });
}

// MARK: Data files

std::optional<std::filesystem::path> MapLibrary::dataURL(std::string_view key, std::string_view suffix) {
  // "maps/<data key>/<name>": empty pieces between slashes are skipped until
  // two pieces are found; the rest after the slash that ends the second is
  // the name, slashes and all.
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  std::size_t at = 0;
  while (at < key.size() && pieces.size() < 2) {
    if (key[at] == '/') {
      if (at > start) pieces.push_back(key.substr(start, at - start));
      start = at + 1;
    }
    ++at;
  }
  if (start < key.size()) pieces.push_back(key.substr(start));
  if (pieces.size() != 3 || pieces[0] != "maps") return std::nullopt;

  const std::optional<std::filesystem::path> folder =
      dataFolders().withLock([&](const auto& folders) -> std::optional<std::filesystem::path> {
        const auto found = folders.find(std::string(pieces[1]));
        if (found == folders.end()) return std::nullopt;
        return found->second;
      });
  if (!folder) return std::nullopt;

  std::string name(pieces[2]);
  name += suffix;
  name += ".json";
  // The name comes from a downloaded map: it must stay a plain file name
  // inside the folder (a NUL would cut the path short at the system call).
  if (name.find('/') != std::string::npos || name.front() == '.' || name.find('\0') != std::string::npos) {
    return std::nullopt;
  }
  return *folder / name;
}

// MARK: Tests

MapLibrary::TestCatalogue::TestCatalogue(std::vector<RouteDesign> designs)
    : lists_(std::make_unique<const BuiltInLists>(std::move(designs))),
      previous_(static_cast<const BuiltInLists*>(testLists.load(std::memory_order_acquire))) {
  testLists.store(lists_.get(), std::memory_order_release);
}

MapLibrary::TestCatalogue::~TestCatalogue() {
  testLists.store(previous_, std::memory_order_release);
}

}  // namespace rivok
