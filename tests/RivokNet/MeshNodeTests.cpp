#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "MeshNodeHarness.hpp"
#include "RivokNet/Core/NetSimulation.hpp"

namespace rivok::testing {
namespace {

MeshNode::Peer& addPeer(MeshNode& node, std::uint8_t id, double now) {
  const Data key(32, id);
  return Hooks::peers(node).try_emplace(key, key, "seed", now).first->second;
}

NodeCard cardOf(NodeRole role) {
  return NodeCard{role, "test", "tests", 0, {}};
}

TEST(MeshTick, EveryGatedStepRunsOnTheFirstTickAndThenAtItsOwnPace) {
  NodeSetup setup;
  setup.card.role = NodeRole::observer;
  NodeHarness h(setup);
  h.on([](MeshNode& n) {
    n.tick();  // before start: nothing
    return 0;
  });
  h.start();
  const double start = h.clock.uptime();
  h.tickAfter(0);
  auto stamps = h.on([](MeshNode& n) { return Hooks::stamps(n); });
  for (double stamp : {stamps.wanted, stamps.crawl, stamps.relayUpkeep, stamps.reconcile, stamps.prune,
                       stamps.stats, stamps.snapshot}) {
    EXPECT_EQ(stamp, start);
  }
  EXPECT_EQ(stamps.cache, 0);

  // Ticks every 0.05 s for 70 s: each stamp's steps, and the cache refresh
  // only from the first tick more than 30 s after the start.
  std::vector<std::vector<double>> runs(8);
  auto previous = stamps;
  for (int i = 0; i < 1400; ++i) {
    h.tickAfter(0.05);
    const auto now = h.on([](MeshNode& n) { return Hooks::stamps(n); });
    const double before[] = {previous.wanted, previous.crawl, previous.relayUpkeep, previous.reconcile,
                             previous.prune,  previous.stats, previous.snapshot,    previous.cache};
    const double after[] = {now.wanted, now.crawl, now.relayUpkeep, now.reconcile,
                            now.prune,  now.stats, now.snapshot,    now.cache};
    for (std::size_t s = 0; s < 8; ++s) {
      if (after[s] != before[s]) runs[s].push_back(after[s] - start);
    }
    previous = now;
  }
  // Gaps: the first tick "more than" the interval later on a 0.05 s grid
  // (the clock's sums may round a whole interval to just over it), the
  // rates at 1 s exactly.
  const double intervals[] = {1, 1, 2, 3, 30, 1, 0.2};
  for (std::size_t s = 0; s < 7; ++s) {
    SCOPED_TRACE(s);
    ASSERT_GE(runs[s].size(), 2u);
    for (std::size_t i = 1; i < runs[s].size(); ++i) {
      const double gap = runs[s][i] - runs[s][i - 1];
      EXPECT_GE(gap, intervals[s] - 1e-6);
      EXPECT_LE(gap, intervals[s] + (s == 5 ? 1e-6 : 0.05 + 1e-6));
    }
  }
  ASSERT_EQ(runs[7].size(), 1u);
  EXPECT_NEAR(runs[7][0], 30.05, 1e-6);
}

TEST(MeshTick, ANodeWithoutAutoTickNeverTicksByItselfAndAStoppedOneNotAtAll) {
  NodeHarness h;
  h.start();
  h.clock.advance(5);
  h.queue->tick(h.clock.uptime());
  EXPECT_EQ(h.on([](MeshNode& n) { return Hooks::stamps(n).stats; }), 0);
  h.node->stop();
  h.tickAfter(5);
  EXPECT_EQ(h.on([](MeshNode& n) { return Hooks::stamps(n).stats; }), 0);
}

TEST(MeshTick, AnAutoTickingNodeTicksEveryFiftyMilliseconds) {
  NodeSetup setup;
  setup.config.autoTick = true;
  NodeHarness h(setup);
  h.start();
  const double start = h.clock.uptime();
  h.clock.advance(0.05);
  h.queue->tick(h.clock.uptime());
  EXPECT_EQ(h.on([](MeshNode& n) { return Hooks::stamps(n).snapshot; }), start + 0.05);
  for (int i = 0; i < 24; ++i) {
    h.clock.advance(0.05);
    h.queue->tick(h.clock.uptime());
  }
  EXPECT_NEAR(h.on([](MeshNode& n) { return Hooks::stamps(n).stats; }), start + 1.05, 1e-9);
}

TEST(MeshTick, RatesArePerSecondOverTheTimeSinceTheLastPass) {
  NodeHarness h;
  h.start();
  h.tickAfter(0);
  h.on([](MeshNode& n) {
    Hooks::counters(n).bytesIn = 4000;
    Hooks::counters(n).packetsOut = 7;
    Hooks::counters(n).relayed = 99;
    return 0;
  });
  h.tickAfter(2);
  h.on([](MeshNode& n) {
    EXPECT_EQ(Hooks::rates(n).bytesIn, 2000);
    EXPECT_EQ(Hooks::rates(n).packetsOut, 3);  // 3.5 truncated
    EXPECT_EQ(Hooks::counters(n).bytesIn, 0);
    EXPECT_EQ(Hooks::counters(n).relayed, 99);
    return 0;
  });
}

TEST(MeshSnapshot, ShowsPeersWithACardThatAreLinkedOrRecentlyHeard) {
  NodeHarness h;
  h.start();
  const double now = h.clock.uptime();
  const auto shot = h.on([now](MeshNode& n) {
    addPeer(n, 1, now).linked = true;  // no card: never shown
    auto& heard = addPeer(n, 2, now);
    heard.card = cardOf(NodeRole::peer);
    heard.lastHeard = now - 59.9;
    auto& stale = addPeer(n, 3, now);
    stale.card = cardOf(NodeRole::peer);
    stale.lastHeard = now - 60;
    auto& linked = addPeer(n, 4, now);
    linked.card = cardOf(NodeRole::peer);
    linked.linked = true;
    linked.linkedAt = now - 8;
    linked.lastHeard = now - 500;
    linked.presence = Data{1};
    linked.presenceAt = now - 2;
    linked.relay = Data(32, 9);
    linked.reaches = {{Data(32, 20), now - 149}, {Data(32, 21), now - 150}};
    return Hooks::build(n, now);
  });
  ASSERT_EQ(shot.peers.size(), 2u);
  EXPECT_EQ(shot.linked, 1);
  const MeshPeer& heard = shot.peers[0];
  EXPECT_EQ(heard.key, Data(32, 2));
  EXPECT_EQ(heard.presenceAge, std::numeric_limits<double>::infinity());
  EXPECT_EQ(heard.linkedFor, 0);
  EXPECT_NEAR(heard.lastHeardAge, 59.9, 1e-9);
  const MeshPeer& linked = shot.peers[1];
  EXPECT_EQ(linked.linkedFor, 8);
  EXPECT_EQ(linked.presenceAge, 2);
  EXPECT_TRUE(linked.viaRelay);
  EXPECT_EQ(linked.reaches, std::vector<Data>{Data(32, 20)});
  // Health counts every active peer, shown or not.
  EXPECT_EQ(shot.health.relayedLinks, 1);
  EXPECT_EQ(shot.health.directLinks, 1);
}

TEST(MeshSnapshot, ClockOffsetIsHalfTheMiddleSampleOfLinkedNonObservers) {
  const struct {
    std::vector<double> peers;
    std::vector<double> ignored;  // observers' offsets
    double offset;
  } rows[] = {
      {{4, 10, 30}, {}, 5}, {{4, 10}, {}, 5}, {{4, 10, 700}, {}, 5},
      {{4, 10}, {-300}, 5}, {{}, {}, 0},      {{-600}, {}, -300},
  };
  for (const auto& row : rows) {
    NodeHarness h;
    h.start();
    const double now = h.clock.uptime();
    const double offset = h.on([&](MeshNode& n) {
      std::uint8_t id = 1;
      for (const auto& [list, role] :
           {std::pair{row.peers, NodeRole::peer}, std::pair{row.ignored, NodeRole::observer}}) {
        for (double value : list) {
          auto& peer = addPeer(n, id++, now);
          peer.card = cardOf(role);
          peer.linked = true;
          peer.offset = value;
        }
      }
      return Hooks::build(n, now).clockOffset;
    });
    EXPECT_EQ(offset, row.offset);
  }
}

TEST(MeshSnapshot, RelaySeatsFollowTheBudgetOnlyWhenTheNodeOffersThem) {
  const struct {
    NodeRole role;
    std::optional<bool> relays;
    bool expensive;
    std::int64_t allowance;
    std::int64_t seats;
  } rows[] = {
      {NodeRole::peer, std::nullopt, false, 8000, 4}, {NodeRole::peer, std::nullopt, true, 8000, 0},
      {NodeRole::relay, std::nullopt, true, 8000, 4}, {NodeRole::peer, true, true, 8000, 4},
      {NodeRole::relay, false, false, 8000, 0},       {NodeRole::observer, true, false, 8000, 0},
      {NodeRole::peer, std::nullopt, false, 0, 0},    {NodeRole::peer, std::nullopt, false, 7000, 4},
  };
  for (const auto& row : rows) {
    NodeSetup setup;
    setup.card.role = row.role;
    setup.config.relays = row.relays;
    setup.config.relayAllowance = row.allowance;
    NodeHarness h(setup);
    h.scripted->currentReach.expensive = row.expensive;
    h.start();
    EXPECT_EQ(h.on([&](MeshNode& n) { return Hooks::build(n, h.clock.uptime()).relay.seats; }), row.seats)
        << static_cast<int>(row.role) << " " << row.expensive << " " << row.allowance;
  }
}

TEST(MeshHealth, StateFollowsReachLinksAndTimeSinceStart) {
  const struct {
    double after;
    bool heard;
    bool online;
    bool linked;
    NetHealth::State state;
  } rows[] = {
      {11, false, true, false, NetHealth::State::starting},
      {15, false, true, false, NetHealth::State::searching},
      {20, false, true, false, NetHealth::State::searching},
      {25, false, true, false, NetHealth::State::blocked},
      {25, true, true, false, NetHealth::State::searching},
      {25, false, true, true, NetHealth::State::connected},
      {5, false, false, true, NetHealth::State::offline},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.after);
    NodeHarness h;
    h.scripted->currentReach.online = row.online;
    h.start();
    h.clock.advance(row.after);
    const NetHealth health = h.on([&](MeshNode& n) {
      Hooks::everHeard(n) = row.heard;
      if (row.linked) {
        auto& peer = addPeer(n, 1, h.clock.uptime());
        peer.linked = true;
        peer.relays = true;
        peer.endpoint = at("198.51.100.1:1");
      }
      return Hooks::build(n, h.clock.uptime()).health;
    });
    EXPECT_EQ(health.state, row.state);
    EXPECT_EQ(health.anchors, row.linked ? 1 : 0);
  }
  NodeHarness h;
  h.scripted->currentReach = NetworkReach{true, false, true, NAT64Prefix::wellKnown, false};
  h.start();
  h.on([&](MeshNode& n) {
    Hooks::lastRelayAt(n) = h.clock.uptime() - 9.9;
    const NetHealth health = Hooks::build(n, h.clock.uptime()).health;
    EXPECT_TRUE(health.gateway && health.ipv6 && !health.ipv4);
    EXPECT_TRUE(health.relaying);
    return 0;
  });
}

TEST(MeshHealth, NATKindFromWhatPeersSawAndUnaskedGreetings) {
  const Data a = toData("a"), b = toData("b"), c = toData("c");
  const Endpoint one = at("198.51.100.4:5000"), two = at("198.51.100.4:5001");
  using Seen = std::map<Endpoint, std::set<Data>>;
  const struct {
    const char* name;
    Seen seen;
    std::optional<double> unsolicitedAgo;
    NATKind kind;
  } rows[] = {
      {"nothing seen", {}, std::nullopt, NATKind::unknown},
      {"one reporter", {{one, {a}}}, std::nullopt, NATKind::unknown},
      {"two agree", {{one, {a, b}}}, std::nullopt, NATKind::easy},
      {"two disagree", {{one, {a}}, {two, {b}}}, std::nullopt, NATKind::strict},
      {"three agree, one also saw another", {{one, {a, b, c}}, {two, {a}}}, std::nullopt, NATKind::easy},
      {"IPv6 and private do not count",
       {{at("[2001:db8::1]:5"), {a}}, {at("10.0.0.1:5"), {b}}, {one, {c}}},
       std::nullopt,
       NATKind::unknown},
      {"greeted unasked 899 s ago", {{one, {a}}, {two, {b}}}, 899, NATKind::open},
      {"greeted unasked 900 s ago", {{one, {a}}, {two, {b}}}, 900, NATKind::strict},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    NodeHarness h;
    h.start();
    EXPECT_EQ(h.on([&](MeshNode& n) {
      Hooks::selfSeen(n) = row.seen;
      if (row.unsolicitedAgo) Hooks::unsolicitedAt(n) = h.clock.uptime() - *row.unsolicitedAgo;
      return Hooks::natKind(n);
    }),
              row.kind);
  }
}

TEST(MeshLifecycle, StartSizesTheStoreByRoleAndARestartKeepsPeersButNotItems) {
  for (const auto& [role, entries, bytes] :
       {std::tuple{NodeRole::peer, 5000, 4'000'000}, std::tuple{NodeRole::observer, 50000, 40'000'000},
        std::tuple{NodeRole::relay, 50000, 40'000'000}}) {
    NodeSetup setup;
    setup.card.role = role;
    NodeHarness h(setup);
    h.start();
    const auto sizes = h.on([](MeshNode& n) {
      return std::pair{Hooks::store(n).maxEntries, Hooks::store(n).maxBytes};
    });
    EXPECT_EQ(sizes.first, entries);
    EXPECT_EQ(sizes.second, bytes);
  }
  NodeHarness h;
  h.start();
  h.on([&](MeshNode& n) {
    addPeer(n, 1, h.clock.uptime()).linked = true;
    Hooks::store(n).insert(Data(8, 1), Data{1, 2, 3}, 0, true, true, 1704067200000ULL, h.clock.wallTime(),
                           Data(32, 1));
    EXPECT_EQ(Hooks::store(n).count(), 1);
    return 0;
  });
  h.node->stop();
  h.node->stop();  // stopping a stopped node does nothing
  h.start();
  h.on([](MeshNode& n) {
    EXPECT_EQ(Hooks::peers(n).size(), 1u);
    EXPECT_EQ(Hooks::store(n).count(), 0);
    return 0;
  });
  EXPECT_EQ(h.scripted->starts, 2);
  EXPECT_EQ(h.scripted->closes, 1);
}

TEST(MeshLifecycle, StopSaysByeOnceToEachLinkedPeerAndPublishesStopped) {
  auto net = MemorySwitch::create(0.01, 0, 0, 3);
  auto transport = net->makeTransport(MemorySwitch::NAT::open, false, false);
  NodeHarness h(NodeSetup(), transport);
  transport->now = [&] { return h.clock.uptime(); };
  h.start();
  h.tickAfter(0.25);
  EXPECT_TRUE(h.node->snapshot().running);
  EXPECT_EQ(h.node->snapshot().network, "test");

  struct Other {
    std::shared_ptr<MemoryTransport> host;
    Identity identity;
    LinkPair keys;
    std::vector<Data> got;
  };
  std::vector<std::unique_ptr<Other>> others;
  for (std::uint8_t i = 0; i < 3; ++i) {
    auto host = net->makeTransport(MemorySwitch::NAT::open, false, false);
    host->now = [&] { return h.clock.uptime(); };
    const Identity id = identityFrom(static_cast<std::uint8_t>(10 + i));
    others.push_back(std::make_unique<Other>(Other{host, id, linkPair(identityFrom(1), id), {}}));
    Other* raw = others.back().get();
    host->setHandler([raw](Data bytes, Endpoint) { raw->got.push_back(std::move(bytes)); });
  }
  h.on([&](MeshNode& n) {
    for (auto& other : others) {
      Hooks::link(n, other->identity.publicKey(), other->keys.mine, 77, other->host->endpoint());
    }
    // The third knows a key but is not linked.
    Hooks::peers(n).at(others[2]->identity.publicKey()).linked = false;
    return 0;
  });
  h.node->stop();
  net->deliver(h.clock.uptime() + 1);
  for (std::size_t i = 0; i < 2; ++i) {
    ASSERT_EQ(others[i]->got.size(), 1u);
    const auto frame = Wire::frame(others[i]->got[0]);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->kind, Wire::LinkKind::bye);
    EXPECT_TRUE(frame->payload.empty());
    EXPECT_TRUE(frame->isGenuine(others[i]->keys.theirs));
  }
  EXPECT_TRUE(others[2]->got.empty());
  const MeshSnapshot after = h.node->snapshot();
  EXPECT_FALSE(after.running);
  EXPECT_EQ(after.health.state, NetHealth::State::stopped);
  EXPECT_EQ(after.network, "test");  // the rest keeps its last values
  h.on([](MeshNode& n) {
    EXPECT_EQ(Hooks::peers(n).size(), 3u);
    return 0;
  });
}

