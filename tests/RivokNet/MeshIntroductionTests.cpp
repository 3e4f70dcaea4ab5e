#include <gtest/gtest.h>

#include "MeshDiscoveryFixtures.hpp"

namespace rivok::testing {
namespace {

TEST(MeshIntroductions, ADirectPeerIsIntroducedToAnotherWithTwoFrames) {
  struct Case {
    const char* name;
    std::size_t payloadSize;
    std::function<void(MeshNode::Peer&)> asker;
    std::function<void(MeshNode::Peer&)> target;
    bool introduces;
  };
  const auto asIs = [](MeshNode::Peer&) {};
  const std::vector<Case> cases = {
      {"both direct, trailing bytes ignored", 40, asIs, asIs, true},
      {"short payload", 31, asIs, asIs, false},
      {"target relayed", 32, asIs, [](MeshNode::Peer& p) { p.relay = numberedKey(9); }, false},
      {"target not linked", 32, asIs, [](MeshNode::Peer& p) { p.linked = false; }, false},
      {"asker relayed", 32, [](MeshNode::Peer& p) { p.relay = numberedKey(9); }, asIs, false},
      {"target has no address to give", 32, asIs,
       [](MeshNode::Peer& p) { p.endpoint = endpointAt("127.0.0.1:7000"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PeerTable t;
    const Data asker = t.link(1, [&](MeshNode::Peer& p) {
      p.channel = 5;
      c.asker(p);
    });
    const Data target = t.link(2, c.target);
    t.link(3);
    t.takeFrames();
    Data payload = target;
    payload.resize(c.payloadSize, 0xEE);
    t.h.on([&](MeshNode& n) { return DiscoveryHooks::handleIntroduce(n, asker, payload), 0; });
    const auto frames = t.takeFrames();
    if (!c.introduces) {
      EXPECT_TRUE(frames.empty());
      continue;
    }
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].frame.kind, Wire::LinkKind::introduced);
    EXPECT_EQ(frames[0].to, PeerTable::addressOf(2));
    const auto told = PeerEntry::decode(frames[0].frame.payload);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].key, asker);
    EXPECT_EQ(told[0].channel, 5);
    EXPECT_EQ(told[0].endpoints, std::vector<Endpoint>{PeerTable::addressOf(1)});
    EXPECT_EQ(frames[1].frame.kind, Wire::LinkKind::peers);
    EXPECT_EQ(frames[1].to, PeerTable::addressOf(1));
    const auto answer = PeerEntry::decode(frames[1].frame.payload);
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer[0].key, target);
  }
}

TEST(MeshIntroductions, IntroducedPeersAreRecordedAndGreetedAtOnce) {
  PeerTable t;
  const Data introducer = t.link(1);
  const Data linked = t.link(2, [](MeshNode::Peer& p) {
    p.channel = 9;
    p.position = 1;
    p.via = {numberedKey(7)};
  });
  const Data stranger = numberedKey(30);
  const auto introduced = [&](const Data& key, std::vector<Endpoint> endpoints) {
    t.takeFrames();
    t.h.on([&](MeshNode& n) {
      const PeerEntry entry{key, NodeRole::relay, true, 4, 250, std::move(endpoints)};
      DiscoveryHooks::handleIntroduced(n, PeerEntry::encode(std::span(&entry, 1), 1136).data, introducer);
      return 0;
    });
    return kindsOf(t.h.scripted->sent).hellos;
  };
  const double now = t.h.clock.uptime();

  EXPECT_GE(introduced(stranger, {endpointAt("46.0.0.30:7000"), endpointAt("10.0.0.30:7000")}), 1);
  const auto fresh = *t.peer(stranger);
  EXPECT_EQ(fresh.source, "introduced");
  EXPECT_EQ(fresh.learnedFrom, introducer);
  EXPECT_EQ(fresh.via, std::vector<Data>{introducer});
  EXPECT_TRUE(fresh.wanted);
  EXPECT_DOUBLE_EQ(fresh.nextTry, now + 1);
  EXPECT_EQ(fresh.channel, 4);
  EXPECT_EQ(fresh.position, 250);
  EXPECT_FALSE(fresh.relays);  // not taken from an introduction
  // The introducer is not on our network: its private address stays out.
  EXPECT_EQ(fresh.candidates, std::vector<Endpoint>{endpointAt("46.0.0.30:7000")});
  EXPECT_EQ(t.h.scripted->sent.front().to, endpointAt("46.0.0.30:7000"));

  EXPECT_GE(introduced(linked, {endpointAt("46.0.0.31:7000")}), 1);
  const auto kept = *t.peer(linked);
  EXPECT_FALSE(kept.wanted);
  EXPECT_EQ(kept.nextTry, 0);
  EXPECT_EQ(kept.channel, 9);
  EXPECT_EQ(kept.position, 1);
  EXPECT_EQ(kept.via, (std::vector<Data>{introducer, numberedKey(7)}));
  EXPECT_EQ(kept.candidates, std::vector<Endpoint>{endpointAt("46.0.0.31:7000")});

  // From a local-network introducer private addresses count.
  t.h.on([&](MeshNode& n) { return Hooks::peers(n).at(introducer).lan = true; });
  introduced(stranger, {endpointAt("10.0.0.32:7000")});
  EXPECT_EQ(t.peer(stranger)->candidates.front(), endpointAt("10.0.0.32:7000"));

  // Own, banned and unlearnable keys are skipped.
  const Data banned = numberedKey(31);
  t.h.on([&](MeshNode& n) {
    Hooks::defences(n).banned[banned] = 1e12;
    DiscoveryHooks::setLearned(n, 0, introducer, 256);
    return 0;
  });
  introduced(banned, {endpointAt("46.0.0.33:7000")});
  introduced(t.h.node->identity().publicKey(), {endpointAt("46.0.0.34:7000")});
  introduced(numberedKey(32), {endpointAt("46.0.0.35:7000")});
  EXPECT_FALSE(t.peer(banned) || t.peer(numberedKey(32)) || t.peer(t.h.node->identity().publicKey()));
}

}  // namespace
}  // namespace rivok::testing
