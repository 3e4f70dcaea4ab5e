#include <gtest/gtest.h>

#include "MainlineDHTTestHooks.hpp"
#include "MeshDiscoveryFixtures.hpp"

namespace rivok::testing {
namespace {

// SHA-1 of "rivoknet/main/net" and of "rivoknet/main/channel/12", worked
// out apart from this code.
const char* const mainNetwork = "61670a094df87d55d5480ec9dc2b418d6f71d9a5";
const char* const mainChannel12 = "9b950b1ba3112edcf3b46c5517c5a6347abad232";

std::string hexOf(const Data& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (const std::uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

Data mainNetHash() {
  return DiscoveryHooks::networkInfoHash("main");
}

TEST(MeshLookups, InfoHashesComeFromTheNetworksName) {
  EXPECT_EQ(hexOf(DiscoveryHooks::networkInfoHash("main")), mainNetwork);
  EXPECT_EQ(hexOf(DiscoveryHooks::channelInfoHash("main", 12)), mainChannel12);
  EXPECT_NE(DiscoveryHooks::channelInfoHash("main", 1), DiscoveryHooks::channelInfoHash("main", 10));
}

/// A node whose DHT clients have a router to start from.
struct LookupNode {
  explicit LookupNode(NodeRole role = NodeRole::peer, bool bothFamilies = false) : h(setup(role)) {
    if (bothFamilies) h.scripted->currentReach = NetworkReach{true, true, true, std::nullopt, false};
    h.start();
    h.runBackground();
    start = DiscoveryHooks::startedAt(*h.node);
  }
  static NodeSetup setup(NodeRole role) {
    NodeSetup s = linkSetup(1, role);
    s.config.network = "main";
    s.config.useDHT = true;
    s.config.routerHosts = {"router.example"};
    s.names = {{"router.example", {endpointAt("198.51.100.5:1")}}};
    return s;
  }
  /// Moves the clock to `at` seconds after the start and runs the step.
  void tickAt(double at) {
    h.clock.advance(start + at - h.clock.uptime());
    const double now = h.clock.uptime();
    h.on([now](MeshNode& n) { return DiscoveryHooks::discoveryTick(n, now), 0; });
  }
  std::map<Data, double> looked() {
    return h.on([](MeshNode& n) { return Hooks::lastLookup(n); });
  }
  /// Lets the DHT clients time their lookups out.
  void endLookups() {
    for (int i = 0; i < 120; ++i) {
      const bool running = h.on([](MeshNode& n) {
        bool any = false;
        for (MainlineDHT* dht : {Hooks::dht4(n), Hooks::dht6(n)}) {
          if (!dht) continue;
          dht->tick();
          any = any || MainlineDHTTestHooks::lookupCount(*dht) > 0;
        }
        return any;
      });
      if (!running) return;
      h.clock.advance(0.5);
    }
    FAIL() << "lookups never ended";
  }

  NodeHarness h;
  double start = 0;
};

Data lookupKey(std::uint8_t family, const Data& hash) {
  Data key{family};
  key.insert(key.end(), hash.begin(), hash.end());
  return key;
}

TEST(MeshLookups, NetworkLookupsWaitForTheStartAndFollowTheLinkCount) {
  for (const std::uint32_t linked : {3u, 4u}) {
    SCOPED_TRACE(linked);
    LookupNode l;
    for (std::uint32_t i = 1; i <= linked; ++i) {
      l.h.on([&](MeshNode& n) { return Hooks::link(n, numberedKey(i), {}, i, PeerTable::addressOf(i)), 0; });
    }
    const Data key = lookupKey(4, mainNetHash());
    l.tickAt(1.5);
    EXPECT_TRUE(l.looked().empty());
    l.tickAt(1.6);
    ASSERT_TRUE(l.looked().contains(key));
    const double first = l.looked().at(key);
    const double gap = linked < 4 ? 25 : 120;
    l.endLookups();
    l.tickAt(1.6 + gap);
    EXPECT_EQ(l.looked().at(key), first);
    l.tickAt(1.6 + gap + 0.05);
    const double second = l.looked().at(key);
    EXPECT_DOUBLE_EQ(second, l.start + 1.6 + gap + 0.05);
    // While that lookup runs a due tick starts nothing and leaves its time.
    l.tickAt(1.6 + 2 * gap + 1);
    EXPECT_EQ(l.looked().at(key), second);
    l.endLookups();
    l.tickAt(l.h.clock.uptime() - l.start + 0.05);
    EXPECT_GT(l.looked().at(key), second);
  }
}

TEST(MeshLookups, RolesAndChannelsChooseTheLookups) {
  struct Case {
    const char* name;
    NodeRole role;
    std::uint8_t channel;
    bool bothFamilies;
    std::vector<std::pair<std::uint8_t, Data>> started;  // family, info-hash
    bool networkAnnounces;
  };
  const Data net = mainNetHash();
  const Data ch1 = DiscoveryHooks::channelInfoHash("main", 1);
  const Data ch7 = DiscoveryHooks::channelInfoHash("main", 7);
  const std::vector<Case> cases = {
      {"peer on no channel", NodeRole::peer, 0, false, {{4, net}}, true},
      {"peer on channel 7", NodeRole::peer, 7, false, {{4, net}, {4, ch7}}, true},
      {"observer crawls", NodeRole::observer, 0, false, {{4, net}, {4, ch1}}, false},
      {"both families", NodeRole::peer, 7, true, {{4, net}, {4, ch7}, {6, net}, {6, ch7}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LookupNode l(c.role, c.bothFamilies);
    l.h.on([&](MeshNode& n) { return Hooks::setLocal(n, c.channel, 0), 0; });
    l.tickAt(2);
    std::map<Data, double> expected;
    for (const auto& [family, hash] : c.started) expected[lookupKey(family, hash)] = l.h.clock.uptime();
    EXPECT_EQ(l.looked(), expected);
    l.h.on([&](MeshNode& n) {
      EXPECT_EQ(MainlineDHTTestHooks::announces(*Hooks::dht4(n), net), c.networkAnnounces);
      if (c.channel != 0) {
        EXPECT_EQ(MainlineDHTTestHooks::announces(*Hooks::dht4(n),
                                                  DiscoveryHooks::channelInfoHash("main", c.channel)),
                  true);
      }
      if (c.role == NodeRole::observer) {
        EXPECT_EQ(MainlineDHTTestHooks::announces(*Hooks::dht4(n), ch1), false);
      }
      return 0;
    });
  }

  // An observer crawls one more channel each tick, all 48 in 48 ticks, then waits 180 s.
  LookupNode watcher(NodeRole::observer);
  for (int i = 0; i < 50; ++i) watcher.tickAt(2 + 0.05 * i);
  const auto looked = watcher.looked();
  for (std::uint8_t channel = 1; channel <= 48; ++channel) {
    const auto found = looked.find(lookupKey(4, DiscoveryHooks::channelInfoHash("main", channel)));
    ASSERT_NE(found, looked.end()) << int(channel);
    EXPECT_NEAR(found->second, watcher.start + 2 + 0.05 * (channel - 1), 1e-6);
  }
  EXPECT_EQ(looked.size(), 49u);
}

TEST(MeshLookups, AClientWithNothingToStartFromIsLeftAlone) {
  NodeSetup setup = linkSetup();
  setup.config.useDHT = true;
  NodeHarness h(setup);
  h.start();
  h.clock.advance(5);
  const double now = h.clock.uptime();
  h.on([now](MeshNode& n) {
    EXPECT_NE(Hooks::dht4(n), nullptr);
    DiscoveryHooks::discoveryTick(n, now);
    EXPECT_TRUE(Hooks::lastLookup(n).empty());
    return 0;
  });
}

}  // namespace
}  // namespace rivok::testing
