#include <gtest/gtest.h>

#include "MeshLinkFixtures.hpp"

namespace rivok::testing {
namespace {

const Endpoint strangerAt = Endpoint::fromV4(0x2E000001, 5000);

// A node whose welcome is larger than any small hello, even one with a cookie.
NodeSetup wordyNode() {
  NodeSetup setup = linkSetup();
  setup.card.app = std::string(80, 'a');
  return setup;
}

Endpoint strangerNumber(std::uint32_t n) {
  return Endpoint::fromV4(0x2F000000u + n, static_cast<std::uint16_t>(1000 + n % 50000));
}

DefenceStats statsOf(NodeHarness& h) {
  return h.on([](MeshNode& n) { return Hooks::defences(n).stats; });
}

void deliver(NodeHarness& h, const Data& bytes, const Endpoint& from) {
  h.on([&](MeshNode& n) {
    Hooks::onDatagram(n, bytes, from);
    return 0;
  });
}

TEST(MeshGreetingDefences, EarlyChecksDropSilentlyWithoutCounting) {
  NodeSetup setup = linkSetup();
  setup.config.powBits = 6;
  NodeHarness h(setup);
  h.start();
  // Seeds whose nonce 0 fails and passes 6 bits of work.
  std::uint8_t lazy = 0, worker = 0;
  for (std::uint8_t seed = 2; seed < 250 && (!lazy || !worker); ++seed) {
    const bool ok = Identity::checkWork(identityFrom(seed).publicKey(), 0, 6);
    (ok ? worker : lazy) = seed;
  }
  ASSERT_TRUE(lazy && worker);
  const Greeter good(worker), idle(lazy);
  h.on([&](MeshNode& n) {
    Hooks::defences(n).banned[Greeter(worker).key()] = 0;  // a ban that has ended
    return 0;
  });

  struct Case {
    const char* name;
    const Greeter* greeter;
    std::string network;
    std::size_t profile;
    bool banned;
    bool passes;
  };
  const Case cases[] = {
      {"banned", &good, "test", 0, true, false},
      {"another network", &good, "other", 0, false, false},
      {"failed work", &idle, "test", 0, false, false},
      {"profile of 1025 bytes", &good, "test", 1025, false, false},
      {"profile of 1024 bytes", &good, "test", 1024, false, true},
  };
  std::uint32_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    h.on([&](MeshNode& node) {
      if (c.banned) Hooks::defences(node).banned[c.greeter->key()] = h.clock.uptime() + 1;
      return 0;
    });
    Handshake hs = c.greeter->handshake();
    hs.card.network = c.network;
    hs.card.profile = Data(c.profile, 1);
    const DefenceStats before = statsOf(h);
    const std::size_t sentBefore = h.scripted->sent.size();
    n += 1;
    deliver(h, c.greeter->hello(10 + n, 0, &hs), strangerNumber(n));
    EXPECT_EQ(statsOf(h) == before, !c.passes);
    EXPECT_EQ(h.scripted->sent.size() > sentBefore, c.passes);
    h.on([&](MeshNode& node) {
      Hooks::defences(node).banned.erase(c.greeter->key());
      return 0;
    });
  }
}

TEST(MeshGreetingDefences, PerKeyAndPerEndpointBurstsRefuseAndCount) {
  NodeHarness h(linkSetup());
  h.start();
  const Greeter one(2);
  for (std::uint32_t i = 0; i < 11; ++i) deliver(h, one.hello(i + 1), strangerNumber(i));
  EXPECT_EQ(statsOf(h).greetingsRefused, 1);

  // Seven strangers from one endpoint: the seventh is refused.
  for (std::uint8_t i = 0; i < 7; ++i)
    deliver(h, Greeter(static_cast<std::uint8_t>(10 + i)).hello(5), strangerAt);
  EXPECT_EQ(statsOf(h).greetingsRefused, 2);
}

TEST(MeshGreetingDefences, ASmallHelloEarnsACookieAndComesBackWithIt) {
  NodeHarness h(wordyNode());
  h.start();
  const Greeter g(2);
  deliver(h, g.hello(4242), strangerAt);
  ASSERT_EQ(h.scripted->sent.size(), 1u);
  const Data reply = h.scripted->sent.back().bytes;
  ASSERT_EQ(reply.size(), Wire::cookiePacketSize);
  const auto cookie = Wire::readCookie(reply);
  ASSERT_TRUE(cookie);
  EXPECT_EQ(cookie->echo, 4242u);
  const double tokensAfterCookie = h.on([](MeshNode& n) { return Hooks::defences(n).greetBudget.tokens(); });
  EXPECT_EQ(tokensAfterCookie, 39);  // the token stays spent
  EXPECT_EQ(statsOf(h).cookiesSent, 1);

  Handshake again = g.handshake();
  again.cookie = cookie->cookie;
  deliver(h, g.hello(4243, 0, &again), strangerAt);
  EXPECT_EQ(kindsOf(h.scripted->sent, 1).welcomes, 1);
  EXPECT_EQ(statsOf(h).greetingsAnswered, 1);
  EXPECT_EQ(h.on([](MeshNode& n) { return Hooks::defences(n).greetBudget.tokens(); }), tokensAfterCookie);

  // The cookie binds the endpoint: from another port it is worth nothing.
  deliver(h, g.hello(4244, 0, &again), Endpoint::fromV4(0x2E000001, 5001));
  EXPECT_EQ(kindsOf(h.scripted->sent).cookies, 2);
}

TEST(MeshGreetingDefences, AHelloAsLargeAsItsWelcomeIsAnsweredAtOnce) {
  NodeHarness h(linkSetup());
  h.start();
  const Greeter g(2);
  const std::size_t size = h.on([&](MeshNode& n) { return Hooks::welcomeSize(n, 77, strangerAt, false); });
  deliver(h, g.hello(77, size - Wire::signedOverhead - 1), Endpoint::fromV4(0x2E000009, 1));
  EXPECT_EQ(kindsOf(h.scripted->sent).cookies, 1);
  deliver(h, g.hello(77, size - Wire::signedOverhead), strangerAt);
  EXPECT_EQ(kindsOf(h.scripted->sent).welcomes, 1);
  EXPECT_EQ(h.scripted->sent.back().bytes.size(), size);
}

TEST(MeshGreetingDefences, ACookieOutlivesOneKeyRotationButNotTwo) {
  NodeHarness h(wordyNode());
  h.start();
  const Greeter g(2);
  const Data made =
      h.on([&](MeshNode& n) { return Hooks::cookie(strangerAt, g.key(), Hooks::defences(n).cookieKey); });
  Handshake withCookie = g.handshake();
  withCookie.cookie = made;
  const auto answered = [&] { return statsOf(h).greetingsAnswered; };
  h.tickAfter(61);  // first rotation
  deliver(h, g.hello(1, 0, &withCookie), strangerAt);
  EXPECT_EQ(answered(), 1);
  h.tickAfter(61);  // second rotation
  deliver(h, g.hello(2, 0, &withCookie), strangerAt);
  EXPECT_EQ(answered(), 1);
  EXPECT_EQ(statsOf(h).cookiesSent, 1);
}

TEST(MeshGreetingDefences, AnEmptyBudgetMakesTheNodeBusyForTenSeconds) {
  NodeHarness h(linkSetup());
  h.start();
  std::uint32_t n = 0;
  // 40 big hellos from 40 hosts use the burst; the 41st finds it empty.
  for (int i = 0; i < 41; ++i) {
    deliver(h, Greeter(static_cast<std::uint8_t>(2 + i)).hello(1, bigHello), strangerNumber(++n));
  }
  EXPECT_EQ(statsOf(h).greetingsAnswered, 40);
  EXPECT_EQ(statsOf(h).cookiesSent, 1);
  // Still busy 9.9 s later although the budget has refilled.
  h.clock.advance(9.9);
  deliver(h, Greeter(100).hello(1, bigHello), strangerNumber(++n));
  EXPECT_EQ(statsOf(h).cookiesSent, 2);
  h.clock.advance(0.2);
  deliver(h, Greeter(101).hello(1, bigHello), strangerNumber(++n));
  EXPECT_EQ(statsOf(h).greetingsAnswered, 41);
}

TEST(MeshGreetingDefences, AFloodOfThrowawayKeysGetsCookiesOnlyWithinTheBudget) {
  NodeHarness h(linkSetup());
  h.start();
  // 600 hellos from throwaway keys at spoofed endpoints within one second:
  // 40 welcomes, then cookies until their budget of 200 is spent, then silence.
  std::uint32_t n = 0;
  for (int i = 0; i < 600; ++i) {
    const Greeter g(static_cast<std::uint8_t>(2 + i % 250));
    deliver(h, g.hello(static_cast<std::uint64_t>(i + 1), bigHello), strangerNumber(++n));
  }
  const DefenceStats stats = statsOf(h);
  const SentKinds kinds = kindsOf(h.scripted->sent);
  EXPECT_LE(kinds.welcomes, 40);
  EXPECT_LE(kinds.cookies, 200);
  EXPECT_EQ(stats.cookiesSent, kinds.cookies);
  h.on([](MeshNode& node) {
    EXPECT_LE(Hooks::defences(node).provisional.size(), 512u);
    EXPECT_LE(Hooks::peers(node).size(), 250u);
    return 0;
  });
}

TEST(MeshGreetingDefences, ARelayedHelloIsAnsweredWhileTheBudgetLastsAndNeverGetsACookie) {
  NodeHarness h(linkSetup());
  h.start();
  for (int i = 0; i < 41; ++i) {
    const Greeter g(static_cast<std::uint8_t>(2 + i));
    h.on([&](MeshNode& n) {
      Hooks::handleWire(n, g.hello(1), strangerAt, Data(32, 0xEE));
      return 0;
    });
  }
  const DefenceStats stats = statsOf(h);
  EXPECT_EQ(stats.greetingsAnswered, 40);
  EXPECT_EQ(stats.greetingsRefused, 1);
  EXPECT_EQ(stats.cookiesSent, 0);
}

TEST(MeshGreetingDefences, ALinkedPeerAtItsEndpointPassesUncounted) {
  NodeHarness h(linkSetup());
  h.start();
  const Greeter g(2);
  h.on([&](MeshNode& n) {
    Hooks::link(n, g.key(), linkPair(n.identity(), g.identity).mine, 1, strangerAt);
    Hooks::defences(n).greetBudget = TokenBucket(0, 0, 0);  // empty for good
    return 0;
  });
  for (int i = 0; i < 8; ++i) deliver(h, g.hello(static_cast<std::uint64_t>(i + 1)), strangerAt);
  EXPECT_EQ(statsOf(h), DefenceStats());
  EXPECT_EQ(kindsOf(h.scripted->sent).welcomes, 8);
}

TEST(MeshGreetingDefences, WelcomesMustAnswerAHelloOfThisNode) {
  NodeHarness h(linkSetup());
  h.start();
  const Greeter g(2);
  Handshake welcome = g.handshake();
  welcome.echo = 555;
  const Data bytes = *Wire::seal(Wire::SignedKind::welcome, welcome.encoded(), g.identity, 9);
  deliver(h, bytes, strangerAt);
  EXPECT_TRUE(h.on([&](MeshNode& n) { return Hooks::peers(n).empty(); }));
}

TEST(MeshMisbehaviour, StrikesFadeAPointASecondAndAHundredBans) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> strikes;  // (time, points)
    bool banned;
    double score;
  };
  const Case cases[] = {
      {"two 50s a second apart", {{0, 50}, {1, 50}}, false, 99},
      {"three 50s a second apart", {{0, 50}, {1, 50}, {2, 50}}, true, 0},
      {"one 100", {{0, 100}}, true, 0},
      {"two 50s a minute apart", {{0, 50}, {60, 50}}, false, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NodeHarness h(linkSetup());
    h.start();
    const Greeter g(2);
    h.on([&](MeshNode& n) {
      Hooks::link(n, g.key(), linkPair(n.identity(), g.identity).mine, 1, strangerAt);
      Hooks::linkIndex(n)[Hooks::ownLinkID(n, g.key())] = g.key();
      const double base = h.clock.uptime();
      for (const auto& [at, points] : c.strikes) Hooks::strike(n, g.key(), points, base + at);
      const auto& d = Hooks::defences(n);
      EXPECT_EQ(d.banned.contains(g.key()), c.banned);
      EXPECT_EQ(Hooks::peers(n).contains(g.key()), !c.banned);
      EXPECT_EQ(Hooks::linkIndex(n).empty(), c.banned);
      if (c.banned) {
        EXPECT_EQ(d.banned.at(g.key()), base + c.strikes.back().first + 600);
      } else {
        EXPECT_DOUBLE_EQ(d.scores.at(g.key()).points, c.score);
      }
      return 0;
    });
    // A banned linked peer was sent a bye first.
    EXPECT_EQ(kindsOf(h.scripted->sent).frames, c.banned ? 1 : 0);
  }
}

