#pragma once

// A folder of models whose files may lie in any sub-folder: indexed by file
// name, so that a model is found by name wherever it sits.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace rivok {

struct ModelFolder {
  using Path = std::filesystem::path;

  /// The folder that was indexed.
  Path root;
  /// Every regular, non-hidden file under `root` by its file name; of names
  /// found more than once, the one whose full path sorts first. Symbolic links
  /// are neither indexed nor followed into.
  std::map<std::string, Path, std::less<>> files;
  /// File names found more than once.
  std::set<std::string, std::less<>> twice;

  /// Never fails: a folder that cannot be read gives no files.
  explicit ModelFolder(Path root);

  /// The folder holding `<model>.obj`, else the one holding `<model>.usdz`.
  std::optional<Path> folder(std::string_view model) const;
  /// Where a file belonging to `model` goes: beside the model when the folder
  /// has it, else in the sub-folder `kind` of `root` (`root` for an empty kind).
  Path place(std::string_view file, std::string_view model, std::string_view kind) const;

  bool operator==(const ModelFolder&) const = default;
};

}  // namespace rivok
