#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <set>
#include <thread>

#include "MeshLinkFixtures.hpp"
#include "RivokNet/Core/NetSimulation.hpp"

// Whole nodes linking over the simulated network on one virtual clock, and
// two nodes on real loopback sockets.

namespace rivok::testing {
namespace {

/// Nodes on one `MemorySwitch`, each on its own manual queue, all on one
/// virtual clock.
class LinkSim {
 public:
  struct Host {
    std::shared_ptr<SerialExecutor> queue;
    std::shared_ptr<MemoryTransport> transport;
    std::shared_ptr<MeshNode> node;
  };

  explicit LinkSim(std::uint64_t seed) : net(MemorySwitch::create(0.02, 0.01, 0, seed)) {}
  ~LinkSim() {
    for (auto& host : hosts) stop(host);
  }

  Host& add(std::uint8_t identitySeed, MemorySwitch::NAT nat = MemorySwitch::NAT::open,
            NodeRole role = NodeRole::peer, std::int64_t maxLinks = 40) {
    NodeSetup setup = linkSetup(identitySeed, role);
    setup.config.maxLinks = maxLinks;
    Host host;
    host.queue = std::make_shared<SerialExecutor>("rivoknet.node", SerialExecutor::Mode::manual, clock);
    host.transport = net->makeTransport(nat, false, false);
    host.transport->now = [this] { return clock.uptime(); };
    MeshNode::Options options;
    options.transport = host.transport;
    options.queue = host.queue;
    options.background = [](Task) {};
    Hooks::setRandom(options,
                     [rng = SplitMix64(identitySeed * 7919ULL + 1)]() mutable { return rng.next(); });
    host.node = MeshNode::create(
        identityFrom(identitySeed), setup.card, setup.config, [this] { return clock.uptime(); },
        [this] { return clock.wallTime(); }, options);
    host.node->start();
    host.queue->tick(clock.uptime());
    hosts.push_back(std::move(host));
    return hosts.back();
  }
  static void stop(Host& host) {
    if (!host.node) return;
    host.node->stop();
    host.node.reset();
    host.queue->stop();
  }

  /// Runs every node's tick and the network for `seconds`.
  void run(double seconds) {
    const double end = clock.uptime() + seconds;
    while (clock.uptime() < end - 1e-9) {
      clock.advance(0.05);
      net->deliver(clock.uptime());
      for (auto& host : hosts) {
        if (!host.node) continue;
        host.queue->tick(clock.uptime());
        host.queue->sync([&] { host.node->tick(); });
      }
    }
  }
  template <class Body>
  auto on(Host& host, Body&& body) {
    return host.queue->sync([&] { return body(*host.node); });
  }
  std::optional<MeshNode::Peer> peer(Host& at, const Host& other) {
    const Data key = other.node->identity().publicKey();
    return on(at, [&](MeshNode& n) -> std::optional<MeshNode::Peer> {
      const auto found = Hooks::peers(n).find(key);
      if (found == Hooks::peers(n).end()) return std::nullopt;
      return found->second;
    });
  }
  bool linked(Host& a, Host& b) {
    const auto ab = peer(a, b);
    const auto ba = peer(b, a);
    return ab && ba && ab->linked && ba->linked && ab->secret && ba->secret &&
           ab->secret->key == ba->secret->key;
  }
  void connect(Host& from, const Host& to) {
    from.node->connect({to.transport->endpoint()});
    from.queue->tick(clock.uptime());
  }

