#pragma once

// One scripted node with hand-linked peers: frames from any peer go in
// through intake, and what the node sent to each peer comes back out parsed.

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "MeshLinkFixtures.hpp"

namespace rivok::testing {

class RelayRig {
 public:
  struct Sent {
    Wire::LinkKind kind;
    Data payload;
  };

  explicit RelayRig(NodeSetup setup = linkSetup()) : h(std::move(setup)) { h.start(); }

  /// A linked peer made from `seed`, reached directly at its own endpoint,
  /// or through `relay` when one is given.
  Data add(std::uint8_t seed, std::optional<Data> relay = std::nullopt) {
    const Identity them = identityFrom(seed);
    const Data key = them.publicKey();
    const Endpoint at = Endpoint::fromV4(0x2E000000u + seed, 7000);
    const LinkPair keys = h.on([&](MeshNode& n) { return linkPair(n.identity(), them); });
    h.on([&](MeshNode& n) {
      auto& peer = Hooks::link(n, key, keys.mine, seed, relay ? std::nullopt : std::optional<Endpoint>(at));
      peer.relay = relay;
      peer.cardSent = true;
      peer.lastDirect = relay ? -1e9 : h.clock.uptime();
      Hooks::linkIndex(n)[Hooks::ownLinkID(n, key)] = key;
      return 0;
    });
    linked_[key] = {keys.theirs, at, 0};
    return key;
  }
  Endpoint endpointOf(const Data& key) const { return linked_.at(key).at; }

  /// A frame from a linked peer, sealed under its key.
  Data frame(const Data& from, Wire::LinkKind kind, const Data& payload) {
    Linked& peer = linked_.at(from);
    const std::uint32_t link = h.on([&](MeshNode& n) { return Hooks::ownLinkID(n, from); });
    return Wire::seal(kind, payload, link, ++peer.counter, peer.secret);
  }
  void receive(const Data& from, Wire::LinkKind kind, const Data& payload,
               std::optional<Data> relay = std::nullopt) {
    const Data bytes = frame(from, kind, payload);
    wire(bytes, linked_.at(from).at, std::move(relay));
  }
  void wire(const Data& bytes, const Endpoint& at, std::optional<Data> relay = std::nullopt) {
    h.on([&](MeshNode& n) {
      Hooks::handleWire(n, bytes, at, relay);
      return 0;
    });
  }

  /// Link frames sent to a peer's endpoint since the last call, in order.
  std::vector<Sent> sentTo(const Data& key) {
    std::vector<Sent> out;
    const Endpoint at = linked_.at(key).at;
    auto& sent = h.scripted->sent;
    for (auto it = sent.begin(); it != sent.end();) {
      if (it->to != at) {
        ++it;
        continue;
      }
      if (const auto parsed = Wire::frame(it->bytes)) out.push_back({parsed->kind, parsed->payload});
      it = sent.erase(it);
    }
    return out;
  }
  std::vector<Wire::LinkKind> kindsTo(const Data& key) {
    std::vector<Wire::LinkKind> out;
    for (const Sent& sent : sentTo(key)) out.push_back(sent.kind);
    return out;
  }

  template <class Body>
  auto on(Body&& body) {
    return h.on(std::forward<Body>(body));
  }
  MeshNode::Peer peer(const Data& key) {
    return h.on([&](MeshNode& n) { return Hooks::peers(n).at(key); });
  }
  double now() const { return h.clock.uptime(); }

  NodeHarness h;

 private:
  struct Linked {
    LinkSecret secret;
    Endpoint at;
    std::uint32_t counter;
  };
  std::map<Data, Linked> linked_;
};

/// A key followed by bytes.
inline Data keyed(const Data& key, const Data& rest) {
  Data out = key;
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

}  // namespace rivok::testing
