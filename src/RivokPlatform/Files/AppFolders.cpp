#include "RivokPlatform/Files/AppFolders.hpp"

#include "RivokPlatform/Files/FileIO.hpp"

#include "RivokPlatform/Concurrency/LockedBox.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

namespace rivok {

namespace {

constexpr std::string_view kAppName = "rivok";
constexpr std::string_view kUserFolderName = "Rivok";
// user-dirs.dirs is a handful of lines; anything this large is not one.
constexpr std::uint64_t kUserDirsMaxBytes = 64 * 1024;

// The test override, shared by every thread that asks for a folder.
LockedBox<std::optional<std::filesystem::path>>& appFoldersOverride() {
  static LockedBox<std::optional<std::filesystem::path>> box(std::nullopt);
  return box;
}

std::optional<std::string> passwordHome() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  if (found == nullptr || found->pw_dir == nullptr) return std::nullopt;
  return std::string(found->pw_dir);
}

// A value as xdg-user-dirs writes it: "$HOME/Some Folder" or "/abs/path",
// double-quoted, with backslash escapes. Other forms are skipped.
std::optional<std::string> parseUserDirsValue(std::string_view line, std::string_view variable,
                                              const std::filesystem::path& home) {
  auto skipBlanks = [&line] {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  };
  skipBlanks();
  if (line.substr(0, variable.size()) != variable) return std::nullopt;
  line.remove_prefix(variable.size());
  skipBlanks();
  if (line.empty() || line.front() != '=') return std::nullopt;
  line.remove_prefix(1);
  skipBlanks();
  if (line.empty() || line.front() != '"') return std::nullopt;
  line.remove_prefix(1);

  std::string value;
  constexpr std::string_view kHome = "$HOME";
  if (line.substr(0, kHome.size()) == kHome &&
      (line.size() == kHome.size() || line[kHome.size()] == '/' || line[kHome.size()] == '"')) {
    if (home.empty()) return std::nullopt;
    value = home.string();
    line.remove_prefix(kHome.size());
  } else if (line.empty() || line.front() != '/') {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < line.size() && line[i] != '"'; ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) ++i;
    value += line[i];
  }
  return value;
}

}  // namespace

EnvironmentReader systemEnvironment() {
  return [](std::string_view name) -> std::optional<std::string> {
    const std::string key(name);
    // secure_getenv: a set-user-id process must not take its folders from the caller.
    if (const char* value = ::secure_getenv(key.c_str())) return std::string(value);
    if (name == "HOME") return passwordHome();
    return std::nullopt;
  };
}

AppFolders::AppFolders(EnvironmentReader environment) : environment_(std::move(environment)) {}

AppFolders AppFolders::rootedAt(std::filesystem::path root) {
  AppFolders folders;
  folders.root_ = std::move(root);
  return folders;
}

AppFolders AppFolders::current() {
  if (auto root = overriddenRoot()) return rootedAt(std::move(*root));
  return AppFolders(systemEnvironment());
}

void AppFolders::overrideRoot(std::optional<std::filesystem::path> root) {
  appFoldersOverride().withLock([&](auto& slot) { slot = std::move(root); });
}

std::optional<std::filesystem::path> AppFolders::overriddenRoot() {
  return appFoldersOverride().withLock([](const auto& slot) { return slot; });
}

std::optional<std::string> AppFolders::variable(std::string_view name) const {
  if (!environment_) return std::nullopt;
  auto value = environment_(name);
  // Empty and relative values count as unset.
  if (!value || value->empty() || value->front() != '/') return std::nullopt;
  return value;
}

std::filesystem::path AppFolders::home() const {
  auto value = variable("HOME");
  if (!value) throw AppFoldersError("no home folder: HOME is not set to an absolute path");
  return *value;
}

std::filesystem::path AppFolders::baseFolder(std::string_view name,
                                             std::string_view fallback) const {
  if (auto value = variable(name)) return std::filesystem::path(*value);
  return home() / fallback;
}

std::filesystem::path AppFolders::userFolder(std::string_view name,
                                             std::string_view fallback) const {
  if (auto value = variable(name)) return std::filesystem::path(*value);

  std::filesystem::path homeFolder;
  if (auto value = variable("HOME")) homeFolder = *value;
  std::optional<std::filesystem::path> configured;
  try {
    const Data bytes =
        readFileBounded(baseFolder("XDG_CONFIG_HOME", ".config") / "user-dirs.dirs",
                        kUserDirsMaxBytes);
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    while (!text.empty()) {
      const std::size_t end = text.find('\n');
      const std::string_view line = text.substr(0, end);
      // The last assignment wins, as when the file is sourced by a shell.
      if (auto value = parseUserDirsValue(line, name, homeFolder)) configured = *value;
      text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
  } catch (const FileError&) {
    // No readable user-dirs.dirs: the default below applies.
  } catch (const AppFoldersError&) {
  }
  if (configured) return *configured;
  return home() / fallback;
}

std::filesystem::path AppFolders::config() const {
  if (root_) return *root_ / "config";
  return baseFolder("XDG_CONFIG_HOME", ".config") / kAppName;
}

std::filesystem::path AppFolders::data() const {
  if (root_) return *root_ / "data";
  return baseFolder("XDG_DATA_HOME", ".local/share") / kAppName;
}

std::filesystem::path AppFolders::cache() const {
  if (root_) return *root_ / "cache";
  return baseFolder("XDG_CACHE_HOME", ".cache") / kAppName;
}

std::filesystem::path AppFolders::documents() const {
  if (root_) return *root_ / "documents";
  return userFolder("XDG_DOCUMENTS_DIR", "Documents") / kUserFolderName;
}

std::filesystem::path AppFolders::pictures() const {
  if (root_) return *root_ / "pictures";
  return userFolder("XDG_PICTURES_DIR", "Pictures") / kUserFolderName;
}

ScopedAppFoldersOverride::ScopedAppFoldersOverride(std::filesystem::path root) {
  previous_ = appFoldersOverride().withLock([&](auto& slot) { return std::exchange(slot, std::move(root)); });
}

ScopedAppFoldersOverride::~ScopedAppFoldersOverride() {
  appFoldersOverride().withLock([&](auto& slot) { slot = std::move(previous_); });
}

namespace {

[[noreturn]] void failFolder(const std::filesystem::path& folder, std::error_code code) {
  throw FileError(FileErrorKind::io, folder, code,
                  "cannot create folder " + folder.string() + ": " + code.message());
}

void makeFolder(const std::filesystem::path& folder, mode_t mode) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return;
    failFolder(folder, std::make_error_code(std::errc::not_a_directory));
  }
  if (errno != ENOENT) failFolder(folder, {errno, std::system_category()});
  const std::filesystem::path parent = folder.parent_path();
  if (!parent.empty() && parent != folder) makeFolder(parent, mode);
  if (::mkdir(folder.c_str(), mode) != 0) {
    const int error = errno;
    // Someone else may have made it in the meantime.
    if (error == EEXIST && ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return;
    failFolder(folder, {error, std::system_category()});
  }
}

}  // namespace

std::filesystem::path ensureFolder(const std::filesystem::path& folder, mode_t mode) {
  std::filesystem::path target = folder;
  while (target.has_parent_path() && !target.has_filename() && target != target.root_path()) {
    target = target.parent_path();
  }
  if (!target.empty()) makeFolder(target, mode);
  return folder;
}

}  // namespace rivok
