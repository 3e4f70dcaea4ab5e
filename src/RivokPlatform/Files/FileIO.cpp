#include "RivokPlatform/Files/FileIO.hpp"

#include <stdio.h>  // renameat2
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace rivok {

FileError::FileError(FileErrorKind kind, std::filesystem::path path, std::error_code code,
                     const std::string& message, std::uint64_t size, std::uint64_t limit)
    : std::runtime_error(message),
      kind_(kind),
      path_(std::move(path)),
      code_(code),
      size_(size),
      limit_(limit) {}

namespace {

std::error_code lastError() { return {errno, std::system_category()}; }

[[noreturn]] void fail(FileErrorKind kind, const std::filesystem::path& path, std::string_view what,
                       std::error_code code) {
  std::string message(what);
  message += ' ';
  message += path.string();
  message += ": ";
  message += code.message();
  throw FileError(kind, path, code, message);
}

[[noreturn]] void failTooLarge(const std::filesystem::path& path, std::uint64_t size,
                               std::uint64_t limit) {
  std::string message = path.string() + " is " + std::to_string(size) +
                        " bytes; at most " + std::to_string(limit) + " can be read";
  throw FileError(FileErrorKind::tooLarge, path,
                  std::make_error_code(std::errc::file_too_large), message, size, limit);
}

// Closes on scope exit; close errors that matter are checked explicitly first.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Returns close()'s result so that a failing close of a written file is seen.
  int reset() {
    int result = 0;
    if (fd_ >= 0) {
      result = ::close(fd_);
      fd_ = -1;
    }
    return result;
  }

 private:
  int fd_;
};


FileErrorKind kindForOpen(int error) {
  return (error == ENOENT || error == ENOTDIR) ? FileErrorKind::missing : FileErrorKind::io;
}

std::string utcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  ::gmtime_r(&now, &parts);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%SZ", &parts);
  return buffer;
}

// Moves `from` to `to` unless `to` already exists.
bool renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to,
                     int& error) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  error = errno;
  if (error != EINVAL && error != ENOSYS) return false;
  // The file system cannot refuse to replace; check first instead.
  std::error_code ignored;
  if (std::filesystem::exists(to, ignored)) {
    error = EEXIST;
    return false;
  }
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  error = errno;
  return false;
}

}  // namespace

bool writeAll(int fd, ByteView bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void writeFileAtomically(const std::filesystem::path& path, ByteView bytes, mode_t mode) {
  const std::filesystem::path name = path.filename();
  if (name.empty() || name == "." || name == "..") {
    fail(FileErrorKind::io, path, "cannot write", std::make_error_code(std::errc::is_a_directory));
  }
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";

  std::string temporary = (folder / ("." + name.string() + ".tmp-XXXXXX")).string();
  // mkostemp creates the file with mode 0600, so nothing is readable by others
  // before the final mode is set.
  FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (!fd.valid()) {
    std::error_code code = lastError();
    fail(kindForOpen(code.value()), path, "cannot write", code);
  }

  auto abandon = [&](std::error_code code) {
    fd.reset();
    ::unlink(temporary.c_str());
    fail(FileErrorKind::io, path, "cannot write", code);
  };

  if (::fchmod(fd.get(), mode) != 0) abandon(lastError());
  if (!writeAll(fd.get(), bytes)) abandon(lastError());
  if (::fsync(fd.get()) != 0) abandon(lastError());
  if (fd.reset() != 0) abandon(lastError());
  if (::rename(temporary.c_str(), path.c_str()) != 0) abandon(lastError());

  // Without flushing the folder the rename itself may not survive a crash.
  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid() || ::fsync(dir.get()) != 0) {
    int error = errno;
    // Some file systems cannot flush a folder; the data itself is on disk.
    if (error == EINVAL || error == ENOTSUP || error == EROFS) return;
    // The new content is already in place here; only its durability is in doubt.
    fail(FileErrorKind::io, path, "cannot flush the folder of", {error, std::system_category()});
  }
}

void writeTextFileAtomically(const std::filesystem::path& path, std::string_view text,
                             mode_t mode) {
  writeFileAtomically(path, asBytes(text), mode);
}

Data readFileBounded(const std::filesystem::path& path, std::uint64_t maxBytes, LinkPolicy links) {
  // O_NONBLOCK keeps a named pipe from blocking the open; it is refused below.
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  if (links == LinkPolicy::refuse) flags |= O_NOFOLLOW;
  FileDescriptor fd(::open(path.c_str(), flags));
  if (!fd.valid()) {
    std::error_code code = lastError();
    // With O_NOFOLLOW, ELOOP is how open reports a link as the last part.
    if (links == LinkPolicy::refuse && code.value() == ELOOP) {
      throw FileError(FileErrorKind::notRegularFile, path, code,
                      "cannot read " + path.string() + ": a symbolic link, which isn't followed");
    }
    fail(kindForOpen(code.value()), path, "cannot read", code);
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) fail(FileErrorKind::io, path, "cannot read", lastError());
  if (!S_ISREG(info.st_mode)) {
    const auto code = S_ISDIR(info.st_mode) ? std::make_error_code(std::errc::is_a_directory)
                                            : std::make_error_code(std::errc::invalid_argument);
    std::string message = "cannot read " + path.string() + ": not a regular file";
    throw FileError(FileErrorKind::notRegularFile, path, code, message);
  }
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (size > maxBytes) failTooLarge(path, size, maxBytes);

  Data out;
  out.reserve(static_cast<std::size_t>(size));
  std::vector<std::uint8_t> chunk(64 * 1024);
  std::uint64_t total = 0;
  for (;;) {
    // Ask for one byte past the limit at most, so growth is caught without reading on.
    const std::uint64_t left = maxBytes - total;
    const std::size_t want =
        left >= chunk.size() ? chunk.size() : static_cast<std::size_t>(left) + 1;
    ssize_t n = ::read(fd.get(), chunk.data(), want);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(FileErrorKind::io, path, "cannot read", lastError());
    }
    if (n == 0) break;
    total += static_cast<std::uint64_t>(n);
    if (total > maxBytes) {
      struct stat now {};
      std::uint64_t seen = total;
      if (::fstat(fd.get(), &now) == 0) seen = std::max(seen, static_cast<std::uint64_t>(now.st_size));
      failTooLarge(path, seen, maxBytes);
    }
    out.insert(out.end(), chunk.begin(), chunk.begin() + n);
  }
  return out;
}

std::filesystem::path setFileAside(const std::filesystem::path& file) {
  const std::string base = file.filename().string() + ".corrupt-" + utcStamp();
  int error = 0;
  for (int attempt = 1; attempt <= 100; ++attempt) {
    std::string name = base;
    if (attempt > 1) name += "-" + std::to_string(attempt);
    std::filesystem::path target = file;
    target.replace_filename(name);
    if (renameNoReplace(file, target, error)) return target;
    if (error != EEXIST) break;
  }
  const std::error_code code(error, std::system_category());
  throw FileError(FileErrorKind::io, file, code, "couldn't set " + file.string() + " aside: " + code.message());
}

}  // namespace rivok
