#include <gtest/gtest.h>

#include <regex>

#include "MeshNodeHarness.hpp"

namespace rivok::testing {
namespace {

using Probes = std::map<Endpoint, MeshNode::Probe>;

TEST(MeshBootstrap, HostTextsGiveTheirPortOr6881AndEmptyTextsNothing) {
  const HostLookup lookup = tableLookup({{"seed.example", {at("198.51.100.10:1")}},
                                         {"v6.example", {at("[2001:db8::10]:1"), at("198.51.100.11:1")}}});
  const struct {
    const char* text;
    std::vector<Endpoint> seeds;
  } rows[] = {
      {"seed.example:7000", {at("198.51.100.10:7000")}},
      {"seed.example", {at("198.51.100.10:6881")}},
      {"seed.example:x", {at("198.51.100.10:6881")}},
      {"seed.example:70000", {at("198.51.100.10:6881")}},
      {"seed.example:7000:9", {at("198.51.100.10:7000")}},
      {"::seed.example::7000", {at("198.51.100.10:7000")}},
      {"v6.example:9", {at("198.51.100.11:9"), at("[2001:db8::10]:9")}},
      {"", {}},
      {":", {}},
      {"nobody.example", {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(Hooks::resolve(lookup, {row.text}, {}, false).seeds, row.seeds);
  }
  // Seeds keep duplicates.
  EXPECT_EQ(Hooks::resolve(lookup, {"seed.example", "seed.example:6881"}, {}, false).seeds.size(), 2u);
}

TEST(MeshBootstrap, RoutersComeAfterTheDefaultsOnceEachAndOnlyWithTheDHT) {
  const HostLookup lookup = tableLookup({{"router.bittorrent.com", {at("198.51.100.1:1")}},
                                         {"r1.example", {at("198.51.100.20:1")}},
                                         {"r2.example", {at("198.51.100.20:1"), at("198.51.100.21:1")}}});
  const auto resolved = Hooks::resolve(lookup, {}, {"r1.example", "r2.example:6881", "r1.example:7"}, true);
  EXPECT_EQ(resolved.routers, (std::vector<Endpoint>{at("198.51.100.1:6881"), at("198.51.100.20:6881"),
                                                     at("198.51.100.21:6881"), at("198.51.100.20:7")}));
  EXPECT_TRUE(Hooks::resolve(lookup, {}, {"r1.example"}, false).routers.empty());
}

TEST(MeshBootstrap, OnlyUsableReachableForeignEndpointsBecomeProbes) {
  const Endpoint linked = at("198.51.100.50:4000");
  const struct {
    const char* name;
    NetworkReach reach;
    Endpoint endpoint;
    bool probed;
  } rows[] = {
      {"a public endpoint", {}, at("192.0.2.7:9000"), true},
      {"port 0", {}, at("192.0.2.7:0"), false},
      {"0.0.0.0", {}, at("0.0.0.0:9000"), false},
      {"broadcast", {}, at("255.255.255.255:9000"), false},
      {"IPv4 multicast", {}, at("224.0.0.5:9000"), false},
      {"IPv6 multicast", {true, true, true, std::nullopt, false}, at("[ff02::1]:9000"), false},
      {"our own loopback port", {}, at("127.0.0.1:7000"), false},
      {"another loopback port", {}, at("127.0.0.1:7001"), true},
      {"our local endpoint", {}, at("192.168.1.2:7000"), false},
      {"a linked peer's endpoint", {}, linked, false},
      {"offline: loopback", {false, true, false, std::nullopt, false}, at("127.0.0.1:9000"), true},
      {"offline: public", {false, true, false, std::nullopt, false}, at("192.0.2.7:9000"), false},
      {"IPv6 only: IPv4", {true, false, true, std::nullopt, false}, at("192.0.2.7:9000"), false},
      {"IPv6 only with NAT64: IPv4",
       {true, false, true, NAT64Prefix::wellKnown, false},
       at("192.0.2.7:9000"),
       true},
      {"IPv4 only: IPv6", {}, at("[2001:db8::7]:9000"), false},
      {"IPv4 only: ::1", {}, at("[::1]:9000"), true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    NodeHarness h;
    h.scripted->currentReach = row.reach;
    h.scripted->local = {at("192.168.1.2:7000")};
    h.start();
    const bool probed = h.on([&](MeshNode& n) {
      Hooks::link(n, Data(32, 1), LinkSecret{Data(32, 0), false}, 1, linked);
      Hooks::connectBody(n, {row.endpoint}, "lan");
      const auto found = Hooks::probes(n).find(row.endpoint);
      if (found != Hooks::probes(n).end()) {
        EXPECT_EQ(found->second.source, "lan");
      }
      return found != Hooks::probes(n).end();
    });
    EXPECT_EQ(probed, row.probed);
  }
}

TEST(MeshBootstrap, AnExhaustedProbeStartsOverAndTheTableStopsAt2000) {
  NodeHarness h;
  h.start();
  h.on([](MeshNode& n) {
    Probes& probes = Hooks::probes(n);
    probes[at("192.0.2.1:1")] = {7, 55, "dht"};
    probes[at("192.0.2.2:1")] = {3, 55, "dht"};
    Hooks::connectBody(n, {at("192.0.2.1:1"), at("192.0.2.2:1")}, "seed");
    EXPECT_EQ(probes.at(at("192.0.2.1:1")), (MeshNode::Probe{0, 55, "dht"}));
    EXPECT_EQ(probes.at(at("192.0.2.2:1")), (MeshNode::Probe{3, 55, "dht"}));
    std::vector<Endpoint> flood;
    for (std::uint32_t i = 0; i < 2500; ++i) flood.push_back(Endpoint::fromV4(0xC6336400 + i, 4000));
    Hooks::connectBody(n, flood, "dht");
    EXPECT_EQ(probes.size(), 2000u);
    // A full table still revives what it holds.
    probes.at(flood[0]).attempts = 8;
    Hooks::connectBody(n, {flood[0], flood[2400]}, "dht");
    EXPECT_EQ(probes.at(flood[0]).attempts, 0);
    EXPECT_FALSE(probes.contains(flood[2400]));
    return 0;
  });
}

TEST(MeshBootstrap, PublicEndpointsFollowWhatReportersAgreeOn) {
  const Endpoint one = at("198.51.100.4:5000"), two = at("198.51.100.4:5001");
  const Endpoint six = at("[2001:db8::4]:5000");
  const Data a = toData("a"), b = toData("b"), c = toData("c");
  const struct {
    const char* name;
    std::vector<std::pair<Endpoint, Data>> reports;
    std::vector<Endpoint> publicEndpoints;
  } rows[] = {
      {"a single report stands alone", {{one, a}}, {one}},
      {"a second endpoint needs two reporters", {{one, a}, {two, b}}, {}},
      {"two reporters win", {{one, a}, {two, b}, {two, c}}, {two}},
      {"the same reporter counts once", {{one, a}, {two, b}, {two, b}}, {}},
      {"private reports are ignored", {{one, a}, {at("10.0.0.5:5000"), b}, {at("[fe80::1]:5000"), b}}, {one}},
      {"IPv4 first, then IPv6", {{six, a}, {one, b}}, {one, six}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    NodeHarness h;
    EXPECT_EQ(h.on([&](MeshNode& n) {
      for (const auto& [endpoint, reporter] : row.reports) Hooks::noteSelfSeen(n, endpoint, reporter);
      return Hooks::publicEndpoints(n);
    }),
              row.publicEndpoints);
  }
}

TEST(MeshBootstrap, SelfReportsKeepAtMost64EndpointsEvictingTheLeastReported) {
  NodeHarness h;
  h.on([](MeshNode& n) {
    for (std::uint32_t i = 0; i < 64; ++i) {
      const Endpoint endpoint = Endpoint::fromV4(0xCB007100 + i, 5000);
      Hooks::noteSelfSeen(n, endpoint, toData("a"));
      if (i != 10) Hooks::noteSelfSeen(n, endpoint, toData("b"));
    }
    auto& seen = Hooks::selfSeen(n);
    // A report about an endpoint already held evicts nothing.
    Hooks::noteSelfSeen(n, Endpoint::fromV4(0xCB007100 + 3, 5000), toData("c"));
    EXPECT_EQ(seen.size(), 64u);
    Hooks::noteSelfSeen(n, at("198.51.100.99:1"), toData("c"));
    EXPECT_EQ(seen.size(), 64u);
    EXPECT_FALSE(seen.contains(Endpoint::fromV4(0xCB007100 + 10, 5000)));
    EXPECT_TRUE(seen.contains(at("198.51.100.99:1")));
    return 0;
  });
}

TEST(MeshBootstrap, AdvertisedAddressesArePublicThenFirstLocalIPv6ThenIPv4) {
  NodeHarness h;
  h.scripted->local = {at("192.168.1.2:5000"), at("[2001:db8::4]:5000"), at("[2001:db8::9]:5000")};
  h.on([](MeshNode& n) {
    Hooks::noteSelfSeen(n, at("198.51.100.4:5000"), toData("a"));
    Hooks::noteSelfSeen(n, at("[2001:db8::4]:5000"), toData("a"));
    EXPECT_EQ(
        Hooks::advertisedAddresses(n),
        (std::vector<Endpoint>{at("198.51.100.4:5000"), at("[2001:db8::4]:5000"), at("192.168.1.2:5000")}));
    return 0;
  });
}

TEST(MeshBootstrap, LocalEndpointsAreReadAtMostEveryFiveSeconds) {
  NodeHarness h;
  h.scripted->local = {at("192.168.1.2:7000")};
  h.start();
  h.on([&](MeshNode& n) {
    const int before = h.scripted->localReads;
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(Hooks::isOwnEndpoint(n, at("192.168.1.2:7000")));
    EXPECT_LE(h.scripted->localReads, before + 1);
    h.scripted->local = {at("192.168.1.3:7000")};
    h.clock.advance(5);
    EXPECT_TRUE(Hooks::isOwnEndpoint(n, at("192.168.1.2:7000")));
    h.clock.advance(0.01);
    EXPECT_FALSE(Hooks::isOwnEndpoint(n, at("192.168.1.2:7000")));
    EXPECT_TRUE(Hooks::isOwnEndpoint(n, at("192.168.1.3:7000")));
    return 0;
  });
}

TEST(MeshBootstrap, TheLocalServiceNameCarriesTheShortIDAndANumberBelow10000) {
  NodeHarness h;
  const std::regex pattern("rivok-" + identityFrom(1).shortID() + "-(0|[1-9][0-9]{0,3})");
  std::set<std::string> names;
  for (int i = 0; i < 50; ++i) {
    const std::string name = h.on([](MeshNode& n) { return Hooks::localServiceName(n); });
    EXPECT_TRUE(std::regex_match(name, pattern)) << name;
    names.insert(name);
  }
  EXPECT_GT(names.size(), 40u);
}

TEST(MeshBootstrap, StartGreetsSeedsAndAnchorsThenResolvedSeedsAndBootstrapsTheDHT) {
  NodeSetup setup;
  setup.config.seeds = {at("198.51.100.1:4000")};
  setup.config.cache.anchors = {at("198.51.100.2:4000")};
  setup.config.cache.dhtNodes = {at("198.51.100.3:6881")};
  setup.config.seedHosts = {"seed.example:4100"};
  setup.config.routerHosts = {"router.example"};
  setup.names = {{"seed.example", {at("198.51.100.4:1")}}, {"router.example", {at("198.51.100.5:1")}}};
  NodeHarness h(setup);
  h.start();
  const auto sentTo = [&](const Endpoint& to) {
    return std::any_of(h.scripted->sent.begin(), h.scripted->sent.end(), [&](const auto& sent) {
      return sent.to == to && MainlineDHT::looksLikeDHT(sent.bytes);
    });
  };
  h.on([](MeshNode& n) {
    EXPECT_EQ(Hooks::probes(n),
              (Probes{{at("198.51.100.1:4000"), {0, 0, "seed"}}, {at("198.51.100.2:4000"), {0, 0, "seed"}}}));
    EXPECT_NE(Hooks::dht4(n), nullptr);
    EXPECT_EQ(Hooks::dht6(n), nullptr);
    EXPECT_EQ(Hooks::counters(n).packetsOut, 1);  // the cached DHT node
    return 0;
  });
  EXPECT_TRUE(sentTo(at("198.51.100.3:6881")));
  ASSERT_EQ(h.background.size(), 1u);
  h.runBackground();
  h.on([](MeshNode& n) {
    EXPECT_EQ(Hooks::probes(n).at(at("198.51.100.4:4100")).source, "seed");
    EXPECT_EQ(Hooks::routers(n), std::vector<Endpoint>{at("198.51.100.5:6881")});
    return 0;
  });
  EXPECT_TRUE(sentTo(at("198.51.100.5:6881")));
}

TEST(MeshBootstrap, DHTClientsFollowTheReachAndKeepTheirTablesAcrossSetUps) {
  const NetworkReach v4{}, v6{true, false, true, std::nullopt, false};
  const NetworkReach nat64{true, false, true, NAT64Prefix::wellKnown, false};
  const NetworkReach both{true, true, true, std::nullopt, false};
  const NetworkReach offline{false, false, false, std::nullopt, false};
  NodeHarness h;
  h.start();
  const auto clients = [&] {
    return h.on([](MeshNode& n) { return std::pair{Hooks::dht4(n), Hooks::dht6(n)}; });
  };
  const auto first = clients();
  ASSERT_NE(first.first, nullptr);
  EXPECT_EQ(first.second, nullptr);
  h.on([](MeshNode& n) {
    Hooks::noteSelfSeen(n, at("198.51.100.4:5000"), toData("a"));
    Hooks::lastLookup(n)[Data{4}] = 1;
    return 0;
  });
  h.on([&](MeshNode&) {
    h.scripted->changeReach(both);
    return 0;
  });
  const auto second = clients();
  EXPECT_EQ(second.first, first.first);  // the same client and table
  EXPECT_NE(second.second, nullptr);
  h.on([](MeshNode& n) {
    EXPECT_TRUE(Hooks::selfSeen(n).empty());
    EXPECT_TRUE(Hooks::lastLookup(n).empty());
    return 0;
  });
  const struct {
    const char* name;
    NetworkReach reach;
    bool v4, v6;
  } rows[] = {{"IPv6 only", v6, false, true},
              {"NAT64", nat64, true, true},
              {"offline", offline, false, false},
              {"IPv4 only", v4, true, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    h.on([&](MeshNode&) {
      h.scripted->changeReach(row.reach);
      return 0;
    });
    const auto now = clients();
    EXPECT_EQ(now.first != nullptr, row.v4);
    EXPECT_EQ(now.second != nullptr, row.v6);
  }
  // Each change also resolves the routers again, off the queue.
  EXPECT_EQ(h.background.size(), 1u + 5u);
}

TEST(MeshBootstrap, DHTCallbacksMakeProbesAndSelfReports) {
  NodeHarness h;
  h.start();
  h.on([](MeshNode& n) {
    MainlineDHT& dht = *Hooks::dht4(n);
    dht.onPeers(Data(20, 1), {at("198.51.100.70:4000")});
    dht.onSeen(at("198.51.100.4:5000"), at("203.0.113.5:6881"));
    EXPECT_EQ(Hooks::probes(n).at(at("198.51.100.70:4000")).source, "dht");
    EXPECT_EQ(Hooks::selfSeen(n).at(at("198.51.100.4:5000")), std::set<Data>{toData("dht 203.0.113.5:6881")});
    return 0;
  });
}

TEST(MeshBootstrap, SignMakesAnItemPacketThatOpensWithItsWriterAndTime) {
  const Identity writer = identityFrom(5);
  const GossipItem item{7, GossipItem::Scope::durable(), 3, Data(32, 9), toData("body")};
  const auto packet = MeshNode::sign(item, writer, 1704067200123ULL);
  ASSERT_TRUE(packet);
  const auto opened = GossipItem::open(*packet);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->writer, writer.publicKey());
  EXPECT_EQ(opened->time, 1704067200123ULL);
  EXPECT_EQ(opened->item, item);
}

}  // namespace
}  // namespace rivok::testing
