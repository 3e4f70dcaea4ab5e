#include "RivokWorld/Maps/MapFolders.hpp"

#include <algorithm>
#include <system_error>
#include <vector>

#include "RivokPlatform/Files/AppFolders.hpp"
#include "RivokPlatform/Locale/IcuLocale.hpp"

namespace rivok::MapFolders {

namespace {

constexpr std::size_t folderKeyLength = 12;
constexpr std::size_t installedNameLength = 64;

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::optional<std::filesystem::path> installedMapsFolder() {
  try {
    return AppFolders::current().data() / "Maps";
  } catch (const AppFoldersError&) {
    return std::nullopt;
  }
}

}  // namespace

LockedBox<std::map<std::string, std::filesystem::path>>& shown() {
  static LockedBox<std::map<std::string, std::filesystem::path>> box{{}};
  return box;
}

std::optional<std::string> folderKey(std::string_view mapID) {
  const std::size_t at = mapID.rfind('@');
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view key = mapID.substr(at + 1);
  if (key.size() != folderKeyLength || !std::all_of(key.begin(), key.end(), isHexDigit)) {
    return std::nullopt;
  }
  return std::string(key);
}

std::optional<std::filesystem::path> installed(std::string_view mapID) {
  const std::optional<std::string> key = folderKey(mapID);
  if (!key) return std::nullopt;
  if (auto found = shown().withLock([&](auto& folders) -> std::optional<std::filesystem::path> {
        const auto entry = folders.find(*key);
        if (entry == folders.end()) return std::nullopt;
        return entry->second;
      })) {
    return found;
  }

  const std::optional<std::filesystem::path> root = installedMapsFolder();
  if (!root) return std::nullopt;
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(*root, error), end; !error && it != end; it.increment(error)) {
    names.push_back(it->path().filename().string());
  }
  if (error) return std::nullopt;
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (name.starts_with(*key) && graphemeCount(name) == installedNameLength) return *root / name;
  }
  return std::nullopt;
}

}  // namespace rivok::MapFolders
