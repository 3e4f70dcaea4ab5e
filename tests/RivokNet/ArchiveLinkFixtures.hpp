#pragma once

// A started node with an archive and linked archive peers added by hand;
// archive frames reach it through the node's wire intake, sealed under each
// peer's link key.

#include <map>
#include <utility>
#include <vector>

#include "ArchiveServiceFixtures.hpp"
#include "MeshGossipFixtures.hpp"
#include "RivokNet/Archive/ArchiveWire.hpp"

namespace rivok {

// Test targets only: the archive's send functions called directly.
struct MeshArchiveLinkTestHooks {
  static void sendBusy(MeshNode& node, Wire::LinkKind kind, const Data& to, double seconds) {
    node.sendBusy(kind, to, seconds);
  }
  static bool isArchiveBusy(MeshNode& node, const Data& peer, Wire::LinkKind kind, double now) {
    return node.isArchiveBusy(peer, kind, now);
  }
  static void sendWant(MeshNode& node, const std::vector<ArchiveSlot>& slots, const Data& to, double now) {
    node.sendWant(slots, to, now);
  }
  static void syncRound(MeshNode& node, double now) { node.syncRound(now); }
  static Handshake ownHandshake(MeshNode& node) { return MeshNodeTestHooks::ownHandshake(node, false); }
};

}  // namespace rivok

namespace rivok::testing {

using LinkHooks = MeshArchiveLinkTestHooks;

inline NodeSetup archiveLinkSetup(bool server, ArchivePolicy policy = archiveTestPolicy()) {
  NodeSetup setup = linkSetup();
  setup.config.archive = std::move(policy);
  setup.config.archives = server;
  return setup;
}

struct ArchiveLinkNode : GossipNode {
  explicit ArchiveLinkNode(bool server, ArchivePolicy policy = archiveTestPolicy())
      : GossipNode(archiveLinkSetup(server, std::move(policy))) {
    h.node->onArchive = [this](const ArchiveEvent& event) { events.push_back(event); };
  }

  enum class Role { none, server, client };

  Data addArchivePeer(std::uint8_t seed, Role role) {
    const Data key = addPeer(seed);
    h.on([&](MeshNode& n) {
      MeshNode::Peer& peer = Hooks::peers(n).at(key);
      peer.archives = role == Role::server;
      peer.ledgerClient = role == Role::client;
      Hooks::linkIndex(n)[Hooks::ownLinkID(n, key)] = key;
      return 0;
    });
    return key;
  }

  void receive(const Data& from, Wire::LinkKind kind, const Data& payload) {
    h.on([&](MeshNode& n) {
      const Data bytes =
          Wire::seal(kind, payload, Hooks::ownLinkID(n, from), ++counters[from], secrets.at(from));
      Hooks::handleWire(n, bytes, gossipPeerAt, std::nullopt);
      return 0;
    });
  }

  ArchiveRun& run() { return ArchiveHooks::run(*h.node); }
  bool linked(const Data& key) {
    return h.on([&](MeshNode& n) { return Hooks::peers(n).contains(key); });
  }

  std::map<Data, std::uint32_t> counters;
  std::vector<ArchiveEvent> events;
};

/// The slot a record of the test policy lands in.
inline ArchiveSlot slotOfRecord(const Data& raw) {
  return archiveTestPolicy().admit(raw)->slot;
}

inline std::uint64_t timeOfRecord(const Data& raw) {
  return archiveTestPolicy().admit(raw)->record.time;
}

}  // namespace rivok::testing
