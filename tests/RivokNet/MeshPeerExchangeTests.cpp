#include <gtest/gtest.h>

#include <limits>

#include "MeshDiscoveryFixtures.hpp"

namespace rivok::testing {
namespace {

std::vector<Data> keysOf(const std::vector<PeerEntry>& entries) {
  std::vector<Data> keys;
  for (const PeerEntry& entry : entries) keys.push_back(entry.key);
  return keys;
}

NodeCard cardAs(NodeRole role) {
  return NodeCard{role, "test", "tests", 0, {}};
}

TEST(MeshPeerExchange, OffersNearestOnTheRecipientsChannelFirst) {
  PeerTable t;
  const auto at = [](std::uint8_t channel, float position, bool relays = false) {
    return [=](MeshNode::Peer& p) {
      p.channel = channel;
      p.position = position;
      p.relays = relays;
    };
  };
  const Data recipient = t.link(1, at(3, 1000));
  const Data far = t.link(2, at(3, 1100));
  const Data near = t.link(3, at(3, 1050));
  const Data elsewhere = t.link(4, at(5, 10, true));
  const Data plain = t.link(5, at(6, 0));
  // On the recipient's channel but at no finite distance: ranked with the rest.
  const Data lost = t.link(6, at(3, std::numeric_limits<float>::infinity(), true));
  const Data unknown = t.link(7, at(3, std::numeric_limits<float>::quiet_NaN()));
  // Never offered: relayed, without an endpoint, an observer, loopback only.
  t.link(8, [](MeshNode::Peer& p) { p.relay = numberedKey(1); });
  t.link(9, [](MeshNode::Peer& p) { p.endpoint.reset(); });
  t.link(10, [](MeshNode::Peer& p) { p.card = cardAs(NodeRole::observer); });
  t.link(11, [](MeshNode::Peer& p) { p.endpoint = endpointAt("127.0.0.1:5000"); });

  const auto offers = [&] {
    return t.h.on([&](MeshNode& n) { return keysOf(DiscoveryHooks::peerEntries(n, recipient)); });
  };
  const auto slice = [](const std::vector<Data>& keys, std::size_t from, std::size_t to) {
    return std::set<Data>(keys.begin() + static_cast<std::ptrdiff_t>(from),
                          keys.begin() + static_cast<std::ptrdiff_t>(to));
  };
  const auto offered = offers();
  ASSERT_EQ(offered.size(), 6u);
  EXPECT_EQ(std::vector<Data>(offered.begin(), offered.begin() + 2), (std::vector<Data>{near, far}));
  // Then relays first; equal ones in no particular order.
  EXPECT_EQ(slice(offered, 2, 4), (std::set<Data>{elsewhere, lost}));
  EXPECT_EQ(slice(offered, 4, 6), (std::set<Data>{plain, unknown}));

  // A recipient on no channel gets relay-capable peers first, and that is all.
  t.h.on([&](MeshNode& n) { return Hooks::peers(n).at(recipient).channel = 0; });
  const auto byRelays = offers();
  ASSERT_EQ(byRelays.size(), 6u);
  EXPECT_EQ(slice(byRelays, 0, 2), (std::set<Data>{elsewhere, lost}));
}

TEST(MeshPeerExchange, EntriesGiveGlobalAddressesThenOneLocal) {
  struct Case {
    const char* name;
    std::optional<Endpoint> endpoint;
    std::vector<Endpoint> candidates;
    std::vector<Endpoint> expected;  // empty: no entry
  };
  const std::vector<Case> cases = {
      {"loopback dropped",
       std::nullopt,
       {endpointAt("127.0.0.1:5000"), endpointAt("10.0.0.2:5000")},
       {endpointAt("10.0.0.2:5000")}},
      {"loopback only", std::nullopt, {endpointAt("127.0.0.1:5000")}, {}},
      {"globals before the local one",
       std::nullopt,
       {endpointAt("203.0.113.1:1"), endpointAt("203.0.113.2:2"), endpointAt("192.168.0.2:3"),
        endpointAt("203.0.113.3:4")},
       {endpointAt("203.0.113.1:1"), endpointAt("203.0.113.2:2"), endpointAt("203.0.113.3:4")}},
      {"endpoint first, once, one local",
       endpointAt("46.0.0.9:7000"),
       {endpointAt("10.0.0.3:1"), endpointAt("46.0.0.9:7000"), endpointAt("10.0.0.4:1")},
       {endpointAt("46.0.0.9:7000"), endpointAt("10.0.0.3:1")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeshNode::Peer peer(numberedKey(1), "pex", 0);
    peer.endpoint = c.endpoint;
    peer.candidates = c.candidates;
    const auto entry = DiscoveryHooks::peerEntry(peer);
    if (c.expected.empty()) {
      EXPECT_FALSE(entry);
      continue;
    }
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->endpoints, c.expected);
  }

  MeshNode::Peer relay(numberedKey(2), "pex", 0);
  relay.endpoint = endpointAt("46.0.0.2:7000");
  relay.relays = true;
  relay.channel = 4;
  relay.position = 12.5f;
  EXPECT_EQ(DiscoveryHooks::peerEntry(relay)->role, NodeRole::peer);  // card unknown
  relay.card = cardAs(NodeRole::relay);
  EXPECT_EQ(*DiscoveryHooks::peerEntry(relay),
            (PeerEntry{numberedKey(2), NodeRole::relay, true, 4, 12.5f, {endpointAt("46.0.0.2:7000")}}));
}

/// A frame's worth of entries, as a teacher would send them.
Data listOf(const std::vector<PeerEntry>& entries) {
  return PeerEntry::encode(entries, 1136).data;
}

PeerEntry entryFor(const Data& key, std::vector<Endpoint> endpoints, std::uint8_t channel = 2) {
  return PeerEntry{key, NodeRole::peer, true, channel, 50, std::move(endpoints)};
}

TEST(MeshPeerExchange, ListsTeachNewPeersAndRefreshKnownOnes) {
  PeerTable t;
  const Data teacher = t.link(1);
  const Data other = t.link(2);
  const Data linked = t.link(3, [](MeshNode::Peer& p) { p.channel = 9; });
  const Data own = t.h.node->identity().publicKey();
  const Data banned = numberedKey(50);
  t.h.on([&](MeshNode& n) { return Hooks::defences(n).banned[banned] = 1e12; });
  const Data fresh = numberedKey(40);
  const auto handle = [&](const Data& from, const std::vector<PeerEntry>& entries) {
    t.h.on([&](MeshNode& n) {
      DiscoveryHooks::handlePeers(n, listOf(entries), from);
      return 0;
    });
  };
  const std::size_t before = t.h.on([](MeshNode& n) { return Hooks::peers(n).size(); });
  handle(teacher, {entryFor(own, {endpointAt("46.0.0.1:1")}), entryFor(banned, {endpointAt("46.0.0.2:1")})});
  EXPECT_EQ(t.h.on([](MeshNode& n) { return Hooks::peers(n).size(); }), before);

  handle(teacher, {entryFor(fresh, {endpointAt("46.0.0.5:1"), endpointAt("192.168.1.5:1")}),
                   entryFor(linked, {endpointAt("46.0.0.6:1")}, 4)});
  auto learned = *t.peer(fresh);
  EXPECT_EQ(learned.source, "pex");
  EXPECT_EQ(learned.learnedFrom, teacher);
  EXPECT_EQ(learned.via, std::vector<Data>{teacher});
  EXPECT_EQ(learned.candidates,
            std::vector<Endpoint>{endpointAt("46.0.0.5:1")});  // the teacher is not on our network
  EXPECT_EQ(learned.channel, 2);
  EXPECT_TRUE(learned.relays);
  EXPECT_FALSE(learned.linked || learned.wanted);
  EXPECT_EQ(DiscoveryHooks::learnedBy(*t.h.node, teacher), 1);
  // A linked peer keeps what its own link says; only its teachers change.
  const auto stillLinked = *t.peer(linked);
  EXPECT_EQ(stillLinked.channel, 9);
  EXPECT_TRUE(stillLinked.candidates.empty());
  EXPECT_EQ(stillLinked.via, std::vector<Data>{teacher});

  // The latest teacher goes to the front of `via`; a local one's private addresses count.
  t.h.on([&](MeshNode& n) { return Hooks::peers(n).at(other).lan = true; });
  handle(other, {entryFor(fresh, {endpointAt("192.168.1.7:1")}, 3)});
  learned = *t.peer(fresh);
  EXPECT_EQ(learned.via, (std::vector<Data>{other, teacher}));
  EXPECT_EQ(learned.candidates,
            (std::vector<Endpoint>{endpointAt("192.168.1.7:1"), endpointAt("46.0.0.5:1")}));
  EXPECT_EQ(learned.channel, 3);
  EXPECT_EQ(learned.learnedFrom, teacher);
}

TEST(MeshPeerExchange, LearningCapsHoldPerTeacherAndInTotal) {
  struct Case {
    NodeRole role;
    std::int64_t total;
    std::int64_t byTeacher;
    bool learns;
  };
  const std::vector<Case> cases = {
      {NodeRole::peer, 4095, 255, true},    {NodeRole::peer, 100, 256, false},
      {NodeRole::peer, 4096, 0, false},     {NodeRole::relay, 4096, 256, true},
      {NodeRole::relay, 19999, 4095, true}, {NodeRole::observer, 100, 4096, false},
      {NodeRole::relay, 20000, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.role) << " " << c.total << " " << c.byTeacher);
    PeerTable t(c.role);
    const Data teacher = t.link(1);
    const Data known = numberedKey(20);
    t.h.on([&](MeshNode& n) {
      DiscoveryHooks::handlePeers(n, listOf({entryFor(known, {endpointAt("46.0.0.20:1")})}), teacher);
      DiscoveryHooks::setLearned(n, c.total, teacher, c.byTeacher);
      DiscoveryHooks::handlePeers(n,
                                  listOf({entryFor(numberedKey(21), {endpointAt("46.0.0.21:1")}),
                                          entryFor(known, {endpointAt("46.0.0.22:1")})}),
                                  teacher);
      return 0;
    });
    EXPECT_EQ(t.peer(numberedKey(21)).has_value(), c.learns);
    EXPECT_EQ(DiscoveryHooks::learnedTotal(*t.h.node), c.total + (c.learns ? 1 : 0));
    // A record already held is refreshed whatever the caps say.
    EXPECT_EQ(t.peer(known)->candidates.front(), endpointAt("46.0.0.22:1"));
  }
}

TEST(MeshPeerExchange, ObserversKeepWhatEachPeerReaches) {
  PeerTable t(NodeRole::observer);
  const Data teacher = t.link(1);
  // 70 fresh keys and the node's own, over several frames (29 empty entries fill one).
  const auto tell = [&](std::uint32_t from, std::uint32_t count, bool withOwn) {
    std::vector<PeerEntry> entries;
    for (std::uint32_t i = 0; i < count; ++i) entries.push_back(entryFor(numberedKey(from + i), {}));
    if (withOwn) entries.push_back(entryFor(t.h.node->identity().publicKey(), {}));
    t.h.on([&](MeshNode& n) {
      for (std::size_t at = 0; at < entries.size(); at += 20) {
        const std::vector<PeerEntry> part(
            entries.begin() + static_cast<std::ptrdiff_t>(at),
            entries.begin() + static_cast<std::ptrdiff_t>(std::min(at + 20, entries.size())));
        DiscoveryHooks::handlePeers(n, listOf(part), teacher);
      }
      return 0;
    });
  };
  const auto reaches = [&] { return t.peer(teacher)->reaches; };
  tell(100, 40, false);
  t.h.clock.advance(10);
  tell(200, 30, true);
  // 70 listed: the 64 latest stay, the own key is never one.
  auto held = reaches();
  ASSERT_EQ(held.size(), 64u);
  for (std::uint32_t i = 0; i < 30; ++i) EXPECT_TRUE(held.contains(numberedKey(200 + i)));
  EXPECT_FALSE(held.contains(t.h.node->identity().publicKey()));

  // 150 s after the first listing a list with nothing in it prunes those.
  t.h.clock.advance(140);
  t.h.on([&](MeshNode& n) { return DiscoveryHooks::handlePeers(n, listOf({}), teacher), 0; });
  EXPECT_EQ(reaches().size(), 30u);
}

TEST(MeshPeerExchange, GetPeersIsAnsweredInAtMostFourFrames) {
  PeerTable t(NodeRole::observer);
  const Data asker = t.link(1);
  for (std::uint32_t i = 2; i <= 101; ++i) {
    // Three addresses each, so a frame holds few entries.
    t.link(i, [i](MeshNode::Peer& p) {
      p.candidates = {Endpoint(0x20010DB800000000ULL + i, 1, 7000),
                      Endpoint(0x20010DB800000000ULL + i, 2, 7000)};
    });
  }
  t.link(102, [](MeshNode::Peer& p) { p.card = cardAs(NodeRole::observer); });
  t.takeFrames();
  t.h.on([&](MeshNode& n) { return DiscoveryHooks::answerGetPeers(n, asker), 0; });
  const auto frames = t.takeFrames();
  ASSERT_EQ(frames.size(), 4u);
  std::vector<Data> sent;
  for (const auto& f : frames) {
    EXPECT_EQ(f.frame.kind, Wire::LinkKind::peers);
    EXPECT_EQ(f.to, PeerTable::addressOf(1));
    EXPECT_LE(f.frame.payload.size(), 1136u);
    for (const PeerEntry& entry : PeerEntry::decode(f.frame.payload)) sent.push_back(entry.key);
  }
  // The table's order from the front, neither the asker nor the observer.
  ASSERT_LT(sent.size(), 100u);
  for (std::size_t i = 0; i < sent.size(); ++i)
    EXPECT_EQ(sent[i], numberedKey(static_cast<std::uint32_t>(i + 2)));
}

TEST(MeshPeerExchange, ObserversCrawlAShareOfTheirPeersEachTime) {
  struct Case {
    std::uint32_t peers;
    std::size_t asked;
  };
  for (const Case c : {Case{1, 1}, Case{300, 20}, Case{700, 15}}) {
    SCOPED_TRACE(c.peers);
    PeerTable t(NodeRole::observer);
    for (std::uint32_t i = 1; i <= c.peers; ++i) t.link(i);
    t.link(c.peers + 1, [](MeshNode::Peer& p) { p.card = cardAs(NodeRole::observer); });
    t.takeFrames();
    std::set<Endpoint> asked;
    for (int crawl = 0; crawl < 2; ++crawl) {
      t.h.on([](MeshNode& n) { return DiscoveryHooks::askForPeers(n, 0), 0; });
      const auto frames = t.takeFrames();
      ASSERT_EQ(frames.size(), c.asked);
      for (const auto& f : frames) {
        EXPECT_EQ(f.frame.kind, Wire::LinkKind::getPeers);
        asked.insert(f.to);
      }
    }
    // Two crawls ask the first peers in key order, each once while the list lasts.
    EXPECT_EQ(asked.size(), std::min<std::size_t>(2 * c.asked, c.peers));
    EXPECT_TRUE(asked.contains(PeerTable::addressOf(1)));
    EXPECT_FALSE(asked.contains(PeerTable::addressOf(c.peers + 1)));
    EXPECT_EQ(DiscoveryHooks::crawlIndex(*t.h.node), static_cast<std::int64_t>((2 * c.asked) % c.peers));
  }
}

TEST(MeshPeerExchange, ExchangePassesArePacedAndBounded) {
  struct Case {
    const char* name;
    NodeRole role;
    std::uint32_t near;  // of 30 peers, how many ride near on the node's channel
    std::size_t recipients;
    double gap;
  };
  const std::vector<Case> cases = {
      {"plain", NodeRole::peer, 0, 6, 2},
      {"crowded", NodeRole::peer, 8, 6, 6},
      {"relay in a crowd", NodeRole::relay, 8, 24, 2},
      {"observer", NodeRole::observer, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PeerTable t(c.role);
    t.h.on([](MeshNode& n) { return Hooks::setLocal(n, 3, 100), 0; });
    for (std::uint32_t i = 1; i <= 30; ++i) {
      t.link(i, [&](MeshNode::Peer& p) {
        p.channel = i <= c.near ? 3 : 4;
        p.position = 450;  // 350 away: near
      });
    }
    t.link(31, [](MeshNode::Peer& p) { p.card = cardAs(NodeRole::observer); });
    t.link(32, [](MeshNode::Peer& p) { p.relay = numberedKey(1); });
    const double start = DiscoveryHooks::startedAt(*t.h.node);
    const auto pass = [&](double at) {
      t.takeFrames();
      t.h.on([&](MeshNode& n) { return DiscoveryHooks::exchangePeers(n, start + at), 0; });
      return t.takeFrames();
    };
    const auto first = pass(40);
    std::set<Endpoint> recipients;
    for (const auto& f : first) {
      EXPECT_EQ(f.frame.kind, Wire::LinkKind::peers);
      EXPECT_LE(PeerEntry::decode(f.frame.payload).size(), 24u);
      recipients.insert(f.to);
    }
    EXPECT_EQ(first.size(), c.recipients);
    EXPECT_EQ(recipients.size(), c.recipients);
    EXPECT_FALSE(recipients.contains(PeerTable::addressOf(31)));
    if (c.recipients == 0) continue;
    EXPECT_TRUE(pass(40 + c.gap).empty());
    EXPECT_EQ(pass(40 + c.gap + 0.05).size(), c.recipients);
  }

  // In its first 30 s even a crowded node exchanges every 2 s.
  PeerTable early;
  early.h.on([](MeshNode& n) { return Hooks::setLocal(n, 3, 100), 0; });
  for (std::uint32_t i = 1; i <= 8; ++i) early.link(i, [](MeshNode::Peer& p) { p.channel = 3; });
  const double start = DiscoveryHooks::startedAt(*early.h.node);
  early.h.on([&](MeshNode& n) { return DiscoveryHooks::exchangePeers(n, start + 3), 0; });
  early.takeFrames();
  early.h.on([&](MeshNode& n) { return DiscoveryHooks::exchangePeers(n, start + 5.1), 0; });
  EXPECT_EQ(early.takeFrames().size(), 6u);
}

TEST(MeshPeerExchange, SendPeersSkipsObservers) {
  PeerTable t;
  const Data watcher = t.link(1, [](MeshNode::Peer& p) { p.card = cardAs(NodeRole::observer); });
  const Data rider = t.link(2);
  t.link(3);
  t.takeFrames();
  t.h.on([&](MeshNode& n) {
    DiscoveryHooks::sendPeers(n, watcher);
    DiscoveryHooks::sendPeers(n, numberedKey(99));
    DiscoveryHooks::sendPeers(n, rider);
    return 0;
  });
  const auto frames = t.takeFrames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].to, PeerTable::addressOf(2));
  EXPECT_EQ(keysOf(PeerEntry::decode(frames[0].frame.payload)), std::vector<Data>{numberedKey(3)});

