#include <gtest/gtest.h>

#include "MeshLinkFixtures.hpp"

namespace rivok::testing {
namespace {

Data upkeepKey(int n) {
  Data key(32, 0);
  key[0] = static_cast<std::uint8_t>(n >> 8);
  key[1] = static_cast<std::uint8_t>(n);
  return key;
}

Endpoint upkeepEndpoint(std::uint32_t n) {
  return Endpoint::fromV4(0x2E200000u + n, 7000);
}

TEST(MeshUpkeep, ProbesAreTriedEightTimesAndAFewPerTick) {
  for (const auto& rolePerTick : {std::pair{NodeRole::peer, 8u}, std::pair{NodeRole::relay, 40u}}) {
    const NodeRole role = rolePerTick.first;
    const unsigned perTick = rolePerTick.second;
    NodeHarness h(linkSetup(1, role));
    h.start();
    h.on([&](MeshNode& n) {
      auto& probes = Hooks::probes(n);
      probes[upkeepEndpoint(0)] = MeshNode::Probe{8, 0, "dht"};  // spent: removed uncounted
      for (std::uint32_t i = 1; i <= 50; ++i) probes[upkeepEndpoint(i)] = MeshNode::Probe{0, 0, "dht"};
      Hooks::runProbes(n, h.clock.uptime());
      EXPECT_FALSE(probes.contains(upkeepEndpoint(0)));
      EXPECT_EQ(probes.at(upkeepEndpoint(1)).attempts, 1);
      EXPECT_EQ(probes.at(upkeepEndpoint(1)).next, h.clock.uptime() + 1);
      EXPECT_EQ(probes.at(upkeepEndpoint(perTick + 1)).attempts, 0);
      return 0;
    });
    EXPECT_EQ(h.scripted->sent.size(), perTick);
  }
  // One probe's schedule: 1 s apart while fewer than 4 tries were made, then
  // 3 s; after 8 tries it goes at its next due turn.
  NodeHarness h(linkSetup());
  h.start();
  h.on([&](MeshNode& n) {
    Hooks::probes(n)[upkeepEndpoint(1)] = MeshNode::Probe{0, 0, "dht"};
    return 0;
  });
  std::vector<double> greetedAt;
  const double start = h.clock.uptime();
  for (int i = 0; i < 400; ++i) {
    const std::size_t before = h.scripted->sent.size();
    h.on([&](MeshNode& n) {
      Hooks::runProbes(n, h.clock.uptime());
      return 0;
    });
    if (h.scripted->sent.size() > before) greetedAt.push_back(h.clock.uptime() - start);
    h.clock.advance(0.05);
  }
  const std::vector<double> expected = {0, 1, 2, 3, 4, 7, 10, 13};
  ASSERT_EQ(greetedAt.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(greetedAt[i], expected[i], 0.051);
  EXPECT_TRUE(h.on([](MeshNode& n) { return Hooks::probes(n).empty(); }));
}

/// A node with `count` linked peers made by `shape`.
struct LinkedCrowd {
  LinkedCrowd(NodeSetup setup, int count, const std::function<void(int, MeshNode::Peer&)>& shape) : h(setup) {
    h.start();
    h.on([&](MeshNode& n) {
      for (int i = 0; i < count; ++i) {
        auto& peer = Hooks::link(n, upkeepKey(i), linkPair(n.identity(), identityFrom(9)).mine, 1,
                                 upkeepEndpoint(static_cast<std::uint32_t>(i)));
        shape(i, peer);
      }
      return 0;
    });
  }
  std::set<Data> dropped() {
    return h.on([](MeshNode& n) {
      std::set<Data> out;
      for (const auto& [key, peer] : Hooks::peers(n)) {
        if (!peer.linked) out.insert(key);
      }
      return out;
    });
  }
  void plan() {
    h.on([&](MeshNode& n) {
      Hooks::manageLinks(n, h.clock.uptime());
      return 0;
    });
  }
  NodeHarness h;
};

TEST(MeshUpkeep, TheNewestObserversAboveTheLimitAreSentAway) {
  NodeSetup setup = linkSetup();
  setup.config.maxObservers = 10;
  LinkedCrowd crowd(setup, 12, [](int i, MeshNode::Peer& peer) {
    peer.card = NodeCard{NodeRole::observer, "test", "", 0, {}};
    peer.linkedAt = 100 + i;
  });
  crowd.plan();
  EXPECT_EQ(crowd.dropped(), (std::set<Data>{upkeepKey(10), upkeepKey(11)}));
  EXPECT_EQ(kindsOf(crowd.h.scripted->sent).frames, 2);  // the byes
}

TEST(MeshUpkeep, APeerNodeTrimsAboveMaxLinksPlusSix) {
  NodeSetup setup = linkSetup();
  setup.config.maxLinks = 8;
  setup.config.anchors = 2;
  // Peers 0–1 observers, 2–3 near on this node's channel, 4–6 direct relays;
  // the rest out of channel, heard longer ago the higher their number.
  const auto shape = [](int i, MeshNode::Peer& peer) {
    if (i < 2) peer.card = NodeCard{NodeRole::observer, "test", "", 0, {}};
    if (i == 2 || i == 3) {
      peer.channel = 3;
      peer.position = 100;
    }
    if (i >= 4 && i <= 6) peer.relays = true;
    peer.lastHeard -= i;
  };
  {
    LinkedCrowd crowd(setup, 14, shape);
    crowd.h.on([](MeshNode& n) {
      Hooks::setLocal(n, 3, 0);
      return 0;
    });
    crowd.plan();
    EXPECT_TRUE(crowd.dropped().empty());
  }
  LinkedCrowd crowd(setup, 15, shape);
  crowd.h.on([](MeshNode& n) {
    Hooks::setLocal(n, 3, 0);
    return 0;
  });
  crowd.plan();
  // Candidates: the third relay and peers 7–14 (9); at most 15 − 8 = 7 but
  // 8 candidates stay, so one goes: the longest silent.
  EXPECT_EQ(crowd.dropped(), (std::set<Data>{upkeepKey(14)}));

  // Above 2 × maxLinks after that round even near peers go, farthest first.
  setup.config.maxLinks = 4;
  LinkedCrowd big(setup, 16, [](int i, MeshNode::Peer& peer) {
    peer.channel = 3;
    peer.position = static_cast<float>(10 * i);
  });
  big.h.on([](MeshNode& n) {
    Hooks::setLocal(n, 3, 0);
    return 0;
  });
  big.plan();
  std::set<Data> farthest;
  for (int i = 8; i < 16; ++i) farthest.insert(upkeepKey(i));
  EXPECT_EQ(big.dropped(), farthest);
}

TEST(MeshUpkeep, SilenceOfMoreThanThirtySecondsDropsALinkAndKeepsItWanted) {
  LinkedCrowd crowd(linkSetup(), 2, [](int i, MeshNode::Peer& peer) {
    peer.wanted = i == 0;
    peer.lastHeard -= 30;
  });
  crowd.h.on([&](MeshNode& n) {
    Hooks::peers(n).at(upkeepKey(1)).lastHeard -= 0.01;
    Hooks::keepLinks(n, crowd.h.clock.uptime());
    return 0;
  });
  EXPECT_EQ(crowd.dropped(), (std::set<Data>{upkeepKey(1)}));
  // The one kept was pinged: nothing had gone to it.
  EXPECT_EQ(kindsOf(crowd.h.scripted->sent).frames, 1);
  crowd.h.on([&](MeshNode& n) {
    Hooks::peers(n).at(upkeepKey(0)).lastHeard -= 0.01;
    Hooks::keepLinks(n, crowd.h.clock.uptime());
    EXPECT_TRUE(Hooks::peers(n).at(upkeepKey(0)).wanted);
    return 0;
  });
}

TEST(MeshUpkeep, LinkAttemptsBackOffThenGiveUpAfterTen) {
  NodeHarness h(linkSetup());
  h.start();
  const Data key = upkeepKey(1);
  h.on([&](MeshNode& n) {
    auto& peer = Hooks::peers(n).try_emplace(key, key, "dht", h.clock.uptime()).first->second;
    peer.candidates = {upkeepEndpoint(1)};
    peer.wanted = true;
    peer.nextTry = h.clock.uptime();
    return 0;
  });
  std::vector<double> triedAt;
  const double start = h.clock.uptime();
  for (int i = 0; i < 800; ++i) {
    const std::size_t before = h.scripted->sent.size();
    h.on([&](MeshNode& n) {
      Hooks::keepLinks(n, h.clock.uptime());
      return 0;
    });
    if (h.scripted->sent.size() > before) triedAt.push_back(h.clock.uptime() - start);
    h.clock.advance(0.05);
  }
  const std::vector<double> expected = {0, 1, 2, 3, 4, 7, 10, 13, 16, 19};
  ASSERT_EQ(triedAt.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(triedAt[i], expected[i], 0.051);
  const auto peer = h.on([&](MeshNode& n) { return Hooks::peers(n).at(key); });
  EXPECT_FALSE(peer.wanted);
  EXPECT_EQ(peer.attempts, 0);
}

TEST(MeshUpkeep, AnUnlinkedPeerSilentForMoreThanTenMinutesIsForgotten) {
  NodeHarness h(linkSetup());
  h.start();
  h.on([&](MeshNode& n) {
    const double now = h.clock.uptime();
    for (const auto& [n2, heard] : {std::pair{1, 601.0}, std::pair{2, 599.0}}) {
      const Data key = upkeepKey(n2);
      auto& peer = Hooks::peers(n).try_emplace(key, key, "dht", now - 700).first->second;
      peer.lastHeard = now - heard;
      Hooks::linkIndex(n)[Hooks::ownLinkID(n, key)] = key;
    }
    Hooks::keepLinks(n, now);
    EXPECT_FALSE(Hooks::peers(n).contains(upkeepKey(1)));
    EXPECT_TRUE(Hooks::peers(n).contains(upkeepKey(2)));
    EXPECT_EQ(Hooks::linkIndex(n).size(), 1u);
    return 0;
  });
}

TEST(MeshUpkeep, ThePlanWantsNearPeersRelaysAndAFewOthers) {
  NodeSetup setup = linkSetup();
  setup.config.maxLinks = 8;
  setup.config.anchors = 1;
  NodeHarness h(setup);
  h.start();
  h.on([&](MeshNode& n) {
    Hooks::setLocal(n, 3, 0);
    auto add = [&](int i) -> MeshNode::Peer& {
      return Hooks::peers(n).try_emplace(upkeepKey(i), upkeepKey(i), "dht", 0.0).first->second;
    };
    add(1).card = NodeCard{NodeRole::observer, "test", "", 0, {}};
    add(2).channel = 3;  // near, at 0
    add(3).relays = true;
    add(4).relays = true;  // the anchors are filled by then
    for (int i = 5; i < 20; ++i) add(i);
    Hooks::manageLinks(n, h.clock.uptime());
    const auto& peers = Hooks::peers(n);
    EXPECT_FALSE(peers.at(upkeepKey(1)).wanted);
    EXPECT_TRUE(peers.at(upkeepKey(2)).wanted);
    EXPECT_TRUE(peers.at(upkeepKey(3)).wanted);
    int others = 0;
    for (int i = 4; i < 20; ++i) others += peers.at(upkeepKey(i)).wanted ? 1 : 0;
    EXPECT_EQ(others, 10);  // counted while at most 9 were
    return 0;
  });
}

}  // namespace
}  // namespace rivok::testing
