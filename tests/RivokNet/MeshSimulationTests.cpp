#include <gtest/gtest.h>

#include <map>

#include "MeshNodeHarness.hpp"
#include "RivokNet/Core/NetSimulation.hpp"
#include "Support/DHTSimulation.hpp"

// Whole-node runs on the simulated network, seeded and in virtual time.

namespace rivok::testing {
namespace {

using IntakeRoute = MeshNodeTestHooks::Route;

Data randomBytes(SplitMix64& rng, std::size_t size) {
  Data out(size);
  for (auto& byte : out) byte = static_cast<std::uint8_t>(rng.next());
  return out;
}

Endpoint randomPublicV4(SplitMix64& rng, std::uint16_t port = 0) {
  // 45.0.0.0/8 and up: global, and never one of the switch's hosts below 46.
  const std::uint32_t address = 0x2E000000u + static_cast<std::uint32_t>(rng.next() % 0x01000000u);
  return Endpoint::fromV4(address, port ? port : static_cast<std::uint16_t>(1 + rng.next() % 65000));
}

TEST(MeshSimulation, ForgedDatagramsOfEveryPrefixAreOnlyCountedAndRouted) {
  auto net = MemorySwitch::create(0.01, 0.005, 0, 11);
  auto transport = net->makeTransport(MemorySwitch::NAT::open, false, false);
  NodeHarness h(NodeSetup(), transport);
  transport->now = [&] { return h.clock.uptime(); };
  h.start();
  std::map<IntakeRoute, std::int64_t> routed;
  h.on([&](MeshNode& n) {
    Hooks::watchIntake(n, [&](IntakeRoute route) { ++routed[route]; });
    return 0;
  });

  SplitMix64 rng(2024);
  const Identity self = identityFrom(1);
  const LinkSecret someKey{randomBytes(rng, 32), false};
  std::map<IntakeRoute, std::int64_t> expected;
  std::int64_t sent = 0, bytes = 0;
  for (int i = 0; i < 3000; ++i) {
    Data datagram;
    const auto pick = rng.next() % 8;
    switch (pick) {
      case 0: {  // noise: neither of our formats nor the DHT's
        datagram = randomBytes(rng, rng.next() % 300);
        if (!datagram.empty() && (datagram[0] == Wire::magic || datagram[0] == 'd')) datagram[0] = 0x00;
        break;
      }
      case 1:
        datagram = toData("d" + toString(randomBytes(rng, rng.next() % 200)));
        ++expected[IntakeRoute::dht];
        break;
      case 2:
        datagram = Wire::cookie(randomBytes(rng, 16), rng.next());
        ++expected[IntakeRoute::cookie];
        break;
      case 3: {
        const auto kind = static_cast<Wire::LinkKind>(1 + rng.next() % 25);
        datagram =
            Wire::seal(kind, randomBytes(rng, rng.next() % 400), static_cast<std::uint32_t>(rng.next()),
                       static_cast<std::uint32_t>(rng.next()), someKey);
        ++expected[IntakeRoute::linkFrame];
        break;
      }
      case 4: {
        Handshake handshake;
        handshake.exchange = randomBytes(rng, 32);
        const bool own = rng.next() % 4 == 0;
        const auto kind = rng.next() % 2 ? Wire::SignedKind::hello : Wire::SignedKind::welcome;
        datagram = *Wire::seal(kind, handshake.encoded(),
                               own ? self : identityFrom(static_cast<std::uint8_t>(2 + rng.next() % 200)), 1);
        if (!own) ++expected[IntakeRoute::greeting];
        break;
      }
      case 5:
        datagram = *MeshNode::sign(GossipItem{1, {}, 0, {}, randomBytes(rng, 20)}, identityFrom(3), 1);
        break;
      case 6:  // our magic, an unknown letter
        datagram = Data{Wire::magic, static_cast<std::uint8_t>('a' + rng.next() % 8)};
        datagram.resize(2 + rng.next() % 64);
        break;
      default:  // our magic and a known letter, cut short
        datagram = Data{Wire::magic, Wire::linkLetter};
        if (rng.next() % 2) datagram.push_back(static_cast<std::uint8_t>(rng.next()));
        break;
    }
    const Endpoint spoofed = rng.next() % 3 ? randomPublicV4(rng) : Endpoint::fromV4(0x0A000000u + i, 4000);
    net->forge(datagram, spoofed, transport->endpoint(), h.clock.uptime());
    ++sent;
    bytes += static_cast<std::int64_t>(datagram.size());
    if (i % 100 == 99) h.tickAfter(0.05);
    net->deliver(h.clock.uptime() + 0.1);
  }
  h.clock.advance(1);
  net->deliver(h.clock.uptime());
  h.queue->tick(h.clock.uptime());

  EXPECT_EQ(routed, expected);
  h.on([&](MeshNode& n) {
    EXPECT_TRUE(Hooks::everHeard(n));
    EXPECT_TRUE(Hooks::peers(n).empty());
    EXPECT_TRUE(Hooks::probes(n).empty());
    EXPECT_TRUE(Hooks::selfSeen(n).empty());
    EXPECT_TRUE(Hooks::sentTo(n).empty());
    return 0;
  });
  EXPECT_EQ(net->stats().delivered, sent);
  EXPECT_EQ(transport->receivedBytes(), bytes);
  EXPECT_EQ(transport->sentBytes(), 0);  // not one answer
}

TEST(MeshSimulation, FloodsOfAddressesAndSelfReportsStayWithinTheirBounds) {
  NodeHarness h;
  h.start();
  SplitMix64 rng(77);
  std::size_t mostProbes = 0, mostSeen = 0;
  for (int round = 0; round < 200; ++round) {
    std::vector<Endpoint> peers, seeds;
    for (int i = 0; i < 40; ++i) peers.push_back(randomPublicV4(rng));
    for (int i = 0; i < 10; ++i) seeds.push_back(randomPublicV4(rng));
    h.node->connect(seeds);
    h.on([&](MeshNode& n) {
      MainlineDHT& dht = *Hooks::dht4(n);
      dht.onPeers(Data(20, static_cast<std::uint8_t>(round)), peers);
      for (int i = 0; i < 30; ++i) {
        // Public, private and IPv6 reports from a crowd of reporters.
        const auto kind = rng.next() % 4;
        const Endpoint seen =
            kind == 0   ? Endpoint::fromV4(0xC0A80000u + static_cast<std::uint32_t>(rng.next() % 999), 1)
            : kind == 1 ? Endpoint(0x20010DB800000000ULL, rng.next(), 5000)
                        : randomPublicV4(rng);
        dht.onSeen(seen, randomPublicV4(rng, 6881));
      }
      mostProbes = std::max(mostProbes, Hooks::probes(n).size());
      mostSeen = std::max(mostSeen, Hooks::selfSeen(n).size());
      for (const auto& [endpoint, by] : Hooks::selfSeen(n)) EXPECT_FALSE(endpoint.isPrivate());
      return 0;
    });
    h.tickAfter(0.05);
  }
  EXPECT_EQ(mostProbes, 2000u);
  EXPECT_EQ(mostSeen, 64u);
}

TEST(MeshSimulation, TheNodesDHTClientBootstrapsFromASimulatedDHTWithinTwoSeconds) {
  DHTSimulation sim(60, 5);
  auto transport = sim.net().makeTransport(MemorySwitch::NAT::open, false, false);
  NodeSetup setup;
  setup.config.routerHosts = {"router.sim"};
  setup.names = {{"router.sim", sim.routers(2)}};
  NodeHarness h(setup, transport);
  transport->now = [&] { return h.clock.uptime(); };
  sim.now = h.clock.uptime();
  h.start();
  h.runBackground();  // the router names resolve
  ASSERT_EQ(h.on([](MeshNode& n) { return Hooks::routers(n).size(); }), 2u);
  const double start = h.clock.uptime();
  while (!h.node->snapshot().dht.bootstrapped && h.clock.uptime() - start < 2) {
    h.tickAfter(0.05);
    sim.now = h.clock.uptime();
    sim.net().deliver(sim.now);
  }
  const MeshSnapshot shot = h.node->snapshot();
  EXPECT_TRUE(shot.dht.bootstrapped);
  EXPECT_TRUE(shot.dhtEnabled);
  EXPECT_TRUE(shot.health.dht);
  EXPECT_LT(h.clock.uptime() - start, 2);
  // A few seconds more and the table holds a good share of the responders.
  for (int i = 0; i < 100; ++i) {
    h.tickAfter(0.05);
    sim.now = h.clock.uptime();
    sim.net().deliver(sim.now);
  }
  EXPECT_GE(h.node->snapshot().dht.nodes, 8);
}

}  // namespace
}  // namespace rivok::testing
