#pragma once

#include "RivokPlatform/Bytes/Bytes.hpp"

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace rivok {

/// What went wrong with a file, so that callers can word their own messages.
enum class FileErrorKind {
  /// The file (or a folder on its path) does not exist.
  missing,
  /// The file is larger than the reader allows; see FileError::size/limit.
  tooLarge,
  /// The path names a folder, a device or a pipe where a regular file was expected.
  notRegularFile,
  /// Any other failure of the operating system; see FileError::code.
  io,
};

/// A failed file operation. The message names the path and the system's reason.
class FileError : public std::runtime_error {
 public:
  FileError(FileErrorKind kind, std::filesystem::path path, std::error_code code,
            const std::string& message, std::uint64_t size = 0, std::uint64_t limit = 0);

  FileErrorKind kind() const noexcept { return kind_; }
  const std::filesystem::path& path() const noexcept { return path_; }
  std::error_code code() const noexcept { return code_; }
  /// For tooLarge: the size found (at least limit + 1 when the file grew while being read).
  std::uint64_t size() const noexcept { return size_; }
  /// For tooLarge: the largest size the reader allowed.
  std::uint64_t limit() const noexcept { return limit_; }

 private:
  FileErrorKind kind_;
  std::filesystem::path path_;
  std::error_code code_;
  std::uint64_t size_;
  std::uint64_t limit_;
};

/// Writes all of `bytes` to a descriptor, going on after short writes and
/// interruptions; false on the first error.
bool writeAll(int fd, ByteView bytes);

/// Replaces the file at `path` with `bytes` so that a crash or a failure at any
/// point leaves either the whole old file or the whole new one: the bytes go to
/// a temporary file in the same folder, are flushed to disk, renamed over the
/// target, and the folder is flushed. On failure the temporary file is removed
/// and FileError is thrown. The new file gets exactly `mode` (not masked by the
/// umask, so secret files can ask for 0600); nothing of the old file is kept.
void writeFileAtomically(const std::filesystem::path& path, ByteView bytes, mode_t mode = 0644);
void writeTextFileAtomically(const std::filesystem::path& path, std::string_view text,
                             mode_t mode = 0644);

/// Whether a reader opens the file a symbolic link at the path points to.
enum class LinkPolicy {
  follow,
  /// A link as the path's last part is refused (notRegularFile) and never
  /// opened; links among the folders above it are still followed.
  refuse,
};

/// Reads a whole regular file of at most `maxBytes` bytes. A larger file is
/// refused from its size before any of it is read, and reading stops as soon
/// as a file that grows passes the limit. Throws FileError.
Data readFileBounded(const std::filesystem::path& path, std::uint64_t maxBytes,
                     LinkPolicy links = LinkPolicy::follow);

/// Renames a file that cannot be read to "<name>.corrupt-<UTC time>" in its
/// folder ("-2", "-3", … added when that name is taken), never replacing
/// another file, so a later save cannot overwrite what it held. Returns the
/// new path; throws FileError when the file cannot be moved.
std::filesystem::path setFileAside(const std::filesystem::path& file);

}  // namespace rivok
