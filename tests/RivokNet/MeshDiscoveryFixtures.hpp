#pragma once

// A started node with many linked peers made by hand, and a look at the link
// frames it sent to them.

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "MeshDiscoveryTestHooks.hpp"
#include "MeshLinkFixtures.hpp"

namespace rivok::testing {

using DiscoveryHooks = MeshDiscoveryTestHooks;

/// A 32-byte key that no test identity has, numbered.
inline Data numberedKey(std::uint32_t n) {
  Data key;
  appendBE<std::uint32_t>(key, n);
  key.resize(32, 0xA5);
  return key;
}

inline Endpoint endpointAt(const char* text) {
  return *Endpoint::parse(text);
}

/// One node; `link` adds linked peers at global addresses 46.1.x.y:7000.
struct PeerTable {
  explicit PeerTable(NodeRole role = NodeRole::peer) : PeerTable(linkSetup(1, role)) {}
  explicit PeerTable(const NodeSetup& setup) : h(setup) {
    h.start();
    secret = h.on([](MeshNode& n) { return linkPair(n.identity(), identityFrom(200)).mine; });
  }

  static Endpoint addressOf(std::uint32_t n) { return Endpoint::fromV4(0x2E010000u + n, 7000); }

  /// A linked, direct peer numbered `n`; `change` adjusts its record.
  template <class Change>
  Data link(std::uint32_t n, Change&& change) {
    const Data key = numberedKey(n);
    h.on([&](MeshNode& node) {
      MeshNode::Peer& peer = Hooks::link(node, key, secret, n, addressOf(n));
      peer.cardSent = true;
      change(peer);
      return 0;
    });
    return key;
  }
  Data link(std::uint32_t n) {
    return link(n, [](MeshNode::Peer&) {});
  }

  std::optional<MeshNode::Peer> peer(const Data& key) {
    return h.on([&](MeshNode& n) -> std::optional<MeshNode::Peer> {
      const auto& peers = Hooks::peers(n);
      const auto found = peers.find(key);
      if (found == peers.end()) return std::nullopt;
      return found->second;
    });
  }

  /// The link frames sent since the last call, with where they went.
  struct SentFrame {
    Wire::LinkFrame frame;
    Endpoint to;
  };
  std::vector<SentFrame> takeFrames() {
    std::vector<SentFrame> out;
    for (const auto& sent : h.scripted->sent) {
      if (auto frame = Wire::frame(sent.bytes)) out.push_back({std::move(*frame), sent.to});
    }
    h.scripted->sent.clear();
    return out;
  }

  NodeHarness h;
  LinkSecret secret;
};

}  // namespace rivok::testing
