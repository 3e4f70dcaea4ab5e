#pragma once

// Test targets only: a look into a node's archive service, and its inner
// steps called directly. Call them on the node's queue.
#if !defined(RIVOK_TEST_BUILD)
#error "MeshArchiveTestHooks.hpp belongs to test targets only"
#endif

#include <optional>
#include <vector>

#include "RivokNet/Mesh/MeshNode.hpp"

namespace rivok {

struct MeshArchiveTestHooks {
  static ArchiveRun& run(MeshNode& node) { return *node.archive_; }
  static ArchiveStatus status(MeshNode& node) { return node.archiveStatusSnapshot(); }
  static void archiveOwn(MeshNode& node, const Data& raw) { node.archiveOwn(raw); }
  static void archiveRecord(MeshNode& node, const Data& raw, const std::optional<Data>& from) {
    node.archiveRecord(raw, from);
  }
  static void noteFresh(MeshNode& node, const ArchiveSlot& slot, std::uint64_t version,
                        const std::optional<Data>& from) {
    node.noteFresh(slot, version, from);
  }
  static void saveDeliveries(MeshNode& node) { node.saveDeliveries(); }
  static void nudgeSessions(MeshNode& node) { node.nudgeSessions(); }
  static std::vector<Data> archivePeers(MeshNode& node) { return node.archivePeers(); }
};

}  // namespace rivok
