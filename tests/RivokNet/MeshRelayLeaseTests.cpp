#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "MeshRelayFixtures.hpp"

// The client's side: leases on relays, choosing and losing relays, and the
// relay upkeep.

namespace rivok::testing {
namespace {

using LinkKind = Wire::LinkKind;

Data leaseGrant(std::uint16_t seconds) {
  Data out;
  appendBE<std::uint32_t>(out, 8000);
  appendBE<std::uint16_t>(out, seconds);
  return out;
}

Data leaseFailure(const Data& target, std::uint8_t reason) {
  Data out = target;
  out.push_back(reason);
  return out;
}

/// Two peers report different public endpoints of ours: a strict NAT.
void seenBehindStrictNAT(MeshNode& n) {
  Hooks::selfSeen(n) = {{Endpoint::fromV4(0x2E0A0001, 20001), {Data(32, 0xA1)}},
                        {Endpoint::fromV4(0x2E0A0001, 20002), {Data(32, 0xA2)}}};
}

void seenBehindEasyNAT(MeshNode& n) {
  Hooks::selfSeen(n) = {{Endpoint::fromV4(0x2E0A0001, 30000), {Data(32, 0xA1), Data(32, 0xA2)}}};
}

int requestsTo(RelayRig& rig, const Data& relay) {
  const auto kinds = rig.kindsTo(relay);
  return static_cast<int>(std::count(kinds.begin(), kinds.end(), LinkKind::relayRequest));
}

/// A client behind a strict NAT with one relay-offering direct peer.
struct LeaseClient {
  LeaseClient() {
    relay = rig.add(10);
    rig.on([&](MeshNode& n) {
      Hooks::peers(n).at(relay).relays = true;
      seenBehindStrictNAT(n);
      return 0;
    });
    start = rig.now();
  }
  void upkeepAt(double t) {
    rig.h.clock.advance(start + t - rig.now());
    rig.on([&](MeshNode& n) {
      Hooks::relayUpkeep(n, rig.now());
      return 0;
    });
  }
  RelayLease lease() {
    return rig.on([&](MeshNode& n) { return Hooks::leases(n).at(relay); });
  }

