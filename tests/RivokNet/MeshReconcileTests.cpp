#include <gtest/gtest.h>

#include <set>

#include "MeshGossipFixtures.hpp"

namespace rivok::testing {
namespace {

/// Holds an item in the node's store directly, as if it had come long ago.
Data holdItem(GossipNode& f, std::uint32_t writer, std::uint64_t time, std::uint8_t channel = 5) {
  const Data packet = itemPacket(throwawayWriter(writer), gossipItem(toData("r"), channel), time);
  const Data id = GossipStore::id(packet);
  f.h.on([&](MeshNode& n) {
    Hooks::store(n).insert(id, packet, channel, false, true, time, f.h.clock.wallTime(),
                           throwawayWriter(writer).publicKey());
    return 0;
  });
  return id;
}

/// Holds `count` cheap entries (ids only matter) in one 30 s bucket.
void holdIDs(GossipNode& f, std::uint32_t bucket, int count, std::uint32_t salt = 0) {
  f.h.on([&](MeshNode& n) {
    GossipStore& store = Hooks::store(n);
    const auto time = static_cast<std::uint64_t>(bucket) * 30000;
    for (int i = 0; i < count; ++i) {
      Data raw = toData("item");
      appendBE<std::uint32_t>(raw, bucket);
      appendBE<std::uint32_t>(raw, static_cast<std::uint32_t>(i) + salt);
      store.insert(GossipStore::id(raw), raw, 5, false, true, time, static_cast<double>(time) / 1000 + 1,
                   Data{});
    }
    return 0;
  });
}

TEST(MeshReconcile, SummaryPassChoosesPeersByRole) {
  const auto channelsSummarised = [](GossipNode& f) {
    f.h.on([](MeshNode& n) {
      Hooks::sendSummaries(n);
      return 0;
    });
    std::map<Data, std::uint8_t> out;
    for (const auto& frame : f.sent(Wire::LinkKind::summary)) {
      const auto decoded = GossipStore::decodeSummary(frame.payload);
      EXPECT_TRUE(decoded);
      if (decoded) out[frame.to] = decoded->first;
    }
    return out;
  };

  {
    // A rider: peers on its own channel and relays, at most two, about its own channel.
    GossipNode f;
    const std::set<Data> eligible = {f.addPeer(9), f.addPeer(10), f.addPeer(11, 6, NodeRole::relay)};
    f.addPeer(12, 6);
    f.addPeer(13, 0);
    std::set<Data> reached;
    for (int pass = 0; pass < 30; ++pass) {
      const auto out = channelsSummarised(f);
      EXPECT_EQ(out.size(), 2u);
      for (const auto& [key, channel] : out) {
        EXPECT_TRUE(eligible.contains(key));
        EXPECT_EQ(channel, 5);
        reached.insert(key);
      }
    }
    EXPECT_EQ(reached, eligible);  // the choice moves around

    f.h.on([](MeshNode& n) {
      Hooks::setPresence(n, 0, 0, std::nullopt);
      return 0;
    });
    EXPECT_TRUE(channelsSummarised(f).empty());
  }
  {
    // An observer: up to four peers on any channel but 0, each about its own.
    GossipNode f(linkSetup(1, NodeRole::observer));
    f.h.on([](MeshNode& n) {
      Hooks::setPresence(n, 0, 0, std::nullopt);
      return 0;
    });
    for (std::uint8_t i = 0; i < 6; ++i) f.addPeer(static_cast<std::uint8_t>(20 + i), i);
    for (int pass = 0; pass < 10; ++pass) {
      const auto out = channelsSummarised(f);
      EXPECT_EQ(out.size(), 4u);
      for (const auto& [key, channel] : out) {
        EXPECT_NE(channel, 0);
        EXPECT_EQ(key, identityFrom(static_cast<std::uint8_t>(20 + channel)).publicKey());
      }
    }
  }
}

TEST(MeshReconcile, AnswersAreCapped) {
  GossipNode f;
  const Data peer = f.addPeer(9);
  const auto summaryOf = [](const std::vector<GossipStore::Digest>& digests) {
    return GossipStore::encode(digests, 5);
  };
  const auto answer = [&](const Data& payload) {
    f.h.on([&](MeshNode& n) {
      Hooks::answerSummary(n, payload, peer);
      return 0;
    });
    return f.sent();
  };

  // Ten differing buckets of one item: ranges for the highest six only.
  for (std::uint32_t bucket = 100; bucket < 110; ++bucket) holdIDs(f, bucket, 1);
  auto out = answer(summaryOf({}));
  std::vector<std::uint32_t> buckets;
  for (const auto& frame : out) {
    ASSERT_EQ(frame.kind, Wire::LinkKind::ids);
    buckets.push_back(GossipStore::decodeRange(frame.payload)->second.bucket);
  }
  EXPECT_EQ(buckets, (std::vector<std::uint32_t>{109, 108, 107, 106, 105, 104}));

  // Equal digests: nothing to say.
  const auto ours = f.store().summary(5, 48);
  EXPECT_TRUE(answer(summaryOf(ours)).empty());
  EXPECT_TRUE(answer(toData("junk")).empty());

  // Buckets of 300 ids cut into ranges of 120: never more than twelve frames.
  for (std::uint32_t bucket = 200; bucket < 206; ++bucket) holdIDs(f, bucket, 300);
  out = answer(summaryOf({}));
  EXPECT_EQ(out.size(), 12u);
  for (const auto& frame : out) EXPECT_LE(GossipStore::decodeRange(frame.payload)->second.ids.size(), 120u);
}

TEST(MeshReconcile, RangesAndWantsSendAtMostTheirShare) {
  GossipNode f;
  const Data peer = f.addPeer(9);
  const std::uint64_t now = f.nowMillis();
  std::vector<Data> held;
  for (std::uint32_t i = 0; i < 50; ++i) held.push_back(holdItem(f, i + 1, now - 1000));
  std::sort(held.begin(), held.end());
  const std::uint32_t bucket = f.store().bucketOf(now - 1000);
  const auto handle = [&](Wire::LinkKind kind, const Data& payload) {
    f.h.on([&](MeshNode& n) {
      if (kind == Wire::LinkKind::ids) Hooks::handleIDs(n, payload, peer);
      if (kind == Wire::LinkKind::want) Hooks::handleWant(n, payload, peer);
      return 0;
    });
    return f.sent();
  };
  const auto range = [&](std::vector<Data> ids) {
    GossipStore::IDRange r;
    r.bucket = bucket;
    r.from = GossipStore::zeroID();
    r.upTo = GossipStore::topID();
    std::sort(ids.begin(), ids.end());
    r.ids = std::move(ids);
    return GossipStore::encode(r, 5);
  };

  // The peer holds nothing here: we send it 30 of our 50, with hop count 0.
  auto out = handle(Wire::LinkKind::ids, range({}));
  ASSERT_EQ(out.size(), 30u);
  for (const auto& frame : out) {
    EXPECT_EQ(frame.kind, Wire::LinkKind::gossip);
    EXPECT_EQ(frame.payload[0], 0);
  }
  // It holds all of ours: nothing. Ids we lack and none of ours: one want.
  EXPECT_TRUE(handle(Wire::LinkKind::ids, range(held)).empty());
  std::vector<Data> unknown = held;
  for (int i = 0; i < 3; ++i) unknown.push_back(Data(8, static_cast<std::uint8_t>(0xF0 + i)));
  out = handle(Wire::LinkKind::ids, range(unknown));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].kind, Wire::LinkKind::want);
  EXPECT_EQ(GossipStore::decodeWanted(out[0].payload).size(), 3u);

