#include "RivokNet/Core/NetSimulation.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "NetSimulationTestHooks.hpp"
#include "Support/NetFixtures.hpp"

namespace rivok {
namespace {

using testing::at;

using NAT = MemorySwitch::NAT;

struct Delivery {
  std::int64_t host;
  Data bytes;
  Endpoint from;
  friend bool operator==(const Delivery&, const Delivery&) = default;
};

// Records what each host receives, in order.
struct Recorder {
  std::vector<Delivery> log;
  void attach(MemoryTransport& host) {
    const std::int64_t id = host.id();
    host.setHandler([this, id](Data bytes, Endpoint from) {
      log.push_back({id, std::move(bytes), from});
    });
  }
};

std::shared_ptr<MemorySwitch> quietSwitch(std::uint64_t seed = 1) {
  return MemorySwitch::create(0.02, 0, 0, seed);
}

MemorySwitch::Stats minus(MemorySwitch::Stats a, const MemorySwitch::Stats& b) {
  a.delivered -= b.delivered;
  a.dropped -= b.dropped;
  a.filtered -= b.filtered;
  a.bytes -= b.bytes;
  return a;
}

enum class Outcome { delivered, filtered, dropped };

const char* name(Outcome outcome) {
  switch (outcome) {
    case Outcome::delivered: return "delivered";
    case Outcome::filtered: return "filtered";
    case Outcome::dropped: return "dropped";
  }
  return "?";
}

enum class Asked { never, exact, otherPort };

// Host A (open, with IPv6) sends one packet to host B. Before that, B may
// have sent to A's exact endpoint, or to A's address on another port.
struct AdmissionCase {
  std::optional<NAT> nat;
  bool v6;
  bool nat64;
  bool overV6;  // A addresses B's IPv6 endpoint, else its IPv4 one
  Asked asked;
  Outcome outcome;
};

TEST(MemorySwitch, NATAdmissionMatrix) {
  const AdmissionCase cases[] = {
      {NAT::open, false, false, false, Asked::never, Outcome::delivered},
      {NAT::fullCone, false, false, false, Asked::never, Outcome::delivered},
      {NAT::fullCone, false, false, false, Asked::otherPort, Outcome::delivered},
      {NAT::restricted, false, false, false, Asked::never, Outcome::filtered},
      {NAT::restricted, false, false, false, Asked::exact, Outcome::delivered},
      {NAT::restricted, false, false, false, Asked::otherPort, Outcome::filtered},
      // Symmetric and blocked hosts own no public endpoint until they send.
      {NAT::symmetric, false, false, false, Asked::never, Outcome::dropped},
      {NAT::symmetric, false, false, false, Asked::exact, Outcome::delivered},
      {NAT::blocked, false, false, false, Asked::never, Outcome::dropped},
      {NAT::blocked, false, false, false, Asked::exact, Outcome::dropped},
      {std::nullopt, false, true, false, Asked::never, Outcome::filtered},
      {std::nullopt, false, true, false, Asked::exact, Outcome::delivered},
      {std::nullopt, false, true, false, Asked::otherPort, Outcome::filtered},
      // Every IPv6 host sits behind a stateful firewall, whatever its NAT.
      {NAT::open, true, false, true, Asked::never, Outcome::filtered},
      {NAT::open, true, false, true, Asked::exact, Outcome::delivered},
      {NAT::open, true, false, true, Asked::otherPort, Outcome::filtered},
      {NAT::blocked, true, false, true, Asked::exact, Outcome::delivered},
      {std::nullopt, true, false, true, Asked::exact, Outcome::delivered},
      {std::nullopt, false, true, true, Asked::exact, Outcome::delivered},
  };
  for (const auto& c : cases) {
    const std::string label = "nat " + std::to_string(c.nat ? int(*c.nat) : -1) + " v6 " +
                              std::to_string(c.v6) + " nat64 " + std::to_string(c.nat64) +
                              " overV6 " + std::to_string(c.overV6) + " asked " +
                              std::to_string(int(c.asked));
    auto net = quietSwitch();
    auto a = net->makeTransport(NAT::open, true, false);
    auto b = net->makeTransport(c.nat, c.v6, c.nat64);
    Recorder recorder;
    recorder.attach(*a);
    recorder.attach(*b);
    const Endpoint aSeen = c.overV6 ? *a->endpoint6() : *a->public4();
    if (c.asked != Asked::never) {
      Endpoint target = aSeen;
      if (c.asked == Asked::otherPort) target.port = 7000;
      b->send(toData("hi"), target);
    }
    net->deliver(1);
    // A answers where B's packet came from, or else B's advertised endpoint.
    Endpoint bTarget = c.overV6 ? b->endpoint6().value_or(b->endpoint()) : b->endpoint();
    for (const auto& d : recorder.log) {
      if (d.host == a->id()) bTarget = d.from;
    }
    const auto before = net->stats();
    a->send(toData("reply"), bTarget);
    net->deliver(2);
    const auto delta = minus(net->stats(), before);
    Outcome outcome = Outcome::dropped;
    if (delta.delivered == 1) {
      outcome = Outcome::delivered;
    } else if (delta.filtered == 1) {
      outcome = Outcome::filtered;
    }
    EXPECT_EQ(delta.delivered + delta.filtered + delta.dropped, 1) << label;
    EXPECT_EQ(name(outcome), name(c.outcome)) << label;
    if (outcome == Outcome::delivered) {
      EXPECT_EQ(recorder.log.back().host, b->id()) << label;
      EXPECT_EQ(recorder.log.back().from, aSeen) << label;
    }
  }
}

TEST(MemorySwitch, AddressesFollowTheHostsSlot) {
  auto net = quietSwitch();
  auto open = net->makeTransport(NAT::open, false, false);
  auto cone = net->makeTransport(NAT::fullCone, true, false);
  auto sym = net->makeTransport(NAT::symmetric, false, false);
  auto nat64 = net->makeTransport(NAT::open, false, true);
  auto none = net->makeTransport(std::nullopt, false, false);
  EXPECT_EQ(open->endpoint(), at("45.0.0.1:6881"));
  EXPECT_EQ(open->localEndpoints(), std::vector<Endpoint>{at("45.0.0.1:6881")});
  EXPECT_EQ(cone->endpoint(), at("45.0.0.2:30000"));
  EXPECT_EQ(cone->localEndpoints(), std::vector<Endpoint>{at("[2001:db8::2]:6881")});
  EXPECT_EQ(sym->endpoint(), at("45.0.0.3:0"));
  EXPECT_TRUE(sym->localEndpoints().empty());
  EXPECT_EQ(nat64->nat(), std::nullopt) << "NAT64 overrides the IPv4 choice";
  EXPECT_EQ(nat64->endpoint(), at("45.0.0.4:30000"));
  EXPECT_EQ(nat64->localEndpoints(), std::vector<Endpoint>{at("[2001:db8::4]:6881")});
  EXPECT_EQ(nat64->reach(), (NetworkReach{true, false, true, NAT64Prefix::wellKnown, false}));
  EXPECT_EQ(none->reach(), (NetworkReach{true, false, false, std::nullopt, false}));
  EXPECT_EQ(net->makeTransport(NAT::blocked, false, false)->reach().ipv4, true);
  for (int i = 7; i < 300; ++i) net->makeTransport(NAT::open, false, false);
  EXPECT_EQ(net->makeTransport(NAT::open, false, false)->endpoint(), at("45.0.1.44:6881"));
}

TEST(MemorySwitch, DeliversAtLatencyInSendOrder) {
  auto net = quietSwitch();
  auto a = net->makeTransport(NAT::open, false, false);
  auto b = net->makeTransport(NAT::open, false, false);
  Recorder recorder;
  recorder.attach(*b);
  a->now = [] { return 1.0; };
  for (std::uint8_t i = 0; i < 5; ++i) EXPECT_TRUE(a->send(Data{i}, b->endpoint()));
  net->deliver(1.019);
  EXPECT_TRUE(recorder.log.empty());
  net->deliver(1.02);
  ASSERT_EQ(recorder.log.size(), 5u);
  for (std::uint8_t i = 0; i < 5; ++i) EXPECT_EQ(recorder.log[i].bytes, Data{i});
  EXPECT_EQ(net->stats(), (MemorySwitch::Stats{5, 0, 0, 5}));
  EXPECT_EQ(a->sentBytes(), 5);
  EXPECT_EQ(b->receivedBytes(), 5);
}

// The switch's draws, computed apart from it: a uniform number is a draw
// below 2^53 + 1 over 2^53, by multiply-high with rejection.
struct ReferenceDraws {
  SplitMix64 rng;
  std::uint64_t below(std::uint64_t n) {
    while (true) {
      const unsigned __int128 m = static_cast<unsigned __int128>(rng.next()) * n;
      if (static_cast<std::uint64_t>(m) >= (0 - n) % n) return static_cast<std::uint64_t>(m >> 64);
    }
  }
};

TEST(MemorySwitch, DrawsLossThenDelayPerPacket) {
  constexpr std::uint64_t seed = 77;
  constexpr std::uint64_t twoPow53 = 1ULL << 53;
  auto net = MemorySwitch::create(0.1, 0.05, 0.25, seed);
  auto a = net->makeTransport(NAT::open, false, false);
  auto b = net->makeTransport(NAT::open, false, false);
  ReferenceDraws draws{SplitMix64(seed)};
  std::vector<double> due;
  int lost = 0;
  for (int i = 0; i < 50; ++i) {
    a->send(Data{1}, b->endpoint());
    const double u = static_cast<double>(draws.below(twoPow53 + 1)) / static_cast<double>(twoPow53);
    if (u < 0.25) {
      ++lost;
      continue;
    }
    const std::uint64_t r = draws.below(twoPow53 + 1);
    due.push_back(0.1 + (2 * 0.05 * static_cast<double>(r) / static_cast<double>(twoPow53) - 0.05));
  }
  ASSERT_EQ(net->inFlight().size(), due.size());
  for (std::size_t i = 0; i < due.size(); ++i) EXPECT_EQ(net->inFlight()[i].at, due[i]) << i;
  EXPECT_EQ(net->stats().dropped, lost);
  EXPECT_GT(lost, 0);
}

TEST(MemorySwitch, LossOneDropsAllAndLossZeroDrawsOnlyTheDelay) {
  auto lossy = MemorySwitch::create(0.02, 0, 1, 5);
  auto a = lossy->makeTransport(NAT::open, false, false);
  auto b = lossy->makeTransport(NAT::open, false, false);
  for (int i = 0; i < 100; ++i) a->send(Data{1}, b->endpoint());
  EXPECT_EQ(lossy->stats().dropped, 100);
  EXPECT_TRUE(lossy->inFlight().empty());

  // With loss 0, one draw per packet: jitter shows which draw was used.
  auto net = MemorySwitch::create(1, 0.5, 0, 5);
  auto c = net->makeTransport(NAT::open, false, false);
  auto d = net->makeTransport(NAT::open, false, false);
  ReferenceDraws draws{SplitMix64(5)};
  c->send(Data{1}, d->endpoint());
  c->send(Data{1}, d->endpoint());
  constexpr double twoPow53 = 9007199254740992.0;
  draws.below((1ULL << 53) + 1);
  const auto r = static_cast<double>(draws.below((1ULL << 53) + 1));
  ASSERT_EQ(net->inFlight().size(), 2u);
  EXPECT_EQ(net->inFlight()[1].at, 1 + (2 * 0.5 * r / twoPow53 - 0.5));
}

TEST(MemorySwitch, RestrictedStateLastsTheMappingTimeoutMeasuredAtDelivery) {
  auto net = quietSwitch();
  auto a = net->makeTransport(NAT::open, false, false);
  auto b = net->makeTransport(NAT::restricted, false, false);
  Recorder recorder;
  recorder.attach(*b);
  EXPECT_EQ(b->endpoint(), at("45.0.0.2:30000"));
  b->send(toData("open up"), at("45.0.0.1:6881"));  // at t = 0
  a->now = [] { return 50.0; };
  a->send(toData("one"), b->endpoint());
  net->deliver(59.99);
  EXPECT_EQ(recorder.log.size(), 1u);
  a->send(toData("two"), b->endpoint());
  net->deliver(60);  // due at 50.02, but the state has run out by now
  EXPECT_EQ(recorder.log.size(), 1u);
  EXPECT_EQ(net->stats().filtered, 1);
}

TEST(MemorySwitch, SymmetricHostsMapEachDestinationApart) {
  auto net = quietSwitch();
  auto a = net->makeTransport(NAT::open, false, false);
  auto c = net->makeTransport(NAT::open, false, false);
  auto s = net->makeTransport(NAT::symmetric, false, false);
  Recorder recorder;
  recorder.attach(*a);
  recorder.attach(*c);
  recorder.attach(*s);
  s->send(toData("to a"), a->endpoint());
  s->send(toData("to c"), c->endpoint());
  s->send(toData("to a again"), a->endpoint());
  net->deliver(1);
  ASSERT_EQ(recorder.log.size(), 3u);
  EXPECT_EQ(recorder.log[0].from, at("45.0.0.3:20000"));
  EXPECT_EQ(recorder.log[1].from, at("45.0.0.3:20001"));
  EXPECT_EQ(recorder.log[2].from, at("45.0.0.3:20000"));
  c->send(toData("wrong door"), at("45.0.0.3:20000"));
  c->send(toData("right door"), at("45.0.0.3:20001"));
  net->deliver(2);
  ASSERT_EQ(recorder.log.size(), 4u);
  EXPECT_EQ(toString(recorder.log[3].bytes), "right door");
  EXPECT_EQ(net->stats().filtered, 1);
}

TEST(MemorySwitch, HostsWithoutASourceSendNothingButCountTheirBytes) {
  auto net = quietSwitch();
  auto a = net->makeTransport(NAT::open, true, false);
  auto blocked = net->makeTransport(NAT::blocked, true, false);
  auto bare = net->makeTransport(std::nullopt, false, false);
  Recorder recorder;
  recorder.attach(*a);
  EXPECT_TRUE(blocked->send(toData("v4"), a->endpoint()));
  EXPECT_TRUE(bare->send(toData("v4"), a->endpoint()));
  EXPECT_TRUE(bare->send(toData("v6"), *a->endpoint6()));
  EXPECT_EQ(net->stats().filtered, 3);
  EXPECT_EQ(bare->sentBytes(), 4);
  a->send(toData("x"), *blocked->endpoint6());
  blocked->send(toData("v6"), *a->endpoint6());
  net->deliver(1);
  ASSERT_EQ(recorder.log.size(), 1u);
  EXPECT_EQ(recorder.log[0].from, *blocked->endpoint6());
}

TEST(MemorySwitch, ClosedHostsDropWhatIsOnTheWay) {
  auto net = quietSwitch();
  auto a = net->makeTransport(NAT::open, false, false);
  auto b = net->makeTransport(NAT::open, false, false);
  const Endpoint old = b->endpoint();
  a->send(toData("in flight"), old);
  b->close();
  b->close();
  a->send(toData("after"), old);
  EXPECT_EQ(net->stats().dropped, 1);
  net->deliver(1);
  EXPECT_EQ(net->stats(), (MemorySwitch::Stats{0, 2, 0, 0}));
  // The last reference may be the switch's own.
  auto c = net->makeTransport(NAT::open, false, false);
  std::weak_ptr<MemoryTransport> weak = c;
  c.reset();
  weak.lock()->close();
  EXPECT_TRUE(weak.expired());
}

TEST(MemorySwitch, MovedHostsGetNewAddresses) {
  auto net = quietSwitch();
  auto a = net->makeTransport(NAT::open, false, false);
  auto b = net->makeTransport(NAT::open, false, false);
  Recorder recorder;
  recorder.attach(*b);
  int reachCalls = 0;
  b->setReachHandler([&](const NetworkReach& reach) {
    ++reachCalls;
    EXPECT_EQ(reach, b->reach());
  });
  const Endpoint old = b->endpoint();
  a->send(toData("before"), old);
  net->move(*b);
  EXPECT_EQ(reachCalls, 1);
  EXPECT_EQ(b->endpoint(), at("45.0.0.3:6881"));
  EXPECT_EQ(b->id(), 2);
  a->send(toData("after, old"), old);
  EXPECT_EQ(net->stats().dropped, 1);
  a->send(toData("after, new"), b->endpoint());
  net->deliver(1);
  EXPECT_EQ(net->stats().filtered, 1) << "in flight to the old address";
  ASSERT_EQ(recorder.log.size(), 1u);
  EXPECT_EQ(toString(recorder.log[0].bytes), "after, new");
  EXPECT_EQ(net->makeTransport(NAT::open, false, false)->endpoint(), at("45.0.0.4:6881"));
}

TEST(MemorySwitch, NAT64HostsReachIPv4HostsFromTheirGatewayPort) {
  auto net = quietSwitch();
  auto a = net->makeTransport(NAT::open, false, false);
  auto n = net->makeTransport(std::nullopt, false, true);
  Recorder recorder;
  recorder.attach(*a);
  recorder.attach(*n);
  n->send(toData("hello"), a->endpoint());
  n->send(toData("synthesized"), *NAT64Prefix::wellKnown.synthesize(a->endpoint()));
  net->deliver(1);
  ASSERT_EQ(recorder.log.size(), 1u);
  EXPECT_EQ(recorder.log[0].from, at("45.0.0.2:30000"));
  EXPECT_EQ(net->stats().dropped, 1);
  a->send(toData("reply"), recorder.log[0].from);
  net->deliver(2);
  ASSERT_EQ(recorder.log.size(), 2u);
  EXPECT_EQ(recorder.log[1].host, n->id());
}

TEST(MemorySwitch, HandlersSendingDuringDeliveryWaitForTheNextCall) {
  auto net = MemorySwitch::create(0, 0, 0, 3);
  auto a = net->makeTransport(NAT::open, false, false);
  auto b = net->makeTransport(NAT::open, false, false);
  int echoes = 0;
  b->setHandler([&](Data bytes, Endpoint from) { b->send(bytes, from); });
  a->setHandler([&](Data, Endpoint) { ++echoes; });
  a->send(toData("ping"), b->endpoint());
  net->deliver(0);
  EXPECT_EQ(echoes, 0);
  EXPECT_EQ(net->inFlight().size(), 1u);
  net->deliver(0);
  EXPECT_EQ(echoes, 1);
}

TEST(MemorySwitch, AHandlerMayReplaceItselfOrCloseItsHost) {
  auto net = quietSwitch();
  auto a = net->makeTransport(NAT::open, false, false);
  auto b = net->makeTransport(NAT::open, false, false);
  auto c = net->makeTransport(NAT::open, false, false);
  int heard = 0;
  b->setHandler([&, keep = std::make_shared<int>(1)](Data, Endpoint) {
    heard += *keep;
    b->setHandler(nullptr);
  });
  std::weak_ptr<MemoryTransport> weakC = c;
  c->setHandler([weakC](Data, Endpoint) { weakC.lock()->close(); });
  c.reset();  // only the switch holds it now
  for (int i = 0; i < 3; ++i) {
    a->send(Data{1}, b->endpoint());
    a->send(Data{2}, at("45.0.0.3:6881"));
  }
  net->deliver(1);
  EXPECT_EQ(heard, 1);
  EXPECT_TRUE(weakC.expired());
  EXPECT_EQ(net->stats(), (MemorySwitch::Stats{4, 2, 0, 4}));
}

TEST(MemorySwitch, ForgedPacketsStillMeetTheFilter) {
  auto net = quietSwitch();
  auto a = net->makeTransport(NAT::open, false, false);
  auto r = net->makeTransport(NAT::restricted, false, false);
  Recorder recorder;
  recorder.attach(*a);
  recorder.attach(*r);
  const Endpoint liar = at("9.9.9.9:9");
  net->forge(toData("open host"), liar, a->endpoint(), 0);
  net->forge(toData("restricted host"), liar, r->endpoint(), 0);
  net->forge(toData("nobody"), liar, at("45.0.0.99:1"), 0);
  EXPECT_EQ(net->inFlight().size(), 2u);
  net->deliver(0.02);
  ASSERT_EQ(recorder.log.size(), 1u);
  EXPECT_EQ(recorder.log[0].from, liar);
  EXPECT_EQ(net->stats(), (MemorySwitch::Stats{1, 0, 1, 9}));
}

// A busy run: many hosts of every kind, jitter and loss, replies and moves.
std::tuple<MemorySwitch::Stats, std::vector<Delivery>> busyRun(std::uint64_t seed) {
  auto net = MemorySwitch::create(0.05, 0.04, 0.2, seed);
  std::vector<std::shared_ptr<MemoryTransport>> hosts;
  Recorder recorder;
  const std::optional<NAT> kinds[] = {NAT::open, NAT::fullCone, NAT::restricted, NAT::symmetric,
                                      NAT::blocked, std::nullopt};
  for (int i = 0; i < 24; ++i) {
    hosts.push_back(net->makeTransport(kinds[i % 6], i % 3 == 0, i % 7 == 0));
    recorder.attach(*hosts.back());
  }
  double clock = 0;
  for (auto& host : hosts) host->now = [&clock] { return clock; };
  SplitMix64 pick(seed ^ 0x5EED);
  for (int step = 0; step < 400; ++step) {
    clock = step * 0.01;
    auto& from = hosts[pick.next() % hosts.size()];
    auto& to = hosts[pick.next() % hosts.size()];
    const Endpoint target = (pick.next() & 1) && to->endpoint6() ? *to->endpoint6() : to->endpoint();
    from->send(Data(1 + pick.next() % 40, static_cast<std::uint8_t>(step)), target);
    if (step % 97 == 0) net->move(*hosts[pick.next() % hosts.size()]);
    net->deliver(clock);
  }
  net->deliver(100);
  return {net->stats(), recorder.log};
}

TEST(MemorySwitch, SameSeedGivesTheSameRun) {
  const auto [stats, log] = busyRun(42);
  const auto [statsAgain, logAgain] = busyRun(42);
  EXPECT_EQ(stats, statsAgain);
  EXPECT_EQ(log, logAgain);
  EXPECT_GT(stats.delivered, 0);
  EXPECT_GT(stats.dropped, 0);
  EXPECT_GT(stats.filtered, 0);
  const auto [otherStats, otherLog] = busyRun(43);
  EXPECT_NE(log, otherLog);
}

TEST(MemorySwitch, CryptoChecksAreEnforcedUnlessATestTurnsThemOffForOneNetwork) {
  auto plain = quietSwitch();
  auto skipping = quietSwitch();
  NetSimulationTestHooks::setCryptoChecks(*skipping, CryptoChecks::skipped);
  auto a = plain->makeTransport(NAT::open, false, false);
  auto b = skipping->makeTransport(NAT::open, false, false);
  EXPECT_EQ(cryptoChecksFor(*a), CryptoChecks::enforced);
  EXPECT_EQ(cryptoChecksFor(*b), CryptoChecks::skipped);
  skipping.reset();
  EXPECT_EQ(cryptoChecksFor(*b), CryptoChecks::enforced) << "nothing to skip once the network is gone";
}

TEST(MemorySwitch, SendsAfterTheSwitchIsGoneVanish) {
  auto net = quietSwitch();
  auto a = net->makeTransport(NAT::open, false, false);
  net.reset();
  EXPECT_TRUE(a->send(toData("void"), at("45.0.0.2:6881")));
  EXPECT_EQ(a->sentBytes(), 4);
  a->close();
}

}  // namespace
}  // namespace rivok
