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
