#pragma once

// Greetings made by hand, as a stranger would send them, and a look at what
// a scripted node sent back.

#include <string>
#include <utility>
#include <vector>

#include "MeshNodeHarness.hpp"

namespace rivok::testing {

/// A node setup for link tests: no proof of work, no DHT or LAN.
inline NodeSetup linkSetup(std::uint8_t identitySeed = 1, NodeRole role = NodeRole::peer) {
  NodeSetup setup;
  setup.config.powBits = 0;
  setup.config.useDHT = false;
  setup.card.role = role;
  setup.identitySeed = identitySeed;
  return setup;
}

/// A stranger that greets with hand-made hellos.
struct Greeter {
  explicit Greeter(std::uint8_t seed) : identity(identityFrom(seed)) {}

  Handshake handshake() const {
    Handshake h;
    h.card = NodeCard{NodeRole::peer, "test", "tests", 0, {}};
    h.exchange = exchange.publicKey();
    h.linkSalt = 99;
    return h;
  }
  /// A hello whose payload is padded with zeros to `payloadSize`.
  Data hello(std::uint64_t time, std::size_t payloadSize = 0, const Handshake* custom = nullptr) const {
    Data payload = (custom ? *custom : handshake()).encoded();
    if (payload.size() < payloadSize) payload.resize(payloadSize, 0);
    return *Wire::seal(Wire::SignedKind::hello, payload, identity, time);
  }
  Data key() const { return identity.publicKey(); }

  Identity identity;
  LinkExchange exchange;
};

/// Big enough to be answered without a cookie.
inline constexpr std::size_t bigHello = 1000;

struct SentKinds {
  int welcomes = 0;
  int hellos = 0;
  int cookies = 0;
  int frames = 0;
};

inline SentKinds kindsOf(const std::vector<ScriptedTransport::Sent>& sent, std::size_t from = 0) {
  SentKinds kinds;
  for (std::size_t i = from; i < sent.size(); ++i) {
    const Data& bytes = sent[i].bytes;
    if (Wire::isCookie(bytes)) {
      ++kinds.cookies;
    } else if (Wire::isLink(bytes)) {
      ++kinds.frames;
    } else if (const auto packet = Wire::peek(bytes)) {
      if (packet->kind == Wire::SignedKind::welcome) ++kinds.welcomes;
      if (packet->kind == Wire::SignedKind::hello) ++kinds.hellos;
    }
  }
  return kinds;
}

}  // namespace rivok::testing

namespace rivok::testing {

/// Two scripted nodes on one virtual timeline; the test carries their
/// datagrams across by hand.
class NodePair {
 public:
  NodePair(NodeSetup a = linkSetup(1), NodeSetup b = linkSetup(2)) : a(a), b(b) {
    this->a.start();
    this->b.start();
  }

  /// Hands every datagram one node sent to the other, from its endpoint.
  /// Returns how many were carried.
  std::size_t carry(NodeHarness& from, NodeHarness& to) {
    auto sent = std::move(from.scripted->sent);
    from.scripted->sent.clear();
    const Endpoint source = &from == &a ? atA : atB;
    for (const auto& datagram : sent) {
      to.on([&](MeshNode& n) {
        Hooks::onDatagram(n, datagram.bytes, source);
        return 0;
      });
    }
    return sent.size();
  }
  /// Carries both ways until both are quiet.
  void settle() {
    for (int round = 0; round < 20; ++round) {
      if (carry(a, b) + carry(b, a) == 0) return;
    }
  }
  void advance(double seconds) {
    a.clock.advance(seconds);
    b.clock.advance(seconds);
  }
  /// `from` learns `to` as a peer at its endpoint.
  void meet(NodeHarness& from, NodeHarness& to) {
    const Endpoint where = &to == &a ? atA : atB;
    const Data key = to.node->identity().publicKey();
    from.on([&](MeshNode& n) {
      auto& peer = Hooks::peers(n).try_emplace(key, key, "seed", from.clock.uptime()).first->second;
      peer.candidates = {where};
      peer.wanted = true;
      return 0;
    });
  }
  MeshNode::Peer peerOf(NodeHarness& at, NodeHarness& other) {
    const Data key = other.node->identity().publicKey();
    return at.on([&](MeshNode& n) { return Hooks::peers(n).at(key); });
  }
  bool knows(NodeHarness& at, NodeHarness& other) {
    const Data key = other.node->identity().publicKey();
    return at.on([&](MeshNode& n) { return Hooks::peers(n).contains(key); });
  }

  const Endpoint atA = Endpoint::fromV4(0x2E000101, 7000);
  const Endpoint atB = Endpoint::fromV4(0x2E000202, 7000);
  NodeHarness a;
  NodeHarness b;
};

}  // namespace rivok::testing
