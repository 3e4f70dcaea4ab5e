#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "MeshNodeHarness.hpp"

namespace rivok::testing {
namespace {

using Route = MeshNodeTestHooks::Route;

Data signedGreeting(const Identity& from, Wire::SignedKind kind) {
  Handshake handshake;
  handshake.card = NodeCard{NodeRole::peer, "test", "tests", 0, {}};
  handshake.exchange = LinkExchange().publicKey();
  return *Wire::seal(kind, handshake.encoded(), from, 1000);
}

TEST(MeshPeer, AFreshRecordStartsWithNeverTimesAndNothingKnown) {
  const MeshNode::Peer peer(Data(32, 7), "dht", 1234);
  EXPECT_EQ(peer.source, "dht");
  EXPECT_EQ(peer.firstSeen, 1234);
  for (double never : {peer.lastDirect, peer.lastDirect6, peer.lastPresenceSent, peer.lastCardSent}) {
    EXPECT_EQ(never, -1e9);
  }
  for (double zero : {peer.linkedAt, peer.nextTry, peer.lastHeard, peer.lastSent, peer.lastUpgradeTry,
                      peer.lastRepair, peer.presenceAt}) {
    EXPECT_EQ(zero, 0);
  }
  EXPECT_FALSE(peer.linked || peer.wanted || peer.introduced || peer.relays || peer.lan);
  EXPECT_FALSE(peer.card || peer.endpoint || peer.relay || peer.secret || peer.rtt || peer.offset);
  EXPECT_EQ(peer.counter, 0u);
  EXPECT_EQ(peer.window, ReplayWindow());
}

TEST(MeshIntake, RoutesEachDatagramByItsFirstBytesAndCountsEveryOne) {
  NodeHarness h;
  h.start();
  const Identity other = identityFrom(9);
  const Identity self = identityFrom(1);
  const Data link = *dataFromHex("C44C01000000010000000100112233445566778899AABB");
  const Endpoint from = at("198.51.100.7:4000");
  struct Case {
    const char* name;
    Data bytes;
    std::optional<Data> relay;
    std::vector<Route> routes;
  };
  const Case cases[] = {
      {"two bytes of a link frame", Data{0xC4, 'L'}, std::nullopt, {}},
      {"a link frame", link, std::nullopt, {Route::linkFrame}},
      {"a DHT message", toData("d1:y1:qe"), std::nullopt, {Route::dht}},
      {"a cookie", Wire::cookie(Data(16, 1), 5), std::nullopt, {Route::cookie}},
      {"a cookie through a relay", Wire::cookie(Data(16, 1), 5), Data(32, 3), {}},
      {"a hello", signedGreeting(other, Wire::SignedKind::hello), std::nullopt, {Route::greeting}},
      {"a welcome through a relay",
       signedGreeting(other, Wire::SignedKind::welcome),
       Data(32, 3),
       {Route::greeting}},
      {"our own hello", signedGreeting(self, Wire::SignedKind::hello), std::nullopt, {}},
      {"a bare item", *MeshNode::sign(GossipItem{1, {}, 0, {}, toData("x")}, other, 1000), std::nullopt, {}},
      {"an unknown letter", Data{0xC4, 'Z', 2, 0}, std::nullopt, {}},
      {"no magic", Data{0x00, 'L', 1}, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Route> seen;
    h.on([&](MeshNode& n) {
      Hooks::watchIntake(n, [&](Route route) { seen.push_back(route); });
      const auto before = Hooks::counters(n);
      if (c.relay) {
        Hooks::handleWire(n, c.bytes, from, c.relay);
      } else {
        Hooks::onDatagram(n, c.bytes, from);
        EXPECT_EQ(Hooks::counters(n).packetsIn, before.packetsIn + 1);
        EXPECT_EQ(Hooks::counters(n).bytesIn, before.bytesIn + static_cast<std::int64_t>(c.bytes.size()));
      }
      return 0;
    });
    EXPECT_EQ(seen, c.routes);
  }
  // Nothing is ever answered from intake.
  EXPECT_TRUE(h.scripted->sent.empty());
}

TEST(MeshIntake, OnlyAPublicSenderCountsAsHeard) {
  NodeHarness h;
  h.start();
  h.on([](MeshNode& n) {
    Hooks::onDatagram(n, Data{0xC4}, at("192.168.1.9:5000"));
    EXPECT_FALSE(Hooks::everHeard(n));
    Hooks::onDatagram(n, Data{0xC4}, at("203.0.113.9:5000"));
    EXPECT_TRUE(Hooks::everHeard(n));
    return 0;
  });
}

TEST(MeshSending, FramesCarryRisingCountersAndTheLinkCodeTheReceiverChecks) {
  NodeHarness h;
  h.start();
  const Identity other = identityFrom(9);
  const LinkPair keys = linkPair(identityFrom(1), other);
  const Endpoint there = at("198.51.100.7:4000");
  h.on([&](MeshNode& n) {
    Hooks::link(n, other.publicKey(), keys.mine, 0xA1B2C3D4, there);
    EXPECT_TRUE(Hooks::sendLink(n, Wire::LinkKind::ping, Data(), other.publicKey()));
    EXPECT_TRUE(Hooks::sendLink(n, Wire::LinkKind::gossip, toData("abc"), other.publicKey()));
    return 0;
  });
  ASSERT_EQ(h.scripted->sent.size(), 2u);
  EXPECT_EQ(h.scripted->sent[0].bytes.size(), 23u);
  for (std::uint32_t i = 0; i < 2; ++i) {
    const auto frame = Wire::frame(h.scripted->sent[i].bytes);
    ASSERT_TRUE(frame);
    EXPECT_EQ(h.scripted->sent[i].to, there);
    EXPECT_EQ(frame->counter, i + 1);
    EXPECT_EQ(frame->link, 0xA1B2C3D4u);
    EXPECT_TRUE(frame->isGenuine(keys.theirs));
  }
  h.on([&](MeshNode& n) {
    const auto& counters = Hooks::counters(n);
    EXPECT_EQ(counters.packetsOut, 2);
    EXPECT_EQ(counters.bytesOut, 23 + 26);
    EXPECT_EQ(Hooks::peers(n).at(other.publicKey()).lastSent, h.clock.uptime());
    return 0;
  });
}

TEST(MeshSending, RouteFollowsRelayThenEndpointThenFirstCandidate) {
  NodeHarness h;
  h.start();
  const Identity other = identityFrom(9);
  const LinkPair keys = linkPair(identityFrom(1), other);
  const Data key = other.publicKey();
  const Endpoint direct = at("198.51.100.7:4000"), candidate = at("198.51.100.8:4000");
  h.on([&](MeshNode& n) {
    auto& peer = Hooks::link(n, key, keys.mine, 1, direct);
    peer.candidates = {candidate, at("198.51.100.9:1")};
    // With a relay the frame goes to the relay path, which carries nothing
    // yet, even though an endpoint is known.
    peer.relay = Data(32, 5);
    EXPECT_FALSE(peer.isDirect());
    EXPECT_FALSE(Hooks::sendLink(n, Wire::LinkKind::ping, Data(), key));
    EXPECT_TRUE(h.scripted->sent.empty());
    peer.relay.reset();
    EXPECT_TRUE(peer.isDirect());
    EXPECT_TRUE(Hooks::sendLink(n, Wire::LinkKind::ping, Data(), key));
    peer.endpoint.reset();
    EXPECT_TRUE(Hooks::sendLink(n, Wire::LinkKind::ping, Data(), key));
    peer.candidates.clear();
    // No route: false, yet the counter and the send time moved on.
    h.clock.advance(1);
    EXPECT_FALSE(Hooks::sendLink(n, Wire::LinkKind::ping, Data(), key));
    EXPECT_EQ(peer.counter, 4u);
    EXPECT_EQ(peer.lastSent, h.clock.uptime());
    // A changed link key keeps the counter running.
    peer.secret = linkPair(identityFrom(1), other).mine;
    peer.endpoint = direct;
    EXPECT_TRUE(Hooks::sendLink(n, Wire::LinkKind::ping, Data(), key));
    EXPECT_EQ(Wire::frame(h.scripted->sent.back().bytes)->counter, 5u);
    // Unknown or unsecured peers: false and nothing changes.
    EXPECT_FALSE(Hooks::sendLink(n, Wire::LinkKind::ping, Data(), Data(32, 6)));
    peer.secret.reset();
    EXPECT_FALSE(Hooks::sendLink(n, Wire::LinkKind::ping, Data(), key));
    EXPECT_EQ(peer.counter, 5u);
    return 0;
  });
  ASSERT_EQ(h.scripted->sent.size(), 3u);
  EXPECT_EQ(h.scripted->sent[0].to, direct);
  EXPECT_EQ(h.scripted->sent[1].to, candidate);
}

TEST(MeshSending, ADatagramHandedToTheExitCountsAsSentWhateverTheTransportSays) {
  NodeHarness h;
  h.start();
  h.scripted->sendAnswer = false;
  const Identity other = identityFrom(9);
  const Endpoint to = at("198.51.100.7:4000");
  h.on([&](MeshNode& n) {
    Hooks::link(n, other.publicKey(), linkPair(identityFrom(1), other).mine, 1, to);
    EXPECT_TRUE(Hooks::sendLink(n, Wire::LinkKind::ping, Data(), other.publicKey()));
    EXPECT_FALSE(Hooks::transmit(n, Data{1, 2}, to));
    h.clock.advance(3);
    Hooks::transmit(n, Data{1}, to);
    EXPECT_EQ(Hooks::sentTo(n).size(), 1u);
    EXPECT_EQ(Hooks::sentTo(n).at(to), h.clock.uptime());
    return 0;
  });
}

TEST(MeshSending, WallMillisecondsAreZeroForNonsenseAndCappedFarAhead) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double wall;
    std::uint64_t millis;
  } rows[] = {{-5, 0},
              {0, 0},
              {inf, 0},
              {-inf, 0},
              {std::nan(""), 0},
              {2e15, 1'000'000'000'000'000'000ULL},
              {1704067200.5, 1704067200500ULL}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.wall);
    NodeHarness h;
    h.clock.setWallTime(row.wall);
    EXPECT_EQ(h.on([](MeshNode& n) { return Hooks::wallMillis(n); }), row.millis);
  }
}

TEST(MeshSending, OnlyAPresenceLinkFrameIsAPresenceFrame) {
  EXPECT_FALSE(Hooks::isNonPresenceFrame(Data{0xC4, 'L', 3}));
  EXPECT_FALSE(Hooks::isNonPresenceFrame(Data{0xC4, 'L', 3, 0, 0}));
  for (const Data& other :
       {Data{0xC4, 'L'}, Data{0xC4, 'L', 4}, Data{0xC4, 'K', 3}, Data{0xC5, 'L', 3}, Data()}) {
    EXPECT_TRUE(Hooks::isNonPresenceFrame(other)) << hex(other);
  }
}

}  // namespace
}  // namespace rivok::testing
