#include <gtest/gtest.h>

#include "MeshLinkFixtures.hpp"

namespace rivok::testing {
namespace {

void greetFrom(NodeHarness& h, const Data& key) {
  h.on([&](MeshNode& n) {
    Hooks::sendHello(n, key);
    return 0;
  });
}

Data keyOf(NodeHarness& h) {
  return h.node->identity().publicKey();
}

void expectLinkedTogether(NodePair& pair) {
  const auto ab = pair.peerOf(pair.a, pair.b);
  const auto ba = pair.peerOf(pair.b, pair.a);
  ASSERT_TRUE(ab.linked && ba.linked);
  ASSERT_TRUE(ab.secret && ba.secret);
  EXPECT_EQ(ab.secret->key, ba.secret->key);
  EXPECT_NE(ab.secret->outbound, ba.secret->outbound);
  EXPECT_FALSE(ab.pending || ba.pending);
  EXPECT_EQ(ab.endpoint, pair.atB);
  EXPECT_EQ(ba.endpoint, pair.atA);
}

TEST(MeshHandshake, AHelloAndItsWelcomeLinkBothEnds) {
  NodePair pair;
  std::vector<MeshEvent> eventsA, eventsB;
  pair.a.node->onEvent = [&](const MeshEvent& e) { eventsA.push_back(e); };
  pair.b.node->onEvent = [&](const MeshEvent& e) { eventsB.push_back(e); };
  pair.meet(pair.a, pair.b);
  greetFrom(pair.a, keyOf(pair.b));
  pair.settle();
  expectLinkedTogether(pair);
  ASSERT_EQ(eventsA.size(), 1u);
  ASSERT_EQ(eventsB.size(), 1u);
  EXPECT_EQ(eventsA[0], MeshEvent{MeshEvent::Joined{keyOf(pair.b)}});
  EXPECT_EQ(eventsB[0], MeshEvent{MeshEvent::Joined{keyOf(pair.a)}});
  // The welcome gave A a first round-trip sample; B learned its source.
  EXPECT_TRUE(pair.peerOf(pair.a, pair.b).rtt);
  EXPECT_EQ(pair.peerOf(pair.b, pair.a).source, "inbound");
  // Both cards, profiles included, crossed once the link was up.
  EXPECT_TRUE(pair.peerOf(pair.a, pair.b).cardSent);
  EXPECT_TRUE(pair.peerOf(pair.b, pair.a).cardSent);
}

TEST(MeshHandshake, SimultaneousHellosAgreeOnOneKey) {
  NodePair pair;
  pair.meet(pair.a, pair.b);
  pair.meet(pair.b, pair.a);
  greetFrom(pair.a, keyOf(pair.b));
  greetFrom(pair.b, keyOf(pair.a));
  // Both hellos cross before either welcome.
  const auto helloA = std::move(pair.a.scripted->sent);
  const auto helloB = std::move(pair.b.scripted->sent);
  pair.a.scripted->sent.clear();
  pair.b.scripted->sent.clear();
  for (const auto& d : helloA)
    pair.b.on([&](MeshNode& n) {
      Hooks::onDatagram(n, d.bytes, pair.atA);
      return 0;
    });
  for (const auto& d : helloB)
    pair.a.on([&](MeshNode& n) {
      Hooks::onDatagram(n, d.bytes, pair.atB);
      return 0;
    });
  EXPECT_EQ(kindsOf(pair.a.scripted->sent).welcomes, 1);
  EXPECT_EQ(kindsOf(pair.b.scripted->sent).welcomes, 1);
  pair.settle();
  expectLinkedTogether(pair);
}

TEST(MeshHandshake, TheSameHelloTwiceKeepsKeysAndWindow) {
  NodePair pair;
  pair.meet(pair.a, pair.b);
  greetFrom(pair.a, keyOf(pair.b));
  const Data hello = pair.a.scripted->sent.front().bytes;
  pair.settle();
  const auto before = pair.peerOf(pair.b, pair.a);
  ASSERT_TRUE(before.window.started);
  pair.b.on([&](MeshNode& n) {
    Hooks::onDatagram(n, hello, pair.atA);
    return 0;
  });
  const auto after = pair.peerOf(pair.b, pair.a);
  EXPECT_EQ(after.secret, before.secret);
  EXPECT_EQ(after.window, before.window);
  EXPECT_FALSE(after.pending);
  EXPECT_EQ(kindsOf(pair.b.scripted->sent).welcomes, 1);
}

TEST(MeshHandshake, ANewExchangeKeyFromALinkedPeerWaitsAsPendingUntilAFrameUsesIt) {
  NodePair pair;
  pair.meet(pair.a, pair.b);
  greetFrom(pair.a, keyOf(pair.b));
  pair.settle();
  const auto linkedAtB = pair.peerOf(pair.b, pair.a);
  const auto linkedAtA = pair.peerOf(pair.a, pair.b);
  // A takes its link down on its own side and greets again with a new key.
  pair.advance(1);
  pair.a.on([&](MeshNode& n) {
    Hooks::dropLink(n, keyOf(pair.b), true);
    Hooks::sendHello(n, keyOf(pair.b));
    return 0;
  });
  pair.carry(pair.a, pair.b);
  const auto pendingAtB = pair.peerOf(pair.b, pair.a);
  ASSERT_TRUE(pendingAtB.pending);
  EXPECT_EQ(pendingAtB.secret, linkedAtB.secret);
  // A frame under the old key is still taken, and the key stays pending.
  const Data oldFrame = Wire::seal(Wire::LinkKind::getPeers, Data(), linkedAtA.theirLink,
                                   pendingAtB.window.highest + 1, *linkedAtA.secret);
  pair.b.on([&](MeshNode& n) {
    Hooks::onDatagram(n, oldFrame, pair.atA);
    return 0;
  });
  EXPECT_EQ(pair.peerOf(pair.b, pair.a).window.highest, pendingAtB.window.highest + 1);
  EXPECT_TRUE(pair.peerOf(pair.b, pair.a).pending);
  // A's first frame under the new key (its ping after the welcome) promotes it.
  pair.settle();
  const auto promoted = pair.peerOf(pair.b, pair.a);
  EXPECT_FALSE(promoted.pending);
  EXPECT_NE(promoted.secret, linkedAtB.secret);
  expectLinkedTogether(pair);
}

TEST(MeshHandshake, AnOutdatedWelcomeLinksNothingAndGreetsAgain) {
  NodePair pair;
  pair.meet(pair.a, pair.b);
  greetFrom(pair.a, keyOf(pair.b));
  pair.carry(pair.a, pair.b);  // B answers the first hello
  const auto oldWelcome = std::move(pair.b.scripted->sent);
  pair.b.scripted->sent.clear();
  // Meanwhile A dropped its key for B and greeted with a new one.
  pair.advance(1);
  pair.a.on([&](MeshNode& n) {
    auto& peer = Hooks::peers(n).at(keyOf(pair.b));
    peer.exchange.reset();
    peer.exchangeSent = false;
    Hooks::sendHello(n, keyOf(pair.b));
    return 0;
  });
  pair.a.scripted->sent.clear();
  for (const auto& d : oldWelcome)
    pair.a.on([&](MeshNode& n) {
      Hooks::onDatagram(n, d.bytes, pair.atB);
      return 0;
    });
  EXPECT_FALSE(pair.peerOf(pair.a, pair.b).linked);
  EXPECT_EQ(kindsOf(pair.a.scripted->sent).hellos, 1);
}

TEST(MeshHandshake, AWelcomeEchoingNoLiveHelloIsIgnored) {
  NodePair pair;
  pair.meet(pair.a, pair.b);
  greetFrom(pair.a, keyOf(pair.b));
  pair.carry(pair.a, pair.b);
  pair.advance(30);
  pair.carry(pair.b, pair.a);
  EXPECT_FALSE(pair.peerOf(pair.a, pair.b).linked);
}

TEST(MeshHandshake, ProfilesFollowTheWithheldRule) {
  NodeSetup withProfile = linkSetup(2);
  withProfile.card.profile = toData("rider profile");
  NodePair pair(linkSetup(1), withProfile);
  pair.meet(pair.a, pair.b);
  greetFrom(pair.a, keyOf(pair.b));
  pair.carry(pair.a, pair.b);
  // A welcome to a peer that is not linked leaves the profile out.
  const auto welcome = Wire::peek(pair.b.scripted->sent.front().bytes);
  ASSERT_TRUE(welcome);
  EXPECT_TRUE(Handshake::decode(welcome->payload)->withheld);
  pair.carry(pair.b, pair.a);
  EXPECT_TRUE(pair.peerOf(pair.a, pair.b).card->profile.empty());
  // The card re-sent once the link is up carries it.
  pair.settle();
  EXPECT_EQ(pair.peerOf(pair.a, pair.b).card->profile, toData("rider profile"));
  EXPECT_TRUE(pair.peerOf(pair.a, pair.b).withholds);
}

TEST(MeshHandshake, HelloAdmissionFollowsLinkAndObserverLimits) {
  struct Case {
    const char* name;
    NodeRole nodeRole;
    NodeRole greeterRole;
    std::uint8_t greeterChannel;
    float greeterPosition;
    int active;
    int observers;
    bool wanted;
    bool accepted;
  };
  // maxLinks 8, maxObservers 2; this node rides channel 3 at 0.
  const Case cases[] = {
      {"another channel, 18 active", NodeRole::peer, NodeRole::peer, 5, 0, 18, 0, false, false},
      {"another channel, 17 active", NodeRole::peer, NodeRole::peer, 5, 0, 17, 0, false, true},
      {"same channel 500 away, 25 active", NodeRole::peer, NodeRole::peer, 3, 500, 25, 0, false, true},
      {"same channel 500 away, 26 active", NodeRole::peer, NodeRole::peer, 3, 500, 26, 0, false, false},
      {"same channel 700 away, 18 active", NodeRole::peer, NodeRole::peer, 3, 700, 18, 0, false, false},
      {"a relay node, 30 active", NodeRole::relay, NodeRole::peer, 5, 0, 30, 0, false, true},
      {"a wanted peer, 30 active", NodeRole::peer, NodeRole::peer, 5, 0, 30, 0, true, true},
      {"a third observer", NodeRole::peer, NodeRole::observer, 0, 0, 2, 2, false, false},
      {"a second observer", NodeRole::peer, NodeRole::observer, 0, 0, 2, 1, false, true},
      {"an eighth observer at a relay", NodeRole::relay, NodeRole::observer, 0, 0, 7, 7, false, true},
      {"a ninth observer at a relay", NodeRole::relay, NodeRole::observer, 0, 0, 8, 8, false, false},
      {"any observer at an observer", NodeRole::observer, NodeRole::observer, 0, 0, 9, 9, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NodeSetup setup = linkSetup(1, c.nodeRole);
    setup.config.maxLinks = 8;
    setup.config.maxObservers = 2;
    NodeHarness h(setup);
    h.start();
    const Greeter g(200);
    h.on([&](MeshNode& n) {
      Hooks::setLocal(n, 3, 0);
      for (int i = 0; i < c.active; ++i) {
        const Data key(32, static_cast<std::uint8_t>(i + 1));
        auto& peer = Hooks::link(n, key, linkPair(n.identity(), g.identity).mine, 1, std::nullopt);
        if (i < c.observers) peer.card = NodeCard{NodeRole::observer, "test", "", 0, {}};
      }
      if (c.wanted) Hooks::peers(n).try_emplace(g.key(), g.key(), "dht", 0.0).first->second.wanted = true;
      return 0;
    });
    Handshake hs = g.handshake();
    hs.card.role = c.greeterRole;
    hs.channel = c.greeterChannel;
    if (c.greeterChannel) hs.position = c.greeterPosition;
    h.on([&](MeshNode& n) {
      Hooks::handleWire(n, g.hello(1, bigHello, &hs), Endpoint::fromV4(0x2E000005, 1), std::nullopt);
      return 0;
    });
    EXPECT_EQ(kindsOf(h.scripted->sent).welcomes, c.accepted ? 1 : 0);
  }
}

TEST(MeshHandshake, RingDistanceFoldsAroundALoop) {
  NodeSetup setup = linkSetup();
  setup.config.loopLength = [](std::uint8_t channel) -> std::optional<float> {
    if (channel == 1) return 1000.0f;
    return std::nullopt;
  };
  NodeHarness h(setup);
  h.on([](MeshNode& n) {
    EXPECT_FLOAT_EQ(Hooks::ringDistance(n, 50, 980, 1), 70);
    EXPECT_FLOAT_EQ(Hooks::ringDistance(n, 50, 980, 2), 930);
    EXPECT_FLOAT_EQ(Hooks::ringDistance(n, 2950, 100, 1), 150);
    return 0;
  });
}

TEST(MeshHandshake, APaddedHelloGrowsToTheFullCardPlus128OrTo1092) {
  struct Case {
    std::size_t profile;
    bool withProfile;
  };
  for (const Case c : {Case{0, false}, Case{200, false}, Case{900, false}, Case{1020, true}}) {
    SCOPED_TRACE(c.profile);
    NodeSetup setup = linkSetup();
    setup.card.profile = Data(c.profile, 7);
    NodeHarness h(setup);
    h.on([&](MeshNode& n) {
      const std::size_t full = Hooks::ownHandshake(n, false).encoded().size();
      const std::size_t bare = Hooks::ownHandshake(n, !c.withProfile).encoded().size();
      const auto hello = Hooks::makeHello(n, true, std::nullopt, c.withProfile);
      const auto plain = Hooks::makeHello(n, false, std::nullopt, c.withProfile);
      const std::size_t expected = std::max(bare, std::min<std::size_t>(full + 128, 1092));
      EXPECT_EQ(hello->size() - Wire::signedOverhead, expected);
      EXPECT_EQ(plain->size() - Wire::signedOverhead, bare);
      EXPECT_LE(hello->size(), std::max<std::size_t>(1200, bare + Wire::signedOverhead));
      return 0;
    });
  }
}

}  // namespace
}  // namespace rivok::testing
