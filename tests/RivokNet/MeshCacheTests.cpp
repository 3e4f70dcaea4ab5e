#include <gtest/gtest.h>

#include "MeshDiscoveryFixtures.hpp"

namespace rivok::testing {
namespace {

/// The caches a node hands out when asked to build one now.
std::vector<NetCache> cachesOf(PeerTable& t) {
  std::vector<NetCache> out;
  t.h.on([&](MeshNode& n) {
    n.onCache = [&out](const NetCache& cache) { out.push_back(cache); };
    DiscoveryHooks::updateCache(n, t.h.clock.uptime());
    n.onCache = nullptr;
    return 0;
  });
  return out;
}

TEST(MeshCache, AnchorsAreDirectRelayCapablePeersRelaysAndFastOnesFirst) {
  PeerTable t;
  const auto anchor = [](std::optional<double> rtt, NodeRole role = NodeRole::peer) {
    return [=](MeshNode::Peer& p) {
      p.relays = true;
      p.rtt = rtt;
      p.card = NodeCard{role, "test", "tests", 0, {}};
    };
  };
  t.link(1, anchor(0.2));
  t.link(2, anchor(0.5, NodeRole::relay));
  t.link(3, anchor(std::nullopt));
  // Never anchors: a private address, a relayed link, no relaying offered, not linked.
  t.link(4, [&](MeshNode::Peer& p) {
    anchor(0.01)(p);
    p.endpoint = endpointAt("10.0.0.2:7000");
  });
  t.link(5, [&](MeshNode::Peer& p) {
    anchor(0.01)(p);
    p.relay = numberedKey(1);
  });
  t.link(6, [&](MeshNode::Peer& p) {
    anchor(0.01)(p);
    p.relays = false;
  });
  t.link(7, [&](MeshNode::Peer& p) {
    anchor(0.01)(p);
    p.linked = false;
  });
  const auto caches = cachesOf(t);
  ASSERT_EQ(caches.size(), 1u);
  EXPECT_EQ(caches[0].anchors, (std::vector<Endpoint>{PeerTable::addressOf(2), PeerTable::addressOf(1),
                                                      PeerTable::addressOf(3)}));
}

TEST(MeshCache, EmptyListsAreHandedOnFromTheStartingCache) {
  NodeSetup setup = linkSetup();
  setup.config.cache = NetCache{{endpointAt("198.51.100.3:6881")}, {endpointAt("198.51.100.2:4000")}};
  PeerTable t(setup);
  // No DHT client and no anchors: nothing to hand out.
  EXPECT_TRUE(cachesOf(t).empty());
  for (std::uint32_t i = 1; i <= 3; ++i) t.link(i, [](MeshNode::Peer& p) { p.relays = true; });
  const auto caches = cachesOf(t);
  ASSERT_EQ(caches.size(), 1u);
  EXPECT_EQ(caches[0].dhtNodes, std::vector<Endpoint>{endpointAt("198.51.100.3:6881")});
  EXPECT_EQ(caches[0].anchors.size(), 3u);
}

TEST(MeshCache, AtMost24AnchorsTheFastestFirst) {
  PeerTable t;
  for (std::uint32_t i = 1; i <= 30; ++i) {
    // Faster the higher the number.
    t.link(i, [i](MeshNode::Peer& p) {
      p.relays = true;
      p.rtt = 1.0 / i;
    });
  }
  const auto caches = cachesOf(t);
  ASSERT_EQ(caches.size(), 1u);
  ASSERT_EQ(caches[0].anchors.size(), 24u);
  for (std::uint32_t i = 0; i < 24; ++i) EXPECT_EQ(caches[0].anchors[i], PeerTable::addressOf(30 - i));
}

}  // namespace
}  // namespace rivok::testing