  VirtualClock clock;
  std::shared_ptr<MemorySwitch> net;
  std::deque<Host> hosts;
};

TEST(MeshLinkSimulation, TwoNodesLinkGreetingOneWayOrBothAtOnce) {
  for (const bool both : {false, true}) {
    SCOPED_TRACE(both);
    LinkSim sim(5);
    auto& a = sim.add(1);
    auto& b = sim.add(2);
    sim.connect(b, a);
    if (both) sim.connect(a, b);
    sim.run(1);
    ASSERT_TRUE(sim.linked(a, b));
    EXPECT_EQ(sim.peer(a, b)->endpoint, b.transport->endpoint());
    if (!both) {
      EXPECT_EQ(sim.peer(b, a)->source, "seed");
    }
    // The link holds through a minute of keep-alives.
    sim.run(60);
    EXPECT_TRUE(sim.linked(a, b));
    EXPECT_LT(*sim.peer(a, b)->rtt, 0.2);
    EXPECT_EQ(a.node->snapshot().defence.greetingsRefused, 0);
  }
}

TEST(MeshLinkSimulation, ARestartedNodeLinksAgainAndItsPeerPromotesTheNewKey) {
  LinkSim sim(6);
  auto& a = sim.add(1);
  auto& b = sim.add(2);
  sim.connect(b, a);
  sim.run(1);
  ASSERT_TRUE(sim.linked(a, b));
  const auto before = *sim.peer(a, b)->secret;
  // B goes away without a word and comes back at a new address.
  LinkSim::stop(b);
  auto& again = sim.add(2);
  sim.connect(again, a);
  sim.run(2);
  ASSERT_TRUE(sim.linked(a, again));
  const auto after = *sim.peer(a, again);
  EXPECT_NE(after.secret, before);
  EXPECT_FALSE(after.pending);
  EXPECT_EQ(after.endpoint, again.transport->endpoint());
}

TEST(MeshLinkSimulation, AVanishedPeerIsDroppedAfterThirtySecondsAndForgottenAfterTenMinutes) {
  LinkSim sim(7);
  auto& a = sim.add(1);
  auto& b = sim.add(2);
  sim.connect(b, a);
  sim.run(1);
  ASSERT_TRUE(sim.linked(a, b));
  std::vector<MeshEvent> events;
  a.node->onEvent = [&](const MeshEvent& e) { events.push_back(e); };
  const Data bKey = b.node->identity().publicKey();
  // B's host vanishes: no bye.
  b.transport->close();
  b.node.reset();
  b.queue->stop();
  const auto linkedNow = [&] {
    return sim.on(a, [&](MeshNode& n) { return Hooks::peers(n).at(bKey).linked; });
  };
  sim.run(29);
  EXPECT_TRUE(linkedNow());
  sim.run(2.5);
  EXPECT_FALSE(linkedNow());
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], MeshEvent{MeshEvent::Left{bKey}});
  const double lastHeard = sim.on(a, [&](MeshNode& n) { return Hooks::peers(n).at(bKey).lastHeard; });
  sim.run(lastHeard + 599 - sim.clock.uptime());
  EXPECT_TRUE(sim.on(a, [&](MeshNode& n) { return Hooks::peers(n).contains(bKey); }));
  sim.run(2);
  EXPECT_FALSE(sim.on(a, [&](MeshNode& n) { return Hooks::peers(n).contains(bKey); }));
  EXPECT_TRUE(sim.on(a, [&](MeshNode& n) { return Hooks::linkIndex(n).empty(); }));
}

TEST(MeshLinkSimulation, ForgedAndReplayedTrafficReachesNoHandler) {
  LinkSim sim(8);
  auto& a = sim.add(1);
  auto& b = sim.add(2);
  sim.connect(b, a);
  sim.run(1);
  ASSERT_TRUE(sim.linked(a, b));
  const auto linkAtA = *sim.peer(a, b);
  const Endpoint bAt = b.transport->endpoint();
  const Endpoint aAt = a.transport->endpoint();
  const double now = sim.clock.uptime();
  // Frames B sent to A, replayed by a third party from B's address.
  std::vector<Data> captured;
  for (const auto& flight : sim.net->inFlight()) {
    if (flight.to == aAt && Wire::isLink(flight.data)) captured.push_back(flight.data);
  }
  sim.run(0.2);
  const auto heard = sim.peer(a, b)->window;
  for (const Data& frame : captured) sim.net->forge(frame, bAt, aAt, sim.clock.uptime());
  // A frame with a bad code, a welcome answering no hello, and a hello whose
  // signature is forged from B's key.
  Data bad = Wire::seal(Wire::LinkKind::bye, Data(), linkAtA.theirLink, 1u << 30, *linkAtA.secret);
  bad.back() ^= 1;
  sim.net->forge(bad, bAt, aAt, now);
  Handshake welcome;
  welcome.card = NodeCard{NodeRole::peer, "test", "tests", 0, {}};
  welcome.exchange = LinkExchange().publicKey();
  welcome.echo = 12345;
  sim.net->forge(*Wire::seal(Wire::SignedKind::welcome, welcome.encoded(), identityFrom(50), 1), bAt, aAt,
                 now);
  Data forged = *Wire::seal(Wire::SignedKind::hello, welcome.encoded(), identityFrom(2), 1);
  forged[forged.size() - 1] ^= 0x55;
  sim.net->forge(forged, Endpoint::fromV4(0x2E0000AA, 5), aAt, now);
  sim.run(0.2);
  const auto after = *sim.peer(a, b);
  EXPECT_TRUE(after.linked);
  EXPECT_EQ(after.secret, linkAtA.secret);
  EXPECT_FALSE(after.pending);
  EXPECT_EQ(sim.on(a, [](MeshNode& n) { return Hooks::peers(n).size(); }), 1u);
  EXPECT_EQ(after.window.highest, heard.highest);
}