TEST(MeshMisbehaviour, ABanDropsGreetingsFor600Seconds) {
  NodeHarness h(linkSetup());
  h.start();
  const Greeter g(2);
  h.on([&](MeshNode& n) {
    Hooks::strike(n, g.key(), 100, h.clock.uptime());
    return 0;
  });
  h.tickAfter(599);
  deliver(h, g.hello(1, bigHello), strangerAt);
  EXPECT_TRUE(h.scripted->sent.empty());
  h.tickAfter(2);
  deliver(h, g.hello(2, bigHello), strangerAt);
  EXPECT_EQ(kindsOf(h.scripted->sent).welcomes, 1);
}

TEST(MeshMisbehaviour, AWriterIsMutedAtItsThirtiethFreshOverBudgetItem) {
  NodeHarness h(linkSetup());
  h.start();
  const Data writer(32, 0x33), stale(32, 0x44);
  h.on([&](MeshNode& n) {
    const double now = h.clock.uptime();
    const auto wallMs = Hooks::wallMillis(n);
    for (int i = 0; i < 40; ++i) Hooks::writerOverBudget(n, stale, wallMs - 30000, now);
    for (int i = 0; i < 29; ++i) Hooks::writerOverBudget(n, writer, wallMs + 29000, now + i);
    auto& d = Hooks::defences(n);
    EXPECT_FALSE(d.muted.contains(writer));
    Hooks::writerOverBudget(n, writer, wallMs, now + 29);
    EXPECT_EQ(d.muted.at(writer), now + 29 + 600);
    EXPECT_FALSE(d.muted.contains(stale));
    EXPECT_EQ(d.stats.itemsRefused, 70);
    EXPECT_EQ(d.stats.writersMuted, 1);
    EXPECT_TRUE(d.banned.empty());  // not a direct peer
    return 0;
  });
  // A window older than 120 s starts again.
  h.on([&](MeshNode& n) {
    const double now = h.clock.uptime();
    const auto wallMs = Hooks::wallMillis(n);
    for (int i = 0; i < 29; ++i) Hooks::writerOverBudget(n, stale, wallMs, now);
    Hooks::writerOverBudget(n, stale, wallMs, now + 121);
    EXPECT_EQ(Hooks::defences(n).writerDrops.at(stale).count, 1);
    return 0;
  });
}

