#pragma once

// The application's built-in folder "Base", laid out like a map folder:
// built-in books at its top, models in "Base/models", pictures in
// "Base/textures". Only paths are built here; the caller hands in the root
// (the resource folder the resource locator finds).

#include <filesystem>
#include <string_view>

namespace rivok {

struct BaseFolder {
  static constexpr std::string_view name = "Base";
  static constexpr std::string_view models = "Base/models";
  static constexpr std::string_view textures = "Base/textures";

  /// root/Base
  static std::filesystem::path url(const std::filesystem::path& root);
  /// root/Base/models
  static std::filesystem::path modelsIn(const std::filesystem::path& root);
  /// root/Base/<file>, the file name appended as it stands.
  static std::filesystem::path book(std::string_view file, const std::filesystem::path& root);
};

}  // namespace rivok
