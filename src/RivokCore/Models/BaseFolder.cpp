#include "RivokCore/Models/BaseFolder.hpp"

namespace rivok {

std::filesystem::path BaseFolder::url(const std::filesystem::path& root) {
  return root / name;
}

std::filesystem::path BaseFolder::modelsIn(const std::filesystem::path& root) {
  return root / models;
}

std::filesystem::path BaseFolder::book(std::string_view file, const std::filesystem::path& root) {
  return url(root) / file;
}

}  // namespace rivok
