#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "RivokNet/Store/ArchiveSlot.hpp"
#include "RivokNet/Store/ArchiveStore.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok {

/// The on-disk side of a node's archive: one folder per network with a lock
/// file, the append-only record log "records.log" and the delivery
/// acknowledgements "acks.bin".
///
/// The log is a plain run of frames, each a 4-byte big-endian length of 1 to
/// 65,536 and that many record bytes. Disk failures are not thrown: they set
/// `failed`, after which nothing more is written. A log whose folder another
/// holder has locked reads its records but never writes, so two processes can
/// never interleave appends or rename the file from under each other; it
/// reports `failed` from the start. One log owns its descriptors, so it is
/// never copied; it is used only on the node's queue.
class ArchiveLog {
 public:
  static constexpr std::uint32_t maxFrame = 65536;

  /// One record's delivery as "acks.bin" keeps it.
  struct SavedDelivery {
    ArchiveSlot slot;
    Data id;
    ArchiveStore::Delivery delivery;
    friend bool operator==(const SavedDelivery&, const SavedDelivery&) = default;
  };

  struct Contents {
    std::vector<Data> records;
    std::int64_t bytes = 0;  // the whole file, unreadable tail included
  };

  struct Parsed {
    std::vector<Data> records;
    std::size_t consumed = 0;  // offset of the first frame not taken
  };

  /// `base` with the network's name as a folder: letters, numbers (of any
  /// script), "-", "_" and "." pass, every other character becomes "_", and
  /// an empty name is "network".
  static std::filesystem::path folderOf(const std::filesystem::path& base, std::string_view network);

  /// Makes the folder (and its parents) and takes the folder's lock when
  /// nobody else has it. Throws std::filesystem::filesystem_error when the
  /// folder cannot be made.
  explicit ArchiveLog(std::filesystem::path folder);
  ArchiveLog(const std::filesystem::path& base, std::string_view network)
      : ArchiveLog(folderOf(base, network)) {}
  ArchiveLog(const ArchiveLog&) = delete;
  ArchiveLog& operator=(const ArchiveLog&) = delete;
  /// Closes without syncing and releases the lock.
  ~ArchiveLog();

  /// Whether another holder has the folder's lock.
  static bool inUse(const std::filesystem::path& folder);
  /// The records of a folder's log, read without the lock and changing
  /// nothing.
  static Contents read(const std::filesystem::path& folder);
  static Parsed parse(ByteView bytes);

  /// The log's records in file order. An unreadable tail is first copied to
  /// a new file beside the log ("records.log.cut-N") and then cut off; when
  /// the copy fails nothing is cut and the log is failed.
  std::vector<Data> load();
  void append(ByteView record);
  bool needsCompacting(std::int64_t liveBytes) const;
  /// Rewrites the log from the live records. A failure leaves the old log
  /// in place and working.
  void compact(const std::vector<Data>& records);
  void flush();
  void close();

  void saveAcks(const std::vector<SavedDelivery>& deliveries);
  std::vector<SavedDelivery> loadAcks() const;
  static std::vector<SavedDelivery> parseAcks(ByteView bytes);

  std::filesystem::path folder;
  std::optional<int> handle;  // "records.log" open for appending, from the first append
  std::int32_t lockFD = -1;   // the lock file's descriptor while the lock is held
  std::int64_t fileBytes = 0;
  bool failed = false;
  std::int64_t compactAbove = 65536;
  /// Another holder had the lock when the log was opened: read only.
  bool lockedElsewhere = false;

 private:
  std::filesystem::path logPath() const { return folder / "records.log"; }
  void truncate(std::size_t length);
  bool setAside(ByteView tail);
  void closeHandle();
};

}  // namespace rivok
