// Loading a map folder from archive bytes, an archive file or a folder on
// disk. Every check is on names, kinds, sizes and counts, made before any
// file is read or unpacked.

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include "RivokCore/Maps/MapWad.hpp"
#include "RivokPlatform/Files/FileIO.hpp"
#include "RivokPlatform/Numeric/NumericCast.hpp"
#include "RivokPlatform/Text/GroupedInteger.hpp"
#include "RivokPlatform/Text/NumberText.hpp"

namespace rivok {

namespace fs = std::filesystem;

namespace {

// The folders a map may have, one level deep.
constexpr std::array<std::string_view, 5> wadFolders{"models", "textures", "skins", "scenes", "billboards"};

[[noreturn]] void refuseWad(std::string message) {
  throw MapWadError(std::move(message));
}

std::string wadGrouped(std::int64_t value) {
  return formatGroupedInteger(value);
}

std::string wadGrouped(std::uint64_t value) {
  return formatGroupedInteger(
      narrowCast<std::int64_t>(value).value_or(std::numeric_limits<std::int64_t>::max()));
}

std::uint64_t readLimitOf(std::int64_t limit) {
  return limit < 0 ? 0 : static_cast<std::uint64_t>(limit);
}

bool exceeds(std::uint64_t size, std::int64_t limit) {
  return limit < 0 || size > static_cast<std::uint64_t>(limit);
}

// A depth-first walk of a map folder. Each folder's names are visited in byte
// order, so the problem reported first doesn't depend on the file system.
// Items are counted as they are listed, so no more than `records` + 1 names
// are ever held.
class WadFolderReader {
 public:
  WadFolderReader(const MapZip::Limits& limits, std::string given)
      : limits_(limits), given_(std::move(given)) {}

  MapWad read(const fs::path& root) {
    visit(root, "", given_);
    return std::move(wad_);
  }

 private:
  std::vector<std::string> list(const fs::path& folder, const std::string& shown) {
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator item(folder, error);
    if (error) refuseWad(shown + " can't be read");
    // A listing cut short would load part of a map as if it were whole.
    for (const fs::directory_iterator end; item != end;) {
      if (++listed_ > limits_.records) {
        refuseWad("the folder has more than " + formatInteger(limits_.records) + " things in it");
      }
      names.push_back(item->path().filename().string());
      item.increment(error);
      if (error) refuseWad(shown + " can't be read");
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  void visit(const fs::path& folder, const std::string& prefix, const std::string& shown) {
    for (const std::string& name : list(folder, shown)) {
      const std::string relative = prefix + name;
      const fs::path full = folder / name;
      const fs::file_status status = fs::symlink_status(full);
      if (MapWad::isSkipped(relative)) continue;
      if (fs::is_symlink(status)) refuseWad(relative + " is a link, which isn't allowed");
      if (fs::is_directory(status)) {
        if (std::find(wadFolders.begin(), wadFolders.end(), relative) == wadFolders.end()) {
          refuseWad(relative +
                    "/ isn't a folder a map has (models/, textures/, skins/, scenes/ and billboards/)");
        }
        visit(full, relative + "/", relative);
        continue;
      }
      if (!fs::is_regular_file(status)) refuseWad(relative + " isn't an ordinary file");
      if (auto problem = MapWad::pathProblem(relative)) refuseWad(relative + " " + *problem);
      take(full, relative);
    }
  }

  void take(const fs::path& full, const std::string& relative) {
    std::error_code error;
    std::uint64_t size = fs::file_size(full, error);
    if (error) size = 0;
    const std::int64_t limit = relative == MapWad::mapEntry ? limits_.mapJSONBytes : limits_.entryBytes;
    if (exceeds(size, limit)) {
      refuseWad(relative + " is " + wadGrouped(size) + " bytes; it can be at most " + wadGrouped(limit));
    }
    // total_ never passes the limit here, so the difference can't overflow.
    if (exceeds(size, limits_.totalRawBytes - total_)) {
      refuseWad("the map's files add up to more than " + wadGrouped(limits_.totalRawBytes) + " bytes");
    }
    total_ += static_cast<std::int64_t>(size);
    if (static_cast<std::int64_t>(wad_.files.size()) >= limits_.files) {
      refuseWad("the map has more than " + formatInteger(limits_.files) + " files");
    }
    Data bytes;
    try {
      // The item was checked as a file, not a link; it must still be one when opened.
      bytes = readFileBounded(full, readLimitOf(limit), LinkPolicy::refuse);
    } catch (const FileError& failure) {
      if (failure.kind() == FileErrorKind::tooLarge) refuseWad(relative + " grew while it was read");
      throw;
    }
    wad_.files.emplace(relative, std::move(bytes));
  }

  const MapZip::Limits& limits_;
  std::string given_;
  std::int64_t listed_ = 0;
  std::int64_t total_ = 0;
  MapWad wad_;
};

}  // namespace

MapWad MapWad::decode(ByteView archive, const MapWadLimits& limits) {
  MapZip::Files unzipped;
  try {
    unzipped = MapZip::read(archive, limits.zip);
  } catch (const MapZip::ZipError& error) {
    refuseWad(error.message);
  }
  MapWad wad;
  for (auto& [path, bytes] : unzipped) {
    if (isSkipped(path)) continue;
    if (auto problem = pathProblem(path)) refuseWad(path + " " + *problem);
    wad.files.emplace(path, std::move(bytes));
  }
  return wad;
}

MapWad MapWad::readFolder(const fs::path& folder, const MapWadLimits& limits) {
  const std::string given = folder.string();
  std::error_code error;
  // Standard, with every link resolved: a root reached through a link is
  // read where it points.
  const fs::path root = fs::canonical(folder, error);
  if (error || !fs::is_directory(root, error) || error) refuseWad(given + " isn't a folder");
  return WadFolderReader(limits.zip, given).read(root);
}

MapWad MapWad::read(const fs::path& location, const MapWadLimits& limits) {
  std::error_code error;
  if (fs::is_directory(location, error)) return readFolder(location, limits);
  const std::int64_t fileBytes = limits.zip.fileBytes;
  const auto refuseSize = [&](std::uint64_t size) {
    refuseWad("the file is " + wadGrouped(size) + " bytes; a map can be at most " + wadGrouped(fileBytes));
  };
  const std::uintmax_t size = fs::file_size(location, error);
  if (!error && exceeds(size, fileBytes)) refuseSize(size);
  Data bytes;
  try {
    // Bounded whatever the size said: a pipe or a growing file is cut off at the limit.
    bytes = readFileBounded(location, readLimitOf(fileBytes));
  } catch (const FileError& failure) {
    if (failure.kind() == FileErrorKind::tooLarge) refuseSize(failure.size());
    throw;
  }
  return decode(bytes, limits);
}

}  // namespace rivok