TEST(MeshLinkSimulation, APeerNodeTrimsWhatItHoldsAboveMaxLinksPlusSix) {
  LinkSim sim(9);
  auto& hub = sim.add(1, MemorySwitch::NAT::open, NodeRole::peer, 4);
  std::vector<LinkSim::Host*> spokes;
  for (std::uint8_t i = 0; i < 24; ++i) spokes.push_back(&sim.add(static_cast<std::uint8_t>(10 + i)));
  for (auto* spoke : spokes) sim.connect(*spoke, hub);
  // Hellos that arrive together all get answers; the plan then trims above
  // 4 + 6 links, keeping at least 8 of its candidates.
  std::size_t most = 0;
  for (int i = 0; i < 200; ++i) {
    sim.run(0.05);
    most = std::max(most, sim.on(hub, [](MeshNode& n) { return Hooks::activeCount(n); }));
  }
  EXPECT_GT(most, 10u);
  sim.on(hub, [&](MeshNode& n) {
    Hooks::manageLinks(n, sim.clock.uptime());
    EXPECT_LE(Hooks::activeCount(n), 10u);
    EXPECT_GE(Hooks::activeCount(n), 8u);
    return 0;
  });
}

TEST(MeshLinkSimulation, AHundredNodesBehindEveryKindOfNATLinkToARelaySeedWithinThreeSeconds) {
  LinkSim sim(10);
  std::vector<LinkSim::Host*> seeds;
  for (std::uint8_t i = 0; i < 3; ++i)
    seeds.push_back(&sim.add(static_cast<std::uint8_t>(1 + i), MemorySwitch::NAT::open, NodeRole::relay));
  const MemorySwitch::NAT kinds[] = {MemorySwitch::NAT::open, MemorySwitch::NAT::fullCone,
                                     MemorySwitch::NAT::restricted, MemorySwitch::NAT::symmetric};
  std::vector<LinkSim::Host*> riders;
  for (int i = 0; i < 100; ++i) {
    riders.push_back(&sim.add(static_cast<std::uint8_t>(10 + i), kinds[i % 4]));
  }
  for (auto* rider : riders) {
    for (auto* seed : seeds) rider->node->connect({seed->transport->endpoint()});
  }
  // Riders learn of each other from the seeds and link among themselves too,
  // so their link plans may later trim a seed: each must have held a seed link.
  std::set<const LinkSim::Host*> reached;
  for (int step = 0; step < 60; ++step) {
    sim.run(0.05);
    for (auto* rider : riders) {
      for (auto* seed : seeds) {
        if (sim.linked(*rider, *seed)) reached.insert(rider);
      }
    }
  }
  EXPECT_EQ(reached.size(), riders.size());
  for (auto* seed : seeds) {
    const DefenceStats stats = seed->node->snapshot().defence;
    EXPECT_EQ(stats.peersBanned, 0);
  }
}