  RelayRig rig;
  Data relay;
  double start = 0;
};

TEST(MeshRelayLeases, AGrantForNinetySecondsIsRenewedAtTheFirstUpkeepAfter145) {
  LeaseClient c;
  c.upkeepAt(0);
  EXPECT_EQ(requestsTo(c.rig, c.relay), 1);
  c.upkeepAt(2);  // unanswered, but asked 4 s ago at most
  EXPECT_EQ(requestsTo(c.rig, c.relay), 0);
  c.rig.h.clock.advance(c.start + 100 - c.rig.now());
  c.rig.receive(c.relay, LinkKind::relayGrant, leaseGrant(90));
  const RelayLease granted = c.lease();
  EXPECT_TRUE(granted.granted);
  EXPECT_EQ(granted.until, c.start + 190);
  EXPECT_EQ(granted.askedAt, c.start);
  for (double t = 101; t <= 145; t += 2) {
    c.upkeepAt(t);
    ASSERT_EQ(requestsTo(c.rig, c.relay), 0) << t;
  }
  c.upkeepAt(147);
  EXPECT_EQ(requestsTo(c.rig, c.relay), 1);
  EXPECT_FALSE(c.rig.on([&](MeshNode& n) { return Hooks::build(n, c.rig.now()).health.noRelayFree; }));
}

TEST(MeshRelayLeases, ADenialKeepsTheRelayUnaskedAndUnchosenForSixtySeconds) {
  LeaseClient c;
  const Data other = c.rig.add(11);
  const Data carried = c.rig.add(12, c.relay);
  c.rig.on([&](MeshNode& n) {
    Hooks::peers(n).at(carried).via = {c.relay, other};
    Hooks::peers(n).at(other).relays = false;
    return 0;
  });
  c.upkeepAt(200);
  c.rig.sentTo(c.relay);
  c.rig.receive(c.relay, LinkKind::relayDenied, Data{3});
  // Its peers move to another relay at once, and are greeted through it.
  EXPECT_EQ(c.rig.peer(carried).relay, other);
  EXPECT_TRUE(c.rig.peer(carried).failedRelays.contains(c.relay));
  EXPECT_EQ(c.rig.kindsTo(other), std::vector<LinkKind>{LinkKind::relay});
  EXPECT_EQ(c.lease().refusedUntil, c.start + 260);
  EXPECT_TRUE(c.rig.on([&](MeshNode& n) { return Hooks::build(n, c.rig.now()).health.noRelayFree; }));

  const Data fresh = c.rig.add(13);
  c.rig.on([&](MeshNode& n) {
    Hooks::peers(n).at(fresh).via = {c.relay};
    return 0;
  });
  const auto chosen = [&] {
    return c.rig.on([&](MeshNode& n) { return Hooks::chooseRelay(n, fresh, {c.relay}); });
  };
  c.upkeepAt(259.9);
  EXPECT_EQ(requestsTo(c.rig, c.relay), 0);
  EXPECT_EQ(chosen(), std::nullopt);
  c.upkeepAt(260);
  EXPECT_EQ(requestsTo(c.rig, c.relay), 1);
  EXPECT_EQ(chosen(), c.relay);
}

TEST(MeshRelayLeases, NoSeatReportsMarkTheLeaseWantedAfterSevenThreeOrOne) {
  struct Case {
    const char* name;
    bool strict;
    bool aboutUs;
    int reports;
  };
  for (const Case& t : {Case{"easy, another node", false, false, 7}, Case{"easy, this node", false, true, 3},
                        Case{"strict, another node", true, false, 1}}) {
    SCOPED_TRACE(t.name);
    RelayRig rig;
    const Data relay = rig.add(10);
    const Data target = t.aboutUs ? rig.h.node->identity().publicKey() : Data(32, 0x44);
    rig.on([&](MeshNode& n) {
      if (t.strict) {
        seenBehindStrictNAT(n);
      } else {
        seenBehindEasyNAT(n);
      }
      return 0;
    });
    int reports = 0;
    while (reports < 10 && requestsTo(rig, relay) == 0) {
      rig.h.clock.advance(1);
      rig.receive(relay, LinkKind::relayFailed, leaseFailure(target, 2));
      ++reports;
    }
    EXPECT_EQ(reports, t.reports);
    const RelayLease lease = rig.on([&](MeshNode& n) { return Hooks::leases(n).at(relay); });
    EXPECT_TRUE(lease.wanted);
    EXPECT_EQ(lease.unseated, t.reports);
    rig.receive(relay, LinkKind::relayGrant, leaseGrant(90));
    EXPECT_EQ(rig.on([&](MeshNode& n) { return Hooks::leases(n).at(relay).unseated; }), 0);
  }
}

TEST(MeshRelayLeases, BadGrantsAndFailureNoticesChangeNothing) {
  RelayRig rig;
  const Data relay = rig.add(10);
  const Data carried = rig.add(11, relay);
  rig.receive(relay, LinkKind::relayGrant, Data(5, 0));
  rig.receive(relay, LinkKind::relayFailed, leaseFailure(carried, 4));
  rig.receive(relay, LinkKind::relayFailed, carried);
  EXPECT_TRUE(rig.on([](MeshNode& n) { return Hooks::leases(n).empty(); }));
  EXPECT_EQ(rig.peer(carried).relay, relay);
  EXPECT_TRUE(rig.peer(carried).linked);
}

TEST(MeshRelayLeases, LosingTheOnlyRelayTakesALinkDownUnlessItWasHeardDirectlyLately) {
  for (const bool heardDirectly : {false, true}) {
    SCOPED_TRACE(heardDirectly);
    RelayRig rig;
    const Data relay = rig.add(10);
    const Data carried = rig.add(11, relay);
    if (heardDirectly) {
      rig.on([&](MeshNode& n) {
        auto& peer = Hooks::peers(n).at(carried);
        peer.endpoint = Endpoint::fromV4(0x2E000011, 7000);
        peer.lastDirect = rig.now() - 5;
        return 0;
      });
    }
    rig.receive(relay, LinkKind::relayFailed, leaseFailure(carried, 1));
    const MeshNode::Peer after = rig.peer(carried);
    EXPECT_EQ(after.relay, std::nullopt);
    EXPECT_EQ(after.linked, heardDirectly);
    EXPECT_TRUE(after.wanted || heardDirectly);
  }
}

TEST(MeshRelayLeases, ChoosingPrefersRelaysThatOfferThenTheShorterRoundTrip) {
  struct Case {
    const char* name;
    bool relaysA, relaysB;
    std::optional<double> rttA, rttB;
    bool expectA;
  };
  for (const Case& t : {Case{"offering beats faster", true, false, 0.2, 0.05, true},
                        Case{"a round trip beats none", true, true, std::nullopt, 8.9, false},
                        Case{"no round trips: the earlier", true, true, std::nullopt, std::nullopt, true},
                        Case{"equal: the earlier", false, false, 0.1, 0.1, true}}) {
    SCOPED_TRACE(t.name);
    RelayRig rig;
    const Data a = rig.add(10);
    const Data b = rig.add(11);
    const Data peer = rig.add(12, a);
    rig.on([&](MeshNode& n) {
      auto& peers = Hooks::peers(n);
      peers.at(a).relays = t.relaysA;
      peers.at(a).rtt = t.rttA;
      peers.at(b).relays = t.relaysB;
      peers.at(b).rtt = t.rttB;
      EXPECT_EQ(Hooks::chooseRelay(n, peer, {a, b}), t.expectA ? a : b);
      // A relay that failed this peer is never chosen again for it.
      peers.at(peer).failedRelays.insert(t.expectA ? a : b);
      EXPECT_EQ(Hooks::chooseRelay(n, peer, {a, b}), t.expectA ? b : a);
      return 0;
    });
  }
}

TEST(MeshRelayLeases, RoutingGoesOnlyThroughADirectRelay) {
  RelayRig rig;
  const Data relay = rig.add(10);
  const Data relayedRelay = rig.add(11, relay);
  const Data target(32, 0x55);
  const Data datagram(40, 0x66);
  EXPECT_TRUE(rig.on([&](MeshNode& n) { return Hooks::sendViaRelay(n, datagram, target, relay); }));
  const auto sent = rig.sentTo(relay);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].kind, LinkKind::relay);
  EXPECT_EQ(sent[0].payload, keyed(target, datagram));
  EXPECT_FALSE(rig.on([&](MeshNode& n) { return Hooks::sendViaRelay(n, datagram, target, relayedRelay); }));
  EXPECT_FALSE(rig.on([&](MeshNode& n) { return Hooks::sendViaRelay(n, datagram, target, Data(32, 1)); }));
}

