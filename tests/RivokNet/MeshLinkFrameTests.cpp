#include <gtest/gtest.h>

#include "MeshLinkFixtures.hpp"

namespace rivok::testing {
namespace {

const Endpoint peerV4 = Endpoint::fromV4(0x2E000303, 7000);
const Endpoint peerV6(0x20010DB800000001ULL, 5, 7000);

/// A node with one peer whose link key is in place, and frames from that peer.
struct FramedPeer {
  FramedPeer() : h(linkSetup()), them(identityFrom(9)) {
    h.start();
    keys = h.on([&](MeshNode& n) { return linkPair(n.identity(), them); });
    h.on([&](MeshNode& n) {
      auto& peer = Hooks::link(n, key(), keys.mine, 1, peerV4);
      peer.linked = linked;
      Hooks::linkIndex(n)[Hooks::ownLinkID(n, key())] = key();
      return 0;
    });
  }
  Data key() const { return them.publicKey(); }
  Data frame(Wire::LinkKind kind, std::uint32_t counter, const Data& payload = {}) {
    return frameUnder(keys.theirs, kind, counter, payload);
  }
  Data frameUnder(const LinkSecret& secret, Wire::LinkKind kind, std::uint32_t counter,
                  const Data& payload = {}) {
    const std::uint32_t link = h.on([&](MeshNode& n) { return Hooks::ownLinkID(n, key()); });
    return Wire::seal(kind, payload, link, counter, secret);
  }
  void receive(const Data& bytes, const Endpoint& from = peerV4, std::optional<Data> relay = std::nullopt) {
    h.on([&](MeshNode& n) {
      Hooks::handleWire(n, bytes, from, relay);
      return 0;
    });
  }
  MeshNode::Peer peer() {
    return h.on([&](MeshNode& n) { return Hooks::peers(n).at(key()); });
  }
  template <class Change>
  void change(Change&& body) {
    h.on([&](MeshNode& n) {
      body(Hooks::peers(n).at(key()));
      return 0;
    });
  }

  NodeHarness h;
  Identity them;
  LinkPair keys;
  bool linked = true;
};

TEST(MeshLinkFrames, CodesCountersAndPendingKeys) {
  FramedPeer f;
  f.change([](MeshNode::Peer& p) { p.cardSent = true; });
  const auto heard = [&] { return f.peer().window.highest; };
  f.receive(f.frame(Wire::LinkKind::getPeers, 100));
  EXPECT_EQ(heard(), 100u);
  f.receive(f.frame(Wire::LinkKind::getPeers, 100));  // a replay
  f.receive(f.frame(Wire::LinkKind::getPeers, 36));   // 64 below
  f.receive(f.frame(Wire::LinkKind::getPeers, 37));   // 63 below: once
  EXPECT_EQ(f.peer().window.seen, (1ULL << 63) | 1ULL);
  f.receive(f.frame(Wire::LinkKind::getPeers, 37));
  EXPECT_EQ(f.peer().window.seen, (1ULL << 63) | 1ULL);

  // A frame under a key the peer never agreed is dropped.
  const LinkPair stranger = linkPair(f.h.node->identity(), f.them);
  f.receive(f.frameUnder(stranger.theirs, Wire::LinkKind::getPeers, 101));
  EXPECT_EQ(heard(), 100u);

  // A pending key: a frame under the key in use leaves it pending; the first
  // under the pending key promotes it and restarts the window.
  const LinkPair next = linkPair(f.h.node->identity(), f.them);
  f.change([&](MeshNode::Peer& p) {
    p.pending = MeshNode::Peer::PendingLink{next.mine, Data(32, 1), 77, Data(32, 2)};
    p.presence = toData("here");
  });
  f.receive(f.frame(Wire::LinkKind::getPeers, 102));
  EXPECT_TRUE(f.peer().pending);
  f.receive(f.frameUnder(next.theirs, Wire::LinkKind::getPeers, 5));
  const auto promoted = f.peer();
  EXPECT_FALSE(promoted.pending);
  EXPECT_EQ(promoted.secret, next.mine);
  EXPECT_EQ(promoted.theirLink, 77u);
  EXPECT_EQ(promoted.window.highest, 5u);
  EXPECT_FALSE(promoted.presence);
  // The card goes again under the new key.
  EXPECT_EQ(kindsOf(f.h.scripted->sent).hellos, 1);
}

TEST(MeshLinkFrames, TheFirstFrameOfALinkJoinsOnce) {
  FramedPeer f;
  f.change([](MeshNode::Peer& p) { p.linked = false; });
  std::vector<MeshEvent> events;
  f.h.node->onEvent = [&](const MeshEvent& e) { events.push_back(e); };
  for (std::uint32_t c = 1; c <= 3; ++c) f.receive(f.frame(Wire::LinkKind::getPeers, c));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], MeshEvent{MeshEvent::Joined{f.key()}});
  EXPECT_TRUE(f.peer().linked);
  EXPECT_EQ(f.peer().linkedAt, f.h.clock.uptime());
}

