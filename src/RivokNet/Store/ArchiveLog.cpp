#include "RivokNet/Store/ArchiveLog.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "RivokPlatform/Files/FileIO.hpp"
#include "RivokPlatform/Locale/TextFolding.hpp"
#include "RivokPlatform/Numeric/NumericCast.hpp"

namespace rivok {

namespace {

constexpr std::string_view acksMagic = "RVAK";
constexpr std::uint8_t acksVersion = 1;
constexpr std::size_t ackKeySize = 32;

// A descriptor closed when it goes out of scope.
class ArchiveFD {
 public:
  explicit ArchiveFD(int fd) : fd_(fd) {}
  ArchiveFD(const ArchiveFD&) = delete;
  ArchiveFD& operator=(const ArchiveFD&) = delete;
  ~ArchiveFD() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_;
};

bool syncFolder(const std::filesystem::path& folder) {
  const ArchiveFD dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return dir.valid() && ::fsync(dir.get()) == 0;
}

// A file mapped read-only, so a log of gigabytes is parsed in place rather
// than copied whole first.
class MappedLog {
 public:
  // Nothing mapped when the file is missing, unreadable or not a regular file.
  explicit MappedLog(const std::filesystem::path& path) {
    const ArchiveFD fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    size_ = static_cast<std::size_t>(info.st_size);
    readable_ = true;
    if (size_ == 0) return;
    void* map = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (map == MAP_FAILED) {
      readable_ = false;
      return;
    }
    ::madvise(map, size_, MADV_SEQUENTIAL);
    map_ = map;
  }
  MappedLog(const MappedLog&) = delete;
  MappedLog& operator=(const MappedLog&) = delete;
  ~MappedLog() {
    if (map_ != nullptr) ::munmap(map_, size_);
  }

  bool readable() const { return readable_; }
  ByteView bytes() const {
    return map_ == nullptr ? ByteView() : ByteView(static_cast<const std::uint8_t*>(map_), size_);
  }