  PeerTable watching(NodeRole::observer);
  const Data peer = watching.link(1);
  watching.link(2);
  watching.takeFrames();
  watching.h.on([&](MeshNode& n) { return DiscoveryHooks::sendPeers(n, peer), 0; });
  EXPECT_TRUE(watching.takeFrames().empty());
}

TEST(MeshPeerExchange, FloodsOfFakeKeysStayWithinTheLearningCaps) {
  NodeHarness h(linkSetup());
  h.start();
  struct Teacher {
    Data key;
    LinkPair keys;
    Endpoint at;
    std::uint32_t counter = 0;
  };
  std::vector<Teacher> teachers;
  for (std::uint8_t i = 0; i < 20; ++i) {
    const Identity them = identityFrom(static_cast<std::uint8_t>(100 + i));
    Teacher teacher{them.publicKey(), h.on([&](MeshNode& n) { return linkPair(n.identity(), them); }),
                    Endpoint::fromV4(0x2E020000u + i, 7000)};
    h.on([&](MeshNode& n) {
      Hooks::link(n, teacher.key, teacher.keys.mine, 1, teacher.at).cardSent = true;
      Hooks::linkIndex(n)[Hooks::ownLinkID(n, teacher.key)] = teacher.key;
      return 0;
    });
    teachers.push_back(std::move(teacher));
  }
  std::uint32_t fake = 0;
  for (int round = 0; round < 20; ++round) {
    for (Teacher& teacher : teachers) {
      std::vector<PeerEntry> entries;
      for (int i = 0; i < 24; ++i, ++fake) {
        entries.push_back(entryFor(numberedKey(1000 + fake), {Endpoint::fromV4(0x2F000000u + fake, 7000)}));
      }
      h.on([&](MeshNode& n) {
        const Data frame =
            Wire::seal(Wire::LinkKind::peers, listOf(entries), Hooks::ownLinkID(n, teacher.key),
                       ++teacher.counter, teacher.keys.theirs);
        Hooks::handleWire(n, frame, teacher.at, std::nullopt);
        return 0;
      });
    }
    h.tickAfter(0.05);
  }
  h.on([&](MeshNode& n) {
    std::map<Data, std::int64_t> byTeacher;
    std::int64_t unlinked = 0;
    for (const auto& [key, peer] : Hooks::peers(n)) {
      if (peer.linked) continue;
      ++unlinked;
      if (peer.learnedFrom) ++byTeacher[*peer.learnedFrom];
    }
    // 9600 keys offered, 480 by each teacher: the caps are what holds them.
    EXPECT_EQ(unlinked, 4096);
    for (const auto& [teacher, count] : byTeacher) EXPECT_LE(count, 256);
    EXPECT_LE(Hooks::probes(n).size(), 2000u);
    DiscoveryHooks::rebuildLearned(n);
    EXPECT_EQ(DiscoveryHooks::learnedTotal(n), 4096);
    return 0;
  });
}

}  // namespace
}  // namespace rivok::testing