TEST(MeshLinkFrames, HowThePeerWasReachedDecidesItsRoute) {
  FramedPeer f;
  const Data relay(32, 0xAB);
  std::uint32_t counter = 0;
  f.receive(f.frame(Wire::LinkKind::getPeers, ++counter));
  f.h.clock.advance(12);
  f.receive(f.frame(Wire::LinkKind::getPeers, ++counter), peerV4, relay);
  EXPECT_FALSE(f.peer().relay);
  f.h.clock.advance(0.1);
  f.receive(f.frame(Wire::LinkKind::getPeers, ++counter), peerV4, relay);
  EXPECT_EQ(f.peer().relay, relay);
  // Direct again: off the relay.
  f.receive(f.frame(Wire::LinkKind::getPeers, ++counter));
  EXPECT_FALSE(f.peer().relay);

  // IPv6 holds against IPv4 for 15 s.
  f.receive(f.frame(Wire::LinkKind::getPeers, ++counter), peerV6);
  EXPECT_EQ(f.peer().endpoint, peerV6);
  f.h.clock.advance(14.9);
  f.receive(f.frame(Wire::LinkKind::getPeers, ++counter), peerV4);
  EXPECT_EQ(f.peer().endpoint, peerV6);
  f.h.clock.advance(0.2);
  f.receive(f.frame(Wire::LinkKind::getPeers, ++counter), peerV4);
  EXPECT_EQ(f.peer().endpoint, peerV4);
  EXPECT_FALSE(f.peer().lan);
  // A probe of the endpoint is done with.
  f.h.on([&](MeshNode& n) {
    Hooks::probes(n)[peerV4] = MeshNode::Probe{1, 0, "dht"};
    return 0;
  });
  f.receive(f.frame(Wire::LinkKind::getPeers, ++counter));
  EXPECT_TRUE(f.h.on([](MeshNode& n) { return Hooks::probes(n).empty(); }));
}

TEST(MeshLinkFrames, PingsArePongedAndPongsMeasure) {
  FramedPeer f;
  f.change([](MeshNode::Peer& p) { p.cardSent = true; });
  const std::uint64_t now = f.h.on([](MeshNode& n) { return Hooks::wallMillis(n); });
  // A 4-byte ping gets a 12-byte pong; an 8-byte one a 16-byte pong.
  for (const std::size_t size : {std::size_t{4}, std::size_t{8}}) {
    f.h.scripted->sent.clear();
    f.receive(f.frame(Wire::LinkKind::ping, static_cast<std::uint32_t>(size), Data(size, 1)));
    ASSERT_EQ(f.h.scripted->sent.size(), 1u);
    const auto pong = Wire::frame(f.h.scripted->sent[0].bytes);
    ASSERT_TRUE(pong);
    EXPECT_EQ(pong->kind, Wire::LinkKind::pong);
    EXPECT_EQ(pong->payload.size(), size + 8);
    EXPECT_EQ(readBE<std::uint64_t>(pong->payload, static_cast<std::ptrdiff_t>(size)), now);
  }

  struct Case {
    const char* name;
    std::int64_t sentAgo;  // ms
    std::int64_t theirsAhead;
    bool measured;
  };
  const Case cases[] = {
      {"10 s old", 10000, 0, false},
      {"in the future", -1, 0, false},
      {"a short payload", 0, 0, false},
      {"200 ms, their clock 3 s behind", 200, -3000, true},
  };
  std::uint32_t counter = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Data payload;
    const auto sent = static_cast<std::uint64_t>(static_cast<std::int64_t>(now) - c.sentAgo);
    appendBE<std::uint64_t>(payload, sent);
    if (c.sentAgo != 0) {
      appendBE<std::uint64_t>(payload,
                              static_cast<std::uint64_t>(static_cast<std::int64_t>(now) + c.theirsAhead));
    }
    f.receive(f.frame(Wire::LinkKind::pong, ++counter, payload));
    EXPECT_EQ(f.peer().rtt.has_value(), c.measured);
  }
  // The first sample is taken as it is; the offset may be negative.
  EXPECT_DOUBLE_EQ(*f.peer().rtt, 0.2);
  EXPECT_NEAR(*f.peer().offset, -2.9, 1e-9);
  Data second;
  appendBE<std::uint64_t>(second, now - 100);
  appendBE<std::uint64_t>(second, now);
  f.receive(f.frame(Wire::LinkKind::pong, ++counter, second));
  EXPECT_DOUBLE_EQ(*f.peer().rtt, 0.3 * 0.1 + 0.7 * 0.2);
  EXPECT_NEAR(*f.peer().offset, 0.2 * 0.05 + 0.8 * -2.9, 1e-9);
}

TEST(MeshLinkFrames, ByeTakesTheLinkDown) {
  for (const bool linked : {true, false}) {
    SCOPED_TRACE(linked);
    FramedPeer f;
    f.change([&](MeshNode::Peer& p) {
      p.wanted = true;
      p.attempts = 4;
      p.exchange = LinkExchange();
    });
    std::vector<MeshEvent> events;
    f.h.node->onEvent = [&](const MeshEvent& e) { events.push_back(e); };
    // A bye may be the first frame of a link: it comes up, then down.
    if (!linked) f.change([](MeshNode::Peer& p) { p.linked = false; });
    f.receive(f.frame(Wire::LinkKind::bye, 1));
    const auto peer = f.peer();
    EXPECT_FALSE(peer.linked);
    EXPECT_FALSE(peer.wanted);
    EXPECT_EQ(peer.attempts, 0);
    EXPECT_EQ(peer.nextTry, f.h.clock.uptime() + 2);
    EXPECT_FALSE(peer.secret || peer.exchange);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), MeshEvent{MeshEvent::Left{f.key()}});
  }
  // Dropping a peer that was not linked leaves its keys and says nothing.
  FramedPeer f;
  f.change([](MeshNode::Peer& p) {
    p.linked = false;
    p.wanted = true;
  });
  int events = 0;
  f.h.node->onEvent = [&](const MeshEvent&) { ++events; };
  f.h.on([&](MeshNode& n) {
    Hooks::dropLink(n, f.key(), false);
    return 0;
  });
  EXPECT_EQ(events, 0);
  EXPECT_FALSE(f.peer().wanted);
  EXPECT_TRUE(f.peer().secret);
  EXPECT_EQ(f.peer().nextTry, f.h.clock.uptime() + 2);
}

}  // namespace
}  // namespace rivok::testing