TEST(MeshLinkSimulation, AFloodOfThrowawayKeysFromSpoofedEndpointsStaysWithinTheBudgets) {
  LinkSim sim(11);
  auto& target = sim.add(1);
  const Endpoint at = target.transport->endpoint();
  SplitMix64 rng(77);
  const double start = sim.clock.uptime();
  // 1000 large hellos a second for 3 s, each from a fresh key at a random
  // public address.
  for (int second = 0; second < 3; ++second) {
    for (int i = 0; i < 1000; ++i) {
      Data raw;
      while (raw.size() < 32) appendBE<std::uint64_t>(raw, rng.next());
      const Identity throwaway(*crypto::Ed25519PrivateKey::fromRaw(raw), 0);
      Handshake hs;
      hs.card = NodeCard{NodeRole::peer, "test", "tests", 0, {}};
      hs.exchange = LinkExchange().publicKey();
      Data payload = hs.encoded();
      payload.resize(bigHello, 0);
      const auto from = Endpoint::fromV4(0x30000000u + static_cast<std::uint32_t>(rng.next() % 0x0F000000u),
                                         static_cast<std::uint16_t>(1 + rng.next() % 60000));
      sim.net->forge(*Wire::seal(Wire::SignedKind::hello, payload, throwaway, rng.next() >> 20), from, at,
                     sim.clock.uptime() + i * 0.001);
    }
    sim.run(1);
  }
  const double elapsed = sim.clock.uptime() - start;
  sim.on(target, [&](MeshNode& n) {
    const auto& d = Hooks::defences(n);
    EXPECT_LE(d.stats.greetingsAnswered, 40 + 20 * elapsed);
    EXPECT_LE(d.stats.cookiesSent, 200 + 200 * elapsed);
    EXPECT_GT(d.stats.cookiesSent, 0);
    EXPECT_LE(d.provisional.size(), 512u);
    EXPECT_LE(Hooks::peers(n).size(), 512u);
    EXPECT_LE(Hooks::linkIndex(n).size(), 512u);
    EXPECT_LE(d.greetFromEndpoint.count(), 4096u);
    EXPECT_LE(d.greetFromHost.count(), 4096u);
    EXPECT_LE(d.greetFromKey.count(), 4096u);
    // Greeting them back is held to the outgoing budget.
    std::size_t logged = 0;
    for (const auto& [time, sent] : Hooks::hellos(n).byTime) logged += sent.size();
    EXPECT_LE(static_cast<double>(logged), 120 + 60 * elapsed);
    return 0;
  });
}

/// Two nodes on real UDP sockets on loopback, each with its own threaded
/// queue; only the clocks are the real ones.
TEST(MeshLinkLoopback, TwoNodesOnRealSocketsLinkAndExchangePings) {
  const auto makeNode = [](std::uint8_t seed) {
    NodeSetup setup = linkSetup(seed);
    setup.config.port = 0;
    setup.config.autoTick = true;
    const auto start = std::chrono::steady_clock::now();
    return MeshNode::create(
        identityFrom(seed), setup.card, setup.config,
        [start] {
          return 1000 + std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        },
        [] {
          return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        });
  };
  std::shared_ptr<MeshNode> a, b;
  try {
    a = makeNode(1);
    b = makeNode(2);
  } catch (const NetError& error) {
    GTEST_SKIP() << "no UDP socket here: " << error.what();
  }
  ASSERT_NE(a->port(), b->port());
  std::atomic<int> joinedA{0}, joinedB{0};
  a->onEvent = [&](const MeshEvent& e) { joinedA += std::holds_alternative<MeshEvent::Joined>(e.value); };
  b->onEvent = [&](const MeshEvent& e) { joinedB += std::holds_alternative<MeshEvent::Joined>(e.value); };
  a->start();
  b->start();
  b->connect({Endpoint::local(a->port())});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while ((joinedA == 0 || joinedB == 0) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(joinedA, 1);
  EXPECT_EQ(joinedB, 1);
  // The welcome's ping comes back as a pong: both ends have a round trip.
  const Data aKey = a->identity().publicKey();
  const Data bKey = b->identity().publicKey();
  std::optional<double> rttAtA, rttAtB;
  while ((!rttAtA || !rttAtB) && std::chrono::steady_clock::now() < deadline) {
    rttAtA = a->queue().sync([&] { return Hooks::peers(*a).at(bKey).rtt; });
    rttAtB = b->queue().sync([&] { return Hooks::peers(*b).at(aKey).rtt; });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(rttAtA);
  EXPECT_TRUE(rttAtB);
  a->stop();
  b->stop();
}

}  // namespace
}  // namespace rivok::testing