TEST(MeshMisbehaviour, LinkFramesAreChargedByKind) {
  NodeHarness h(linkSetup());
  h.start();
  const Data peer(32, 0x55), origin(32, 0x66);
  h.on([&](MeshNode& n) {
    const double now = h.clock.uptime();
    EXPECT_FALSE(Hooks::admitLinkFrame(n, peer, Wire::LinkKind::relayed, Data(32, 1), now));
    Data relayed = origin;
    relayed.push_back(9);
    EXPECT_TRUE(Hooks::admitLinkFrame(n, peer, Wire::LinkKind::relayed, relayed, now));
    const auto& d = Hooks::defences(n);
    EXPECT_EQ(d.relayedVia.buckets().at(peer).tokens(), 3999);
    EXPECT_EQ(d.relayedFrom.buckets().at(origin).tokens(), 399);
    // Ledger frames need a peer that advertises the archive; no strike.
    EXPECT_FALSE(Hooks::admitLinkFrame(n, peer, Wire::LinkKind::ledgerOffer, Data(), now));
    EXPECT_TRUE(d.scores.empty());
    // Over the general budget a ping costs 0.2 points.
    for (int i = 0; i < 400; ++i)
      EXPECT_TRUE(Hooks::admitLinkFrame(n, peer, Wire::LinkKind::ping, Data(), now));
    EXPECT_FALSE(Hooks::admitLinkFrame(n, peer, Wire::LinkKind::ping, Data(), now));
    EXPECT_DOUBLE_EQ(d.scores.at(peer).points, 0.2);
    return 0;
  });
}

