#pragma once

// Test targets only: a way into a node's peer exchange, introductions,
// lookups and cache. Call the accessors on the node's queue.
#if !defined(RIVOK_TEST_BUILD)
#error "MeshDiscoveryTestHooks.hpp belongs to test targets only"
#endif

#include <optional>
#include <vector>

#include "RivokNet/Mesh/MeshNode.hpp"

namespace rivok {

struct MeshDiscoveryTestHooks {
  using Peer = MeshNode::Peer;

  static std::optional<PeerEntry> peerEntry(const Peer& peer) { return MeshNode::peerEntry(peer); }
  static std::vector<PeerEntry> peerEntries(MeshNode& node, const Data& recipient) {
    return node.peerEntries(recipient, 24);
  }
  static void exchangePeers(MeshNode& node, double now) { node.exchangePeers(now); }
  static void sendPeers(MeshNode& node, const Data& to) { node.sendPeers(to); }
  static void handlePeers(MeshNode& node, const Data& payload, const Data& from) {
    node.handlePeers(payload, from);
  }
  static void answerGetPeers(MeshNode& node, const Data& from) { node.answerGetPeers(from); }
  static void askForPeers(MeshNode& node, double now) { node.askForPeers(now); }
  static void rebuildLearned(MeshNode& node) { node.rebuildLearned(); }
  static std::int64_t learnedTotal(MeshNode& node) { return node.learned_.total; }
  static std::int64_t learnedBy(MeshNode& node, const Data& teacher) {
    const auto found = node.learned_.by.find(teacher);
    return found == node.learned_.by.end() ? 0 : found->second;
  }
  static void setLearned(MeshNode& node, std::int64_t total, const Data& teacher, std::int64_t by) {
    node.learned_.total = total;
    node.learned_.by[teacher] = by;
  }
  static std::int64_t crawlIndex(MeshNode& node) { return node.crawlIndex_; }
  static double& lastPEX(MeshNode& node) { return node.lastPEX_; }
  static double startedAt(MeshNode& node) { return node.startedAt_; }

  static void handleIntroduce(MeshNode& node, const Data& from, const Data& payload) {
    node.handleIntroduce(from, payload);
  }
  static void handleIntroduced(MeshNode& node, const Data& payload, const Data& from) {
    node.handleIntroduced(payload, from);
  }

  static Data networkInfoHash(const std::string& network) { return MeshNode::networkInfoHash(network); }
  static Data channelInfoHash(const std::string& network, std::uint8_t channel) {
    return MeshNode::channelInfoHash(network, channel);
  }
  static void discoveryTick(MeshNode& node, double now) { node.discoveryTick(now); }
  static void updateCache(MeshNode& node, double now) { node.updateCache(now); }
};

}  // namespace rivok