  // A want of 50 held ids and one unknown: the first 40 held are sent.
  std::vector<Data> wanted = {Data(8, 0x01)};
  wanted.insert(wanted.end(), held.begin(), held.end());
  out = handle(Wire::LinkKind::want, GossipStore::encode(wanted, 255));
  EXPECT_EQ(out.size(), 39u);
  EXPECT_TRUE(handle(Wire::LinkKind::ids, toData("junk")).empty());
}

/// Two nodes linked to each other by hand; the test carries their datagrams.
struct LinkedPair {
  LinkedPair() : a(linkSetup(1)), b(linkSetup(2)) {
    const LinkPair keys = a.h.on([&](MeshNode& n) { return linkPair(n.identity(), b.h.node->identity()); });
    join(a, b, keys.mine, atB);
    join(b, a, keys.theirs, atA);
  }
  static void join(GossipNode& at, GossipNode& other, const LinkSecret& secret, const Endpoint& where) {
    const Data key = other.key();
    const std::uint32_t theirLink = other.h.on([&](MeshNode& n) { return Hooks::ownLinkID(n, at.key()); });
    at.h.on([&](MeshNode& n) {
      Hooks::link(n, key, secret, theirLink, where).cardSent = true;
      Hooks::linkIndex(n)[Hooks::ownLinkID(n, key)] = key;
      Hooks::peers(n).at(key).channel = 5;
      return 0;
    });
  }
  std::size_t carry(GossipNode& from, GossipNode& to, const Endpoint& source) {
    auto sent = std::move(from.h.scripted->sent);
    from.h.scripted->sent.clear();
    for (const auto& datagram : sent) {
      to.h.on([&](MeshNode& n) {
        Hooks::onDatagram(n, datagram.bytes, source);
        return 0;
      });
    }
    return sent.size();
  }
  void settle() {
    for (int round = 0; round < 50; ++round) {
      if (carry(a, b, atA) + carry(b, a, atB) == 0) return;
    }
  }

  static inline const Endpoint atA = Endpoint::fromV4(0x2E000101, 7000);
  static inline const Endpoint atB = Endpoint::fromV4(0x2E000202, 7000);
  GossipNode a;
  GossipNode b;
};

TEST(MeshReconcile, APartitionHealsWithinAFewPasses) {
  LinkedPair pair;
  const std::uint64_t now = pair.a.nowMillis();
  std::set<Data> all;
  // Items written while the two could not hear each other, in three buckets.
  for (std::uint32_t i = 0; i < 150; ++i) all.insert(holdItem(pair.a, 1000 + i, now - 1000 * (i % 90)));
  for (std::uint32_t i = 0; i < 60; ++i) all.insert(holdItem(pair.b, 5000 + i, now - 1000 * (i % 90)));
  const auto holdsAll = [&](GossipNode& f) {
    const GossipStore store = f.store();
    return std::all_of(all.begin(), all.end(), [&](const Data& id) { return store.raw(id).has_value(); });
  };

  int passes = 0;
  while (passes < 10 && !(holdsAll(pair.a) && holdsAll(pair.b))) {
    ++passes;
    pair.a.h.tickAfter(3.1);
    pair.b.h.tickAfter(3.1);
    pair.settle();
  }
  EXPECT_TRUE(holdsAll(pair.a));
  EXPECT_TRUE(holdsAll(pair.b));
  EXPECT_LE(passes, 6);
  // Mended items arrive with hop count 0 and are reported, not spread again.
  EXPECT_EQ(pair.a.items.size(), 60u);
  EXPECT_EQ(pair.b.items.size(), 150u);
}

}  // namespace
}  // namespace rivok::testing
