#include "RivokCore/Models/ModelFolder.hpp"

#include <algorithm>
#include <system_error>
#include <utility>
#include <vector>

namespace rivok {

ModelFolder::ModelFolder(Path root) : root(std::move(root)) {
  namespace fs = std::filesystem;
  std::vector<std::pair<std::string, Path>> found;
  std::error_code error;
  fs::recursive_directory_iterator walk(this->root, fs::directory_options::skip_permission_denied, error);
  if (error) return;
  for (const fs::recursive_directory_iterator end; walk != end;) {
    const fs::directory_entry& entry = *walk;
    const std::string name = entry.path().filename().string();
    if (name.starts_with('.')) {
      // Hidden folders are not walked into either.
      walk.disable_recursion_pending();
    } else {
      std::error_code statusError;
      // The link's own status: a link is never taken for the file it names.
      const fs::file_status status = entry.symlink_status(statusError);
      if (!statusError && fs::is_regular_file(status))
        found.emplace_back(entry.path().string(), entry.path());
    }
    walk.increment(error);
    // A folder that stops reading part-way keeps what was found before it.
    if (error) break;
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [full, location] : found) {
    std::string name = location.filename().string();
    if (files.contains(name)) {
      twice.insert(std::move(name));
    } else {
      files.emplace(std::move(name), std::move(location));
    }
  }
}

std::optional<ModelFolder::Path> ModelFolder::folder(std::string_view model) const {
  for (const std::string_view extension : {".obj", ".usdz"}) {
    const auto found = files.find(std::string(model) + std::string(extension));
    if (found != files.end()) return found->second.parent_path();
  }
  return std::nullopt;
}

ModelFolder::Path ModelFolder::place(std::string_view file, std::string_view model,
                                     std::string_view kind) const {
  if (const std::optional<Path> beside = folder(model)) return *beside / file;
  if (kind.empty()) return root / file;
  return root / kind / file;
}

}  // namespace rivok
