#include <gtest/gtest.h>

#include "MeshLinkFixtures.hpp"

namespace rivok::testing {
namespace {

const Data greetedKey(32, 0x21);

Endpoint candidateAt(std::uint32_t n) {
  return Endpoint::fromV4(0x2E100000u + n, 7000);
}

struct GreetingNode {
  GreetingNode() : h(linkSetup()) { h.start(); }
  void add(std::vector<Endpoint> candidates, std::optional<Endpoint> endpoint, bool linked) {
    h.on([&](MeshNode& n) {
      auto& peer = Hooks::peers(n).try_emplace(greetedKey, greetedKey, "dht", 0.0).first->second;
      peer.candidates = std::move(candidates);
      peer.endpoint = endpoint;
      if (linked) {
        peer.linked = true;
        peer.secret = linkPair(n.identity(), identityFrom(9)).mine;
      }
      return 0;
    });
  }
  void sendHello() {
    h.on([](MeshNode& n) {
      Hooks::sendHello(n, greetedKey);
      return 0;
    });
  }
  MeshNode::Peer peer() {
    return h.on([](MeshNode& n) { return Hooks::peers(n).at(greetedKey); });
  }
  std::vector<Endpoint> targets() const {
    std::vector<Endpoint> out;
    for (const auto& sent : h.scripted->sent) out.push_back(sent.to);
    return out;
  }
  NodeHarness h;
};

TEST(MeshGreetings, AKnownPeerIsGreetedAtItsEndpointAndFirstFourCandidates) {
  std::vector<Endpoint> six;
  for (std::uint32_t i = 0; i < 6; ++i) six.push_back(candidateAt(i));
  {
    GreetingNode g;
    g.add(six, six[2], false);
    g.sendHello();
    EXPECT_EQ(g.targets(), (std::vector<Endpoint>{six[0], six[1], six[2], six[3]}));
    for (const auto& sent : g.h.scripted->sent) EXPECT_EQ(sent.bytes, g.h.scripted->sent[0].bytes);
    EXPECT_TRUE(g.peer().exchangeSent);
    EXPECT_EQ(g.h.on([](MeshNode& n) { return Hooks::hellos(n).byTime.begin()->second.size(); }), 4u);
  }
  {
    GreetingNode g;
    g.add(six, six[4], false);
    g.sendHello();
    EXPECT_EQ(g.targets(), (std::vector<Endpoint>{six[4], six[0], six[1], six[2], six[3]}));
  }
  {
    // IPv6-only candidates on an IPv4-only network: just the endpoint.
    GreetingNode g;
    g.add({Endpoint(0x20010DB800000001ULL, 1, 1), Endpoint(0x20010DB800000002ULL, 1, 1)}, six[0], false);
    g.sendHello();
    EXPECT_EQ(g.targets(), (std::vector<Endpoint>{six[0]}));
  }
  {
    // Nowhere to greet: nothing sent and no key made.
    GreetingNode g;
    g.add({Endpoint(0x20010DB800000001ULL, 1, 1)}, std::nullopt, false);
    g.sendHello();
    EXPECT_TRUE(g.h.scripted->sent.empty());
    EXPECT_FALSE(g.peer().exchange);
  }
}

TEST(MeshGreetings, TheRunningLinkIsGreetedEvenWithoutOutgoingBudget) {
  GreetingNode g;
  g.add({candidateAt(1), candidateAt(2)}, candidateAt(2), true);
  g.h.on([](MeshNode& n) {
    Hooks::defences(n).greetOutBudget = TokenBucket(0, 0, 0);
    return 0;
  });
  g.sendHello();
  EXPECT_EQ(g.targets(), (std::vector<Endpoint>{candidateAt(2)}));
  EXPECT_EQ(g.h.on([](MeshNode& n) { return Hooks::defences(n).stats.greetingsHeld; }), 1);
  // The greeting on the running link carries the profile.
  const auto hello = Wire::peek(g.h.scripted->sent[0].bytes);
  EXPECT_FALSE(Handshake::decode(hello->payload)->withheld);
  // A single endpoint greeted without budget is held back.
  EXPECT_FALSE(g.h.on([](MeshNode& n) { return Hooks::greet(n, candidateAt(7), std::nullopt); }));
}

TEST(MeshGreetings, AHeldCookieGoesIntoItsEndpointsOwnHelloForFiftySeconds) {
  GreetingNode g;
  g.add({candidateAt(1), candidateAt(2)}, std::nullopt, false);
  const Data cookie(16, 0xC0);
  g.h.on([&](MeshNode& n) {
    Hooks::defences(n).cookiesHeld[candidateAt(2)] = {cookie, g.h.clock.uptime()};
    return 0;
  });
  const auto cookieOf = [](const Data& bytes) {
    return Handshake::decode(Wire::peek(bytes)->payload)->cookie;
  };
  g.h.clock.advance(49.9);
  g.sendHello();
  ASSERT_EQ(g.h.scripted->sent.size(), 2u);
  EXPECT_FALSE(cookieOf(g.h.scripted->sent[0].bytes));
  EXPECT_EQ(cookieOf(g.h.scripted->sent[1].bytes), cookie);
  g.h.scripted->sent.clear();
  g.h.clock.advance(0.1);
  g.sendHello();
  EXPECT_FALSE(cookieOf(g.h.scripted->sent[1].bytes));
}

TEST(MeshGreetings, TheCardIsResentAtMostEveryTwoSecondsUnlessForced) {
  GreetingNode g;
  g.add({}, candidateAt(3), true);
  const auto resend = [&](bool force) {
    g.h.on([&](MeshNode& n) {
      Hooks::sendCard(n, greetedKey, force);
      return 0;
    });
  };
  resend(false);
  resend(false);
  EXPECT_EQ(g.h.scripted->sent.size(), 1u);
  resend(true);
  EXPECT_EQ(g.h.scripted->sent.size(), 2u);
  g.h.clock.advance(2.1);
  resend(false);
  EXPECT_EQ(g.h.scripted->sent.size(), 3u);
  EXPECT_TRUE(g.peer().cardSent);
  for (const auto& sent : g.h.scripted->sent) {
    EXPECT_FALSE(Handshake::decode(Wire::peek(sent.bytes)->payload)->withheld);
  }
}

TEST(MeshGreetings, MergingPutsNewEndpointsFirstAndKeepsSix) {
  GreetingNode g;
  const Endpoint a = candidateAt(10), b = candidateAt(11);
  std::vector<Endpoint> older;
  for (std::uint32_t i = 11; i < 17; ++i) older.push_back(candidateAt(i));  // B, C, D, E, F, G
  const Endpoint lan = Endpoint::fromV4(0xC0A80001, 7000);
  g.h.scripted->local = {Endpoint::fromV4(0x2E7F0000, 7000)};
  struct Case {
    const char* name;
    std::vector<Endpoint> merged;
    bool allowPrivate;
    std::vector<Endpoint> expected;
  };
  const Case cases[] = {
      {"[A, B]", {a, b}, false, {a, b, older[1], older[2], older[3], older[4]}},
      {"port 0, multicast, own",
       {Endpoint::fromV4(0x2E000001, 0), Endpoint::fromV4(0xE0000001, 7000),
        Endpoint::fromV4(0x2E7F0000, 7000)},
       false,
       older},
      {"private, not allowed", {lan}, false, older},
      {"private, allowed", {lan}, true, {lan, older[0], older[1], older[2], older[3], older[4]}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeshNode::Peer peer(greetedKey, "dht", 0);
    peer.candidates = older;
    g.h.on([&](MeshNode& n) {
      Hooks::mergeEndpoints(n, c.merged, peer, c.allowPrivate);
      return 0;
    });
    EXPECT_EQ(peer.candidates, c.expected);
  }
}

TEST(MeshGreetings, AnUnreachableEndpointIsSkippedAndCountsAsGreeted) {
  GreetingNode g;
  EXPECT_TRUE(g.h.on(
      [](MeshNode& n) { return Hooks::greet(n, Endpoint(0x20010DB800000001ULL, 1, 1), std::nullopt); }));
  EXPECT_TRUE(g.h.scripted->sent.empty());
  EXPECT_TRUE(g.h.on([](MeshNode& n) { return Hooks::greet(n, candidateAt(1), std::nullopt); }));
  ASSERT_EQ(g.h.scripted->sent.size(), 1u);
  // A greeting without a peer carries the node-wide key and no profile.
  const auto hs = Handshake::decode(Wire::peek(g.h.scripted->sent[0].bytes)->payload);
  EXPECT_EQ(hs->exchange, g.h.on([](MeshNode& n) { return Hooks::exchangeKey(n); }));
  EXPECT_TRUE(hs->withheld);
}

}  // namespace
}  // namespace rivok::testing
