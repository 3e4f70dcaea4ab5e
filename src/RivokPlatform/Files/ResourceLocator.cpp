#include "RivokPlatform/Files/ResourceLocator.hpp"

#include "RivokPlatform/Concurrency/LockedBox.hpp"

#include <mutex>
#include <system_error>
#include <utility>

namespace rivok {

namespace {

// The test override, shared by every thread that asks for a folder.
LockedBox<std::optional<std::filesystem::path>>& resourceOverride() {
  static LockedBox<std::optional<std::filesystem::path>> box(std::nullopt);
  return box;
}

}  // namespace

ResourceLocator::ResourceLocator(std::vector<std::filesystem::path> roots)
    : roots_(std::move(roots)) {}

ResourceLocator ResourceLocator::standard() {
  std::vector<std::filesystem::path> roots;
  if (auto root = overriddenRoot()) roots.push_back(std::move(*root));
  roots.emplace_back(RIVOK_INSTALL_DATA_DIR);
  roots.emplace_back(RIVOK_BUILD_RESOURCE_DIR);
  return ResourceLocator(std::move(roots));
}

void ResourceLocator::overrideRoot(std::optional<std::filesystem::path> root) {
  resourceOverride().withLock([&](auto& slot) { slot = std::move(root); });
}

std::optional<std::filesystem::path> ResourceLocator::overriddenRoot() {
  return resourceOverride().withLock([](const auto& slot) { return slot; });
}

bool ResourceLocator::isSafeRelativePath(std::string_view relative) {
  if (relative.empty() || relative.front() == '/') return false;
  if (relative.find('\0') != std::string_view::npos) return false;
  for (;;) {
    const std::size_t slash = relative.find('/');
    const std::string_view component = relative.substr(0, slash);
    if (component.empty() || component == "." || component == "..") return false;
    if (slash == std::string_view::npos) return true;
    relative.remove_prefix(slash + 1);
  }
}

std::optional<std::filesystem::path> ResourceLocator::locate(std::string_view relative) const {
  if (!isSafeRelativePath(relative)) return std::nullopt;
  for (const auto& folder : roots_) {
    // An empty root would make the path relative to the working folder.
    if (folder.empty()) continue;
    std::filesystem::path candidate = folder / relative;
    std::error_code error;
    if (std::filesystem::exists(candidate, error)) return candidate;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> ResourceLocator::root() const {
  for (const auto& folder : roots_) {
    std::error_code error;
    if (!folder.empty() && std::filesystem::is_directory(folder, error)) return folder;
  }
  return std::nullopt;
}

ScopedResourceOverride::ScopedResourceOverride(std::filesystem::path root) {
  previous_ = resourceOverride().withLock([&](auto& slot) { return std::exchange(slot, std::move(root)); });
}

ScopedResourceOverride::~ScopedResourceOverride() {
  resourceOverride().withLock([&](auto& slot) { slot = std::move(previous_); });
}

}  // namespace rivok
