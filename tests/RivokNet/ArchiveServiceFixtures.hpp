#pragma once

// Nodes with an archive on a manual queue, and signed records to feed them.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "MeshArchiveTestHooks.hpp"
#include "MeshNodeHarness.hpp"

namespace rivok::testing {

using ArchiveHooks = MeshArchiveTestHooks;

/// Archives topics 9 and 10; a record's subject is its body's first byte, so
/// bodies that start alike share a slot. An empty body is not archived.
inline ArchivePolicy archiveTestPolicy() {
  return ArchivePolicy({9, 10}, [](std::uint8_t, const Data& body, const Data&) -> std::optional<Data> {
    if (body.empty()) return std::nullopt;
    return Data{body[0]};
  });
}

inline NodeSetup archiveSetup(std::optional<std::filesystem::path> folder, bool server,
                              ArchivePolicy policy = archiveTestPolicy()) {
  NodeSetup setup;
  setup.config.archive = std::move(policy);
  setup.config.archives = server;
  setup.config.archiveDirectory = std::move(folder);
  return setup;
}

/// A signed record of `writer`; `subject` is the body's first byte, `size`
/// its length.
inline Data archiveRecord(const Identity& writer, std::uint8_t topic, std::uint8_t subject,
                          std::uint64_t millis, std::size_t size = 8) {
  GossipItem item;
  item.topic = topic;
  item.scope = GossipItem::Scope::durable();
  item.body = Data(std::max<std::size_t>(size, 1), 0x5A);
  item.body[0] = subject;
  return *MeshNode::sign(item, writer, millis);
}

/// The archive folder of the harness's network below `base`.
inline std::filesystem::path logFolder(const std::filesystem::path& base) {
  return ArchiveLog::folderOf(base, "test");
}

/// Writes "records.log" with these frames, plus `tail` bytes as they are.
inline void writeLog(const std::filesystem::path& base, const std::vector<Data>& records,
                     const Data& tail = {}) {
  std::filesystem::create_directories(logFolder(base));
  Data bytes;
  for (const Data& record : records) {
    appendBE(bytes, static_cast<std::uint32_t>(record.size()));
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  std::ofstream out(logFolder(base) / "records.log", std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::int64_t logSize(const std::filesystem::path& base) {
  return static_cast<std::int64_t>(std::filesystem::file_size(logFolder(base) / "records.log"));
}

/// The wall clock of a fresh harness in milliseconds, plus `seconds`.
inline std::uint64_t harnessMillis(const NodeHarness& harness, double seconds = 0) {
  return static_cast<std::uint64_t>((harness.clock.wallTime() + seconds) * 1000);
}

}  // namespace rivok::testing