TEST(MeshRelayLeases, BehindAStrictNATTheNodeAsksAnchorsManyRelays) {
  for (const std::int64_t anchors : {0, 1, 2}) {
    SCOPED_TRACE(anchors);
    NodeSetup setup = linkSetup();
    setup.config.anchors = anchors;
    RelayRig rig(setup);
    std::vector<Data> relays;
    for (std::uint8_t seed = 10; seed < 13; ++seed) relays.push_back(rig.add(seed));
    std::sort(relays.begin(), relays.end());  // the peer table's order
    rig.on([&](MeshNode& n) {
      for (const Data& key : relays) Hooks::peers(n).at(key).relays = true;
      seenBehindStrictNAT(n);
      Hooks::relayUpkeep(n, rig.now());
      return 0;
    });
    std::vector<int> asked;
    for (const Data& key : relays) asked.push_back(requestsTo(rig, key));
    EXPECT_EQ(asked, (anchors == 2 ? std::vector<int>{1, 1, 0} : std::vector<int>{1, 0, 0}));
  }
}

TEST(MeshRelayLeases, RelayedLinksBeyondTheLimitAreAdmittedOnlyWhenNearer) {
  NodeSetup setup = linkSetup();
  setup.config.maxRelayedLinks = 2;
  RelayRig rig(setup);
  const Data relay = rig.add(10);
  const Data near = rig.add(11, relay);
  const Data far = rig.add(12, relay);
  const Data candidate = rig.add(13);
  const auto admits = [&](std::uint8_t ownChannel, std::uint8_t channel, float position,
                          std::vector<Data> relayed) {
    return rig.on([&](MeshNode& n) {
      Hooks::setLocal(n, ownChannel, 1000);
      auto& peer = Hooks::peers(n).at(candidate);
      peer.channel = channel;
      peer.position = position;
      return Hooks::admitsRelayedLink(n, candidate, relayed);
    });
  };
  rig.on([&](MeshNode& n) {
    auto& peers = Hooks::peers(n);
    peers.at(near).channel = 5;
    peers.at(near).position = 1100;
    peers.at(far).channel = 5;
    peers.at(far).position = 1500;
    return 0;
  });
  const float nan = std::nanf("");
  EXPECT_TRUE(admits(0, 0, 0, {near}));  // below the limit
  EXPECT_FALSE(admits(0, 5, 1000, {near, far}));
  EXPECT_FALSE(admits(5, 6, 1000, {near, far}));
  EXPECT_FALSE(admits(5, 5, 1600, {near, far}));  // 600 m is not near
  EXPECT_FALSE(admits(5, 5, nan, {near, far}));
  EXPECT_TRUE(admits(5, 5, 1200, {near, far}));  // nearer than the far one
  EXPECT_TRUE(admits(5, 5, 1200, {near, near, far}));
  EXPECT_FALSE(admits(5, 5, 1200, {near, near}));
  EXPECT_TRUE(admits(5, 5, 1050, {near, near}));
}

