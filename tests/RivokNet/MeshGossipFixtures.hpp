#pragma once

// A started node with linked peers added by hand, the gossip frames it sends
// them read back, and item packets signed by chosen writers.

#include <map>
#include <utility>
#include <variant>
#include <vector>

#include "MeshLinkFixtures.hpp"

namespace rivok::testing {

inline const Endpoint gossipPeerAt = Endpoint::fromV4(0x2E000505, 7000);

inline GossipItem gossipItem(Data body, std::uint8_t channel = 5,
                             GossipItem::Scope scope = GossipItem::Scope::durable(),
                             std::optional<Data> to = std::nullopt, std::uint8_t topic = 1) {
  GossipItem item;
  item.topic = topic;
  item.scope = scope;
  item.channel = channel;
  item.to = std::move(to);
  item.body = std::move(body);
  return item;
}

inline Data itemPacket(const Identity& writer, const GossipItem& item, std::uint64_t time) {
  return *MeshNode::sign(item, writer, time);
}

/// A gossip frame's payload: the hop count, then the packet.
inline Data gossipFrame(std::uint8_t hops, const Data& packet) {
  Data out{hops};
  out.insert(out.end(), packet.begin(), packet.end());
  return out;
}

/// A writer key made from a number, for floods of throwaway writers.
inline Identity throwawayWriter(std::uint32_t n) {
  Data seed(32, 0x77);
  seed[0] = static_cast<std::uint8_t>(n >> 24);
  seed[1] = static_cast<std::uint8_t>(n >> 16);
  seed[2] = static_cast<std::uint8_t>(n >> 8);
  seed[3] = static_cast<std::uint8_t>(n);
  return Identity(*crypto::Ed25519PrivateKey::fromRaw(seed), 0);
}

struct GossipNode {
  struct Sent {
    Data to;
    Wire::LinkKind kind;
    Data payload;
  };

  explicit GossipNode(NodeSetup setup = linkSetup()) : h(setup) {
    h.node->onEvent = [this](const MeshEvent& event) {
      if (const auto* item = std::get_if<MeshEvent::Item>(&event.value)) items.push_back(*item);
    };
    h.start();
    h.on([](MeshNode& n) {
      Hooks::setPresence(n, 5, 0, toData("me"));
      return 0;
    });
  }

  Data key() const { return h.node->identity().publicKey(); }
  std::uint64_t nowMillis() { return static_cast<std::uint64_t>(h.clock.wallTime() * 1000); }

  /// A linked peer made from a seed byte, on `channel`, with a card of
  /// `role` when given.
  Data addPeer(std::uint8_t seed, std::uint8_t channel = 5, std::optional<NodeRole> role = std::nullopt) {
    const Identity them = identityFrom(seed);
    const Data peerKey = them.publicKey();
    h.on([&](MeshNode& n) {
      const LinkPair keys = linkPair(n.identity(), them);
      secrets.insert_or_assign(peerKey, keys.theirs);
      MeshNode::Peer& peer = Hooks::link(n, peerKey, keys.mine, 1, gossipPeerAt);
      peer.channel = channel;
      peer.cardSent = true;
      if (role) peer.card = NodeCard{*role, "test", "tests", 0, {}};
      return 0;
    });
    return peerKey;
  }

  void accept(const Data& payload, const Data& from) {
    h.on([&](MeshNode& n) {
      Hooks::acceptGossip(n, payload, from);
      return 0;
    });
  }

  /// The link frames sent since the last call, read with each peer's key.
  std::vector<Sent> sent() {
    h.on([](MeshNode&) { return 0; });  // runs the operations still queued
    std::vector<Sent> out;
    for (const auto& datagram : h.scripted->sent) {
      const auto frame = Wire::frame(datagram.bytes);
      if (!frame) continue;
      for (const auto& [peerKey, secret] : secrets) {
        if (frame->isGenuine(secret)) out.push_back({peerKey, frame->kind, frame->payload});
      }
    }
    h.scripted->sent.clear();
    return out;
  }
  /// The sent frames of one kind.
  std::vector<Sent> sent(Wire::LinkKind kind) {
    std::vector<Sent> out;
    for (Sent& frame : sent()) {
      if (frame.kind == kind) out.push_back(std::move(frame));
    }
    return out;
  }

  double score(const Data& peerKey) {
    return h.on([&](MeshNode& n) {
      const auto& scores = Hooks::defences(n).scores;
      const auto found = scores.find(peerKey);
      return found == scores.end() ? 0.0 : found->second.points;
    });
  }
  DefenceStats stats() {
    return h.on([](MeshNode& n) { return Hooks::defences(n).stats; });
  }
  GossipStore store() {
    return h.on([](MeshNode& n) { return Hooks::store(n); });
  }

  NodeHarness h;
  std::map<Data, LinkSecret> secrets;
  std::vector<MeshEvent::Item> items;
};

}  // namespace rivok::testing
