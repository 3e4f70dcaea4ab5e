#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace rivok {

/// The on-disk side of a node's archive: one folder per network with a lock
/// file and the append-only record log. These are its fields with their
/// initial values; opening, locking and appending come with the archive.
/// One log owns its descriptors, so it is never copied.
class ArchiveLog {
 public:
  explicit ArchiveLog(std::filesystem::path folder) : folder(std::move(folder)) {}
  ArchiveLog(const ArchiveLog&) = delete;
  ArchiveLog& operator=(const ArchiveLog&) = delete;
  ~ArchiveLog();

  std::filesystem::path folder;
  std::optional<int> handle;  // "records.log" open for appending, from the first append
  std::int32_t lockFD = -1;   // the lock file's descriptor while the lock is held
  std::int64_t fileBytes = 0;
  bool failed = false;
  std::int64_t compactAbove = 65536;
};

}  // namespace rivok