 private:
  void* map_ = nullptr;
  std::size_t size_ = 0;
  bool readable_ = false;
};

std::optional<Data> plainContents(const std::filesystem::path& path) {
  try {
    return readFileBounded(path, std::uint64_t{1} << 40);
  } catch (const FileError&) {
    return std::nullopt;
  }
}

std::uint64_t ackMilliseconds(double seconds) {
  return saturatingCast<std::uint64_t>(std::max(seconds, 0.0) * 1000.0);
}

}  // namespace

std::filesystem::path ArchiveLog::folderOf(const std::filesystem::path& base, std::string_view network) {
  std::string name;
  for (const std::string& character : graphemeClusters(network)) {
    if (isLetterCharacter(character) || isNumberCharacter(character) || character == "-" ||
        character == "_" || character == ".") {
      name += character;
    } else {
      name += '_';
    }
  }
  // "." and ".." pass character by character but would name the base or
  // its parent, so they are taken as punctuation.
  if (name == "." || name == "..") name.assign(name.size(), '_');
  if (name.empty()) name = "network";
  return base / name;
}

ArchiveLog::ArchiveLog(std::filesystem::path folder) : folder(std::move(folder)) {
  std::filesystem::create_directories(this->folder);
  const int fd = ::open((this->folder / "lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    lockFD = fd;
    return;
  }
  const bool heldElsewhere = errno == EWOULDBLOCK;
  ::close(fd);
  if (heldElsewhere) {
    lockedElsewhere = true;
    failed = true;
  }
}

ArchiveLog::~ArchiveLog() {
  closeHandle();
  // Closing the descriptor also releases the advisory lock.
  if (lockFD >= 0) ::close(lockFD);
}

bool ArchiveLog::inUse(const std::filesystem::path& folder) {
  const ArchiveFD fd(::open((folder / "lock").c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return false;
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
    ::flock(fd.get(), LOCK_UN);
    return false;
  }
  return true;
}

ArchiveLog::Parsed ArchiveLog::parse(ByteView bytes) {
  Parsed parsed;
  std::size_t at = 0;
  while (bytes.size() - at >= 4) {
    const std::uint32_t length = readBE<std::uint32_t>(bytes, static_cast<std::ptrdiff_t>(at));
    if (length == 0 || length > maxFrame || bytes.size() - at - 4 < length) break;
    const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(at + 4);
    parsed.records.emplace_back(first, first + length);
    at += 4 + length;
  }
  parsed.consumed = at;
  return parsed;
}

ArchiveLog::Contents ArchiveLog::read(const std::filesystem::path& folder) {
  const auto contents = plainContents(folder / "records.log");
  if (!contents) return {};
  return Contents{parse(*contents).records, static_cast<std::int64_t>(contents->size())};
}

std::vector<Data> ArchiveLog::load() {
  const MappedLog mapped(logPath());
  if (!mapped.readable()) {
    fileBytes = 0;
    return {};
  }
  const ByteView contents = mapped.bytes();
  Parsed parsed = parse(contents);
  if (parsed.consumed < contents.size() && !lockedElsewhere) {
    if (setAside(contents.subspan(parsed.consumed))) {
      truncate(parsed.consumed);
    } else {
      failed = true;
    }
  }
  fileBytes = static_cast<std::int64_t>(parsed.consumed);
  return std::move(parsed.records);
}

bool ArchiveLog::setAside(ByteView tail) {
  // A new file each time, never one that is there already: a second damaged
  // start must not overwrite what the first set aside.
  for (int n = 1; n <= 1000; ++n) {
    const auto path = folder / ("records.log.cut-" + std::to_string(n));
    const ArchiveFD fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!fd.valid()) {
      if (errno == EEXIST) continue;
      return false;
    }
    if (writeAll(fd.get(), tail) && ::fsync(fd.get()) == 0) return syncFolder(folder);
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return false;
  }
  return false;
}

void ArchiveLog::truncate(std::size_t length) {
  const ArchiveFD fd(::open(logPath().c_str(), O_WRONLY | O_CLOEXEC));
  if (!fd.valid() || ::ftruncate(fd.get(), static_cast<off_t>(length)) != 0) failed = true;
}

void ArchiveLog::append(ByteView record) {
  if (failed) return;
  if (!handle) {
    const int fd = ::open(logPath().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
      failed = true;
      return;
    }
    if (::lseek(fd, 0, SEEK_END) < 0) {
      ::close(fd);
      failed = true;
      return;
    }
    handle = fd;
  }
  Data frame;
  frame.reserve(4 + record.size());
  appendBE(frame, static_cast<std::uint32_t>(record.size()));
  frame.insert(frame.end(), record.begin(), record.end());
  // One write per record; a short write leaves a torn frame, so it fails
  // the log like any other write error.
  ssize_t written;
  do {
    written = ::write(*handle, frame.data(), frame.size());
  } while (written < 0 && errno == EINTR);
  if (written != static_cast<ssize_t>(frame.size())) {
    failed = true;
    return;
  }
  fileBytes += static_cast<std::int64_t>(frame.size());
}

bool ArchiveLog::needsCompacting(std::int64_t liveBytes) const {
  return fileBytes > compactAbove && fileBytes > 2 * liveBytes;
}

void ArchiveLog::compact(const std::vector<Data>& records) {
  if (failed) return;
  std::size_t total = 0;
  for (const Data& record : records) total += 4 + record.size();
  Data buffer;
  buffer.reserve(total);
  for (const Data& record : records) {
    appendBE(buffer, static_cast<std::uint32_t>(record.size()));
    buffer.insert(buffer.end(), record.begin(), record.end());
  }
  closeHandle();
  const auto fresh = folder / "records.log.new";
  try {
    writeFileAtomically(fresh, buffer);
  } catch (const FileError&) {
    std::error_code ignored;
    std::filesystem::remove(fresh, ignored);
    return;
  }
  if (::rename(fresh.c_str(), logPath().c_str()) != 0) {
    std::error_code ignored;
    std::filesystem::remove(fresh, ignored);
    return;
  }
  syncFolder(folder);
  fileBytes = static_cast<std::int64_t>(buffer.size());
}

void ArchiveLog::flush() {
  if (handle) ::fdatasync(*handle);
}

void ArchiveLog::close() {
  flush();
  closeHandle();
  if (lockFD >= 0) {
    ::flock(lockFD, LOCK_UN);
    ::close(lockFD);
    lockFD = -1;
  }
}

void ArchiveLog::closeHandle() {
  if (handle) {
    ::close(*handle);
    handle.reset();
  }
}

void ArchiveLog::saveAcks(const std::vector<SavedDelivery>& deliveries) {
  if (lockedElsewhere) return;
  Data out;
  out.reserve(64 * deliveries.size() + 8);
  out.insert(out.end(), acksMagic.begin(), acksMagic.end());
  out.push_back(acksVersion);
  appendBE(out, static_cast<std::uint32_t>(deliveries.size()));
  for (const SavedDelivery& saved : deliveries) {
    appendBE(out, saved.slot.hi);
    appendBE(out, saved.slot.lo);
    if (saved.id.size() == 8) {
      out.insert(out.end(), saved.id.begin(), saved.id.end());
    } else {
      out.insert(out.end(), 8, 0);
    }
    appendBE(out, ackMilliseconds(saved.delivery.lastOffered));
    const std::size_t countAt = out.size();
    out.push_back(0);
    std::uint8_t takers = 0;
    for (const auto& [key, when] : saved.delivery.takenBy) {
      if (takers == 255) break;
      if (key.size() != ackKeySize) continue;
      out.insert(out.end(), key.begin(), key.end());
      appendBE(out, ackMilliseconds(when));
      ++takers;
    }
    out[countAt] = takers;
  }
  try {
    writeFileAtomically(folder / "acks.bin", out);
  } catch (const FileError&) {
    failed = true;
  }
}

std::vector<ArchiveLog::SavedDelivery> ArchiveLog::loadAcks() const {
  const auto contents = plainContents(folder / "acks.bin");
  if (!contents) return {};
  return parseAcks(*contents);
}

std::vector<ArchiveLog::SavedDelivery> ArchiveLog::parseAcks(ByteView bytes) {
  std::vector<SavedDelivery> result;
  if (bytes.size() < 9 || toString(bytes.first(4)) != acksMagic || bytes[4] != acksVersion) {
    return result;
  }
  const std::uint32_t count = readBE<std::uint32_t>(bytes, 5);
  std::size_t at = 9;
  const auto left = [&] { return bytes.size() - at; };
  for (std::uint32_t n = 0; n < count; ++n) {
    if (left() < 16 + 8 + 8 + 1) return result;
    SavedDelivery saved;
    saved.slot = ArchiveSlot{readBE<std::uint64_t>(bytes, static_cast<std::ptrdiff_t>(at)),
                             readBE<std::uint64_t>(bytes, static_cast<std::ptrdiff_t>(at + 8))};
    saved.id.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at + 16),
                    bytes.begin() + static_cast<std::ptrdiff_t>(at + 24));
    saved.delivery.lastOffered =
        static_cast<double>(readBE<std::uint64_t>(bytes, static_cast<std::ptrdiff_t>(at + 24))) / 1000.0;
    const std::size_t takers = bytes[at + 32];
    at += 33;
    for (std::size_t t = 0; t < takers; ++t) {
      if (left() < ackKeySize + 8) return result;
      Data key(bytes.begin() + static_cast<std::ptrdiff_t>(at),
               bytes.begin() + static_cast<std::ptrdiff_t>(at + ackKeySize));
      const double when =
          static_cast<double>(readBE<std::uint64_t>(bytes, static_cast<std::ptrdiff_t>(at + ackKeySize))) /
          1000.0;
      saved.delivery.takenBy.insert_or_assign(std::move(key), when);  // the later time wins
      at += ackKeySize + 8;
    }
    result.push_back(std::move(saved));
  }
  return result;
}

}  // namespace rivok
