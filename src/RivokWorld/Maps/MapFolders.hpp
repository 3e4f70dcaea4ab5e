#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "RivokPlatform/Concurrency/LockedBox.hpp"

namespace rivok {

/// Where installed maps lie: one sub-folder each in "$XDG_DATA_HOME/rivok/Maps",
/// named by 64 characters that begin with the map's 12-digit folder key.
namespace MapFolders {

/// Folder key → folder of maps that are shown without being installed;
/// consulted before the disk. Made empty on first use, kept for the run.
LockedBox<std::map<std::string, std::filesystem::path>>& shown();

/// The folder key of a map id: the text after its last "@", when that is
/// exactly 12 hexadecimal digits.
std::optional<std::string> folderKey(std::string_view mapID);

/// The folder of the installed map `mapID`, or none. The folder is listed on
/// every call; its names are sorted first, so the same folder answers on every
/// file system when two names share a key. A folder that cannot be listed
/// gives none, silently.
std::optional<std::filesystem::path> installed(std::string_view mapID);

}  // namespace MapFolders

}  // namespace rivok