TEST(MeshLifecycle, TheDHTClientsMatchTheFamiliesASimulatedHostReaches) {
  const struct {
    const char* name;
    std::optional<MemorySwitch::NAT> v4;
    bool v6, nat64;
    bool dht4, dht6;
  } rows[] = {
      {"IPv4 only", MemorySwitch::NAT::fullCone, false, false, true, false},
      {"IPv6 only", std::nullopt, true, false, false, true},
      {"NAT64", std::nullopt, true, true, true, true},
      {"both", MemorySwitch::NAT::open, true, false, true, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto net = MemorySwitch::create(0.01, 0, 0, 3);
    NodeHarness h(NodeSetup(), net->makeTransport(row.v4, row.v6, row.nat64));
    h.start();
    h.on([&](MeshNode& n) {
      EXPECT_EQ(Hooks::dht4(n) != nullptr, row.dht4);
      EXPECT_EQ(Hooks::dht6(n) != nullptr, row.dht6);
      return 0;
    });
    EXPECT_EQ(h.node->snapshot().dhtEnabled, false);  // published at the first tick
    h.tickAfter(0.25);
    EXPECT_TRUE(h.node->snapshot().dhtEnabled);
  }
}

TEST(MeshLifecycle, SnapshotsReadFromAnotherThreadWhileAThreadedNodeTicks) {
  MeshConfig config("threads");
  config.useLAN = false;
  config.useDHT = false;
  MeshNode::Options options;
  options.transport = std::make_shared<ScriptedTransport>();
  auto node = MeshNode::create(
      identityFrom(3), cardOf(NodeRole::peer), config, [] { return systemClock().uptime(); },
      [] { return systemClock().wallTime(); }, options);
  node->start();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  bool running = false;
  while (!running && std::chrono::steady_clock::now() < end) {
    const MeshSnapshot shot = node->snapshot();
    running = shot.running;
    if (running) {
      EXPECT_EQ(shot.network, "threads");
    }
  }
  EXPECT_TRUE(running);
  // Keep reading while it ticks: every copy is one whole published snapshot.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  while (std::chrono::steady_clock::now() < until) {
    const MeshSnapshot shot = node->snapshot();
    EXPECT_TRUE(shot.running);
    EXPECT_EQ(shot.network, "threads");
  }
  node->stop();
  EXPECT_FALSE(node->snapshot().running);
}

}  // namespace
}  // namespace rivok::testing