TEST(MeshMisbehaviour, The513thProvisionalKeyEvictsTheOldestWithItsUnlinkedPeer) {
  NodeHarness h(linkSetup());
  h.start();
  h.on([&](MeshNode& n) {
    const Data first(32, 0);
    Hooks::peers(n).try_emplace(first, first, "inbound", 0.0);
    Hooks::linkIndex(n)[Hooks::ownLinkID(n, first)] = first;
    for (int i = 0; i < 513; ++i) {
      Data key(32, 0);
      key[0] = static_cast<std::uint8_t>(i >> 8);
      key[1] = static_cast<std::uint8_t>(i);
      h.clock.advance(0.001);
      Hooks::noteProvisional(n, key);
    }
    EXPECT_EQ(Hooks::defences(n).provisional.size(), 512u);
    EXPECT_FALSE(Hooks::defences(n).provisional.contains(first));
    EXPECT_FALSE(Hooks::peers(n).contains(first));
    EXPECT_TRUE(Hooks::linkIndex(n).empty());
    return 0;
  });
}

TEST(MeshMisbehaviour, TheTidyPassForgetsWhatExpired) {
  NodeHarness h(linkSetup());
  h.start();
  const Data key(32, 0x77);
  h.on([&](MeshNode& n) {
    Hooks::strike(n, key, 20, h.clock.uptime());
    Hooks::noteProvisional(n, key);
    Hooks::defences(n).greetTo.take(strangerAt, 1, h.clock.uptime());
    return 0;
  });
  h.tickAfter(11);
  h.on([&](MeshNode& n) {
    const auto& d = Hooks::defences(n);
    EXPECT_EQ(d.scores.size(), 1u);
    EXPECT_EQ(d.provisional.size(), 1u);
    EXPECT_EQ(d.greetTo.count(), 0u);  // full again after 1 s
    return 0;
  });
  h.tickAfter(11);
  h.tickAfter(40);
  h.on([&](MeshNode& n) {
    const auto& d = Hooks::defences(n);
    EXPECT_TRUE(d.scores.empty());
    EXPECT_TRUE(d.provisional.empty());
    return 0;
  });
}

}  // namespace
}  // namespace rivok::testing