/// A client on channel 5 at 1000 m with relayed links set by the test.
struct RelayedCrowd {
  explicit RelayedCrowd(std::int64_t maxRelayedLinks = 16) : rig(setupWith(maxRelayedLinks)) {
    relay = rig.add(200);
    rig.on([](MeshNode& n) {
      Hooks::setLocal(n, 5, 1000);
      return 0;
    });
  }
  static NodeSetup setupWith(std::int64_t maxRelayedLinks) {
    NodeSetup setup = linkSetup();
    setup.config.maxRelayedLinks = maxRelayedLinks;
    return setup;
  }
  Data add(std::uint8_t seed, std::uint8_t channel, float position) {
    const Data key = rig.add(seed, relay);
    rig.on([&](MeshNode& n) {
      auto& peer = Hooks::peers(n).at(key);
      peer.channel = channel;
      peer.position = position;
      return 0;
    });
    return key;
  }
  void upkeep() {
    rig.on([&](MeshNode& n) {
      Hooks::relayUpkeep(n, rig.now());
      return 0;
    });
  }

  RelayRig rig;
  Data relay;
};

TEST(MeshRelayLeases, TrimmingClosesTheRelayedLinksThatMatterLeast) {
  RelayedCrowd crowd;
  std::vector<Data> foreign;
  for (std::uint8_t seed = 10; seed < 28; ++seed) {
    const bool other = seed % 6 == 0;  // 12, 18, 24
    const Data key = crowd.add(seed, other ? 6 : 5, 1000 + seed);
    if (other) foreign.push_back(key);
  }
  std::sort(foreign.begin(), foreign.end());
  crowd.upkeep();
  std::vector<Data> closed;
  for (std::uint8_t seed = 10; seed < 28; ++seed) {
    const Data key = identityFrom(seed).publicKey();
    if (!crowd.rig.peer(key).linked) closed.push_back(key);
  }
  std::sort(closed.begin(), closed.end());
  EXPECT_EQ(closed, (std::vector<Data>{foreign[0], foreign[1]}));
  // Each got a bye, through the relay.
  int byes = 0;
  for (const auto& sent : crowd.rig.sentTo(crowd.relay)) {
    if (sent.kind == LinkKind::relay) ++byes;
  }
  EXPECT_EQ(byes, 2);
}

TEST(MeshRelayLeases, FastPresenceGoesToTheTwelveNearestRelayedPeersOnOurChannel) {
  RelayedCrowd crowd(100);
  std::vector<Data> nearest;
  for (std::uint8_t seed = 10; seed < 30; ++seed) {
    const Data key = crowd.add(seed, 5, 1000 + 20.0f * static_cast<float>(seed - 10));
    if (seed < 22) nearest.push_back(key);
  }
  const Data otherChannel = crowd.add(40, 6, 1000);
  const Data far = crowd.add(41, 5, 1400);
  crowd.upkeep();
  const auto held = crowd.rig.on([](MeshNode& n) { return Hooks::nearRelayed(n); });
  EXPECT_EQ(held, std::set<Data>(nearest.begin(), nearest.end()));
  EXPECT_FALSE(held.contains(otherChannel));
  EXPECT_FALSE(held.contains(far));
  crowd.rig.on([](MeshNode& n) {
    Hooks::setLocal(n, 0, 1000);
    return 0;
  });
  crowd.upkeep();
  EXPECT_TRUE(crowd.rig.on([](MeshNode& n) { return Hooks::nearRelayed(n).empty(); }));
}

TEST(MeshRelayLeases, LeasesNoLongerWantedAreForgottenAfterThirtySecondsAndOnANewNetwork) {
  LeaseClient c;
  c.upkeepAt(0);
  ASSERT_EQ(requestsTo(c.rig, c.relay), 1);
  // Easy NAT now: the relay is no longer wanted.
  c.rig.on([](MeshNode& n) {
    seenBehindEasyNAT(n);
    return 0;
  });
  c.upkeepAt(30);
  EXPECT_TRUE(c.rig.on([&](MeshNode& n) { return Hooks::leases(n).contains(c.relay); }));
  c.upkeepAt(30.5);
  EXPECT_FALSE(c.rig.on([&](MeshNode& n) { return Hooks::leases(n).contains(c.relay); }));

  c.rig.on([&](MeshNode& n) {
    seenBehindStrictNAT(n);
    return 0;
  });
  c.upkeepAt(40);
  c.rig.h.scripted->changeReach(NetworkReach{});
  EXPECT_TRUE(c.rig.on([](MeshNode& n) { return Hooks::leases(n).empty(); }));
}

}  // namespace
}  // namespace rivok::testing
