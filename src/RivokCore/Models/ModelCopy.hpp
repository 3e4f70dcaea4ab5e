#pragma once

// The rider's own models folder ("Rivok Models", laid out like a map folder)
// and the plan of copying one model, with its levels of detail, materials and
// pictures, from one such folder into another.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok {

/// A copy that cannot be planned without losing something: the new name is no
/// plain name, or the target's materials.json does not read.
class ModelCopyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct YourModels {
  static constexpr std::string_view name = "Rivok Models";
  static constexpr std::string_view library = "your-models";
  /// Per-file cap of materials.json and pictures (the map folder's own).
  static constexpr std::uint64_t fileBytes = 16'777'216;

  /// <documents>/Rivok Models.
  static std::filesystem::path folder();
  static std::filesystem::path models(const std::filesystem::path& in);
  static std::filesystem::path materials(const std::filesystem::path& in);
  static std::filesystem::path textures(const std::filesystem::path& in);

  /// The plain model names anywhere under `folder`, sorted.
  static std::vector<std::string> list(const std::filesystem::path& folder);
  /// Carries out a plan's files: pictures, then models, then materials.json,
  /// removals last, so materials.json never names a file that is not there.
  /// Every path is checked first (relative, no empty, "." or ".." parts, no
  /// backslash or NUL); a bad one writes nothing. Folders that are symbolic
  /// links are not followed. Throws FileError at the first failure; what was
  /// done before it stays.
  static void write(const std::map<std::string, std::optional<Data>>& files,
                    const std::filesystem::path& folder);
  /// Whether a relative path from outside may be joined to a folder.
  static bool isSafeRelativePath(std::string_view path);
};

struct ModelCopy {
  struct Folder {
    /// Bytes of a relative path, none when absent or unreadable; callable from any thread.
    std::function<std::optional<Data>(std::string_view)> file;
    /// The plain names of the folder's models.
    std::set<std::string, std::less<>> models;
    /// Why a path that is there cannot be read, none when it reads or is
    /// absent; empty for folders whose files always read.
    std::function<std::optional<std::string>(std::string_view)> unreadable;

    Folder(std::set<std::string, std::less<>> models,
           std::function<std::optional<Data>(std::string_view)> file);

    /// Backed by a directory: "models/<file>" finds the file by name anywhere
    /// under root/models (indexed once, now); other paths are read below root,
    /// never through a symbolic link, and only when they are safe relative paths.
    static Folder disk(const std::filesystem::path& root);
    /// Backed by files in memory keyed by relative path.
    static Folder files(std::map<std::string, Data, std::less<>> files);
  };

  struct Plan {
    std::string name;
    /// Bytes to write, or none to remove.
    std::map<std::string, std::optional<Data>> files;
    bool operator==(const Plan&) const = default;
  };

  /// "bench.obj" gives "bench"; levels ("bench.far.obj"), "--" names and
  /// anything not ending ".obj" give none.
  static std::optional<std::string> plainName(std::string_view fileName);
  /// `name`, else its first 60 characters + "-2", "-3", … whichever is free.
  static std::string unique(std::string_view name, const std::set<std::string, std::less<>>& taken);
  /// The names of the "usemtl" lines of an OBJ file.
  static std::set<std::string, std::less<>> usemtl(ByteView bytes);
  /// None when the source has no such model. Throws ModelCopyError (see there).
  static std::optional<Plan> plan(std::string_view model, const Folder& source, const Folder& target,
                                  const std::optional<std::string>& newName, bool replace);
};

}  // namespace rivok
