#include "RivokNet/Store/GossipStore.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "Support/HexData.hpp"

namespace rivok {
namespace {

using testing::hexData;

Data gossipID(std::uint64_t n) {
  Data id;
  appendBE(id, n);
  return id;
}

// Offers a durable item of `size` raw bytes stamped `ageSeconds` before `now`.
bool offerGossip(GossipStore& store, std::uint64_t n, double now, double ageSeconds,
                 const Data& writer = Data{1}, std::size_t size = 10, std::uint8_t channel = 0,
                 bool everywhere = false, bool durable = true) {
  const auto time = static_cast<std::uint64_t>((now - ageSeconds) * 1000.0);
  return store.insert(gossipID(n), Data(size, 0xAB), channel, everywhere, durable, time, now, writer);
}

TEST(GossipStore, IdIsTheFirstEightBytesOfSha256) {
  // SHA-256("abc") begins ba7816bf8f01cfea.
  EXPECT_EQ(GossipStore::id(asBytes("abc")), hexData("ba7816bf8f01cfea"));
}

TEST(GossipStore, OffersAreRememberedAndDuplicatesRefused) {
  GossipStore store(1200, 30);
  const double now = 100000;
  EXPECT_TRUE(offerGossip(store, 1, now, 10, Data{1}, 10, 0, false, /*durable*/ false));
  EXPECT_FALSE(offerGossip(store, 1, now, 10));  // seen, even though it was not held
  EXPECT_TRUE(store.contains(gossipID(1)));
  EXPECT_FALSE(store.raw(gossipID(1)));
  EXPECT_EQ(store.count(), 0);

  EXPECT_TRUE(offerGossip(store, 2, now, 10));
  EXPECT_EQ(store.raw(gossipID(2)), Data(10, 0xAB));
  EXPECT_FALSE(offerGossip(store, 2, now, 10));
  EXPECT_EQ(store.count(), 1);
  EXPECT_EQ(store.bytes, 10);
}

TEST(GossipStore, LimitsRefuseWithoutEvicting) {
  struct Case {
    const char* name;
    void (*setUp)(GossipStore&, double now);
    double age;
    std::size_t size;
    Data writer;
    bool held;
  };
  const auto nothing = [](GossipStore&, double) {};
  const auto fillBytes = [](GossipStore& s, double now) {
    s.maxBytes = 100;
    offerGossip(s, 900, now, 1, Data{9}, 90);
  };
  const auto fillWriter = [](GossipStore& s, double now) {
    for (std::uint64_t i = 0; i < 100; ++i) offerGossip(s, 1000 + i, now, 1, Data{7});
  };
  const auto fillEntries = [](GossipStore& s, double now) {
    s.maxEntries = 5;
    for (std::uint64_t i = 0; i < 5; ++i)
      offerGossip(s, 2000 + i, now, 1, Data{static_cast<std::uint8_t>(i)});
  };
  const Case cases[] = {
      {"just inside keep", nothing, 1199.9, 10, Data{1}, true},
      {"exactly keep old", nothing, 1200.0, 10, Data{1}, false},
      {"just inside maxAhead", nothing, -119.9, 10, Data{1}, true},
      {"exactly maxAhead ahead", nothing, -120.0, 10, Data{1}, false},
      {"bytes reach the limit exactly", fillBytes, 1, 10, Data{1}, true},
      {"bytes pass the limit", fillBytes, 1, 11, Data{1}, false},
      {"writer at its quota", fillWriter, 1, 10, Data{7}, false},
      {"empty writer has no quota", fillWriter, 1, 10, Data{}, true},
      {"store full", fillEntries, 1, 10, Data{1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GossipStore store(1200, 30);
    const double now = 1000000;
    c.setUp(store, now);
    const auto before = store.count();
    EXPECT_TRUE(offerGossip(store, 1, now, c.age, c.writer, c.size));
    EXPECT_EQ(store.raw(gossipID(1)).has_value(), c.held);
    EXPECT_EQ(store.count(), before + (c.held ? 1 : 0));
  }
}

TEST(GossipStore, PruneDropsOldItemsAndForgetsIds) {
  GossipStore store(1200, 30);
  const double start = 10000;
  offerGossip(store, 1, start, 0, Data{5});                       // held, will age out
  offerGossip(store, 2, start, 0, Data{5}, 10, 0, false, false);  // seen only
  offerGossip(store, 3, start + 1000, 0, Data{6});                // held, still fresh later
  ASSERT_EQ(store.count(), 2);

  // 200 s after the first offers: nothing is old enough to drop, the
  // not-held id is forgotten, the held ones stay remembered.
  store.prune(start + 200);
  EXPECT_EQ(store.count(), 2);
  EXPECT_TRUE(store.contains(gossipID(1)));
  EXPECT_FALSE(store.contains(gossipID(2)));

  // Item 1 is now more than keep old: it leaves with its writer and bucket.
  store.prune(start + 1200.5);
  EXPECT_FALSE(store.raw(gossipID(1)));
  EXPECT_EQ(store.count(), 1);
  EXPECT_FALSE(store.perWriter.contains(Data{5}));
  EXPECT_EQ(store.perWriter.at(Data{6}), 1);
  EXPECT_EQ(store.buckets.size(), 1u);
  EXPECT_EQ(store.bytes, 10);
  // Its id is no longer held, so it is remembered for 180 s only, from its
  // first offer: already forgotten.
  EXPECT_FALSE(store.contains(gossipID(1)));
  EXPECT_TRUE(offerGossip(store, 1, start + 1201, 1));  // new again

  // Before keep has passed since 1970 the cut-off is 0: nothing is dropped.
  GossipStore early(1200, 30);
  early.insert(gossipID(9), Data{1}, 0, false, true, 0, 100, Data{});
  early.prune(100);
  EXPECT_EQ(early.count(), 1);
}

TEST(GossipStore, AnIdForgottenWhileItsItemIsHeldIsNotCountedTwice) {
  GossipStore store(1200, 30);
  const double now = 50000;
  // Stamped 100 s ahead: held until now + 1300, but its id is remembered
  // only until now + 1260.
  offerGossip(store, 1, now, -100);
  store.prune(now + 1270);
  ASSERT_FALSE(store.contains(gossipID(1)));
  ASSERT_TRUE(store.raw(gossipID(1)));
  EXPECT_TRUE(offerGossip(store, 1, now + 1270, -100 + 1270));
  EXPECT_EQ(store.count(), 1);
  EXPECT_EQ(store.bytes, 10);
  EXPECT_EQ(store.perWriter.at(Data{1}), 1);
}

TEST(GossipStore, BucketsFollowTheTimeStamp) {
  GossipStore store(1200, 30);
  EXPECT_EQ(store.bucketOf(29999), 0u);
  EXPECT_EQ(store.bucketOf(30000), 1u);
  // Beyond 32 bits of quotient, the low 32 bits.
  EXPECT_EQ(store.bucketOf(30000ULL * ((1ULL << 32) + 5)), 5u);
}

TEST(GossipDigests, SummaryIsOrderFreeAndCountsTheChannel) {
  const double now = 3000000;
  std::vector<std::uint64_t> order(40);
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = 0x1000 + i * 7919;
  GossipStore a(1200, 30), b(1200, 30);
  std::mt19937 shuffle(7);
  auto shuffled = order;
  std::shuffle(shuffled.begin(), shuffled.end(), shuffle);
  for (std::size_t i = 0; i < order.size(); ++i) {
    const double age = static_cast<double>(order[i] % 300);
    a.insert(gossipID(order[i]), Data{1}, 3, false, true, static_cast<std::uint64_t>((now - age) * 1000), now,
             Data{});
  }
  for (std::size_t i = 0; i < shuffled.size(); ++i) {
    const double age = static_cast<double>(shuffled[i] % 300);
    b.insert(gossipID(shuffled[i]), Data{1}, 3, false, true, static_cast<std::uint64_t>((now - age) * 1000),
             now, Data{});
  }
  const auto summary = a.summary(3, 48);
  EXPECT_EQ(summary, b.summary(3, 48));
  EXPECT_TRUE(std::is_sorted(summary.begin(), summary.end(),
                             [](const auto& x, const auto& y) { return x.bucket > y.bucket; }));
  EXPECT_TRUE(a.differing(b.summary(3, 48), 3).empty());
  // Channel 4 sees nothing of channel 3 until an everywhere item arrives.
  EXPECT_TRUE(a.summary(4, 48).empty());
  a.insert(gossipID(1), Data{1}, 9, true, true, static_cast<std::uint64_t>(now * 1000), now, Data{});
  ASSERT_EQ(a.summary(4, 48).size(), 1u);
  EXPECT_EQ(a.summary(4, 48)[0].checksum, 1u);
  EXPECT_EQ(a.summary(3, 2).size(), 2u);
}

TEST(GossipDigests, DifferingJudgesTheFirstDigestOfABucket) {
  GossipStore store(1200, 30);
  const double now = 600;  // bucket 20
  store.insert(gossipID(5), Data{1}, 0, false, true, 600000, now, Data{});
  const GossipStore::Digest own{20, 1, 5};
  EXPECT_TRUE(store.differing({own, {20, 9, 9}}, 0).empty());
  EXPECT_EQ(store.differing({{20, 9, 9}, own}, 0), (std::vector<std::uint32_t>{20}));
  EXPECT_EQ(store.differing({{3, 1, 1}, {30, 1, 1}}, 0), (std::vector<std::uint32_t>{30, 20, 3}));
  const GossipStore empty(1200, 30);
  EXPECT_TRUE(empty.differing({}, 0).empty());
  EXPECT_EQ(empty.differing({{1, 1, 1}, {7, 1, 1}}, 0), (std::vector<std::uint32_t>{7, 1}));
}

TEST(GossipDigests, RangesTileTheIdSpace) {
  GossipStore store(1200, 30);
  for (std::uint64_t i = 1; i <= 250; ++i) {
    store.insert(gossipID(i * 1000), Data{1}, 0, false, true, 1000, 10, Data{});
  }
  const auto ranges = store.ranges(0, 0, 120);
  ASSERT_EQ(ranges.size(), 3u);
  EXPECT_EQ(ranges[0].ids.size(), 120u);
  EXPECT_EQ(ranges[1].ids.size(), 120u);
  EXPECT_EQ(ranges[2].ids.size(), 10u);
  EXPECT_EQ(ranges[0].from, GossipStore::zeroID());
  EXPECT_EQ(ranges[0].upTo, gossipID(121 * 1000));
  EXPECT_EQ(ranges[1].from, gossipID(121 * 1000));
  EXPECT_EQ(ranges[1].upTo, gossipID(241 * 1000));
  EXPECT_EQ(ranges[2].upTo, GossipStore::topID());
  EXPECT_FALSE(ranges[0].covers(ranges[0].upTo));
  EXPECT_TRUE(ranges[1].covers(ranges[0].upTo));
  EXPECT_TRUE(ranges[2].covers(GossipStore::topID()));
  EXPECT_TRUE(ranges[2].covers(hexData("ffffffffffffffff00")));  // sorts after the top id
  for (const auto& range : ranges) {
    for (const Data& id : range.ids) EXPECT_TRUE(range.covers(id));
  }
  // Exactly the size, or an empty bucket: one range over everything.
  EXPECT_EQ(store.ranges(0, 0, 250).size(), 1u);
  const auto empty = store.ranges(77, 0, 120);
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_TRUE(empty[0].ids.empty());
  EXPECT_EQ(empty[0].upTo, GossipStore::topID());
}

TEST(GossipDigests, ReconcileSendsWhatTheyLackAndWantsWhatWeNeverSaw) {
  GossipStore store(1200, 30);
  for (std::uint64_t i : {10, 20, 30}) {
    store.insert(gossipID(i), Data{1}, 0, false, true, 1000, 10, Data{});
  }
  // A refused item: seen, not held.
  store.maxEntries = 3;
  store.insert(gossipID(40), Data{1}, 0, false, true, 1000, 10, Data{});
  ASSERT_FALSE(store.raw(gossipID(40)));

  const GossipStore::IDRange all{
      0, GossipStore::zeroID(), GossipStore::topID(), {gossipID(10), gossipID(20), gossipID(30)}};
  EXPECT_EQ(store.reconcile(all, 0), GossipStore::Reconciled{});

  const GossipStore::IDRange part{0, gossipID(15), gossipID(35), {gossipID(50), gossipID(40), gossipID(20)}};
  const auto result = store.reconcile(part, 0);
  EXPECT_EQ(result.send, (std::vector<Data>{gossipID(30)}));  // 10 lies outside the range
  EXPECT_EQ(result.want, (std::vector<Data>{gossipID(50)}));  // 40 was refused, not wanted
}

TEST(GossipDigests, PayloadCodecs) {
  // Summary: the 80-digest cap, short payloads and the empty list.
  std::vector<GossipStore::Digest> digests;
  for (std::uint32_t i = 0; i < 100; ++i) digests.push_back({i, static_cast<std::uint16_t>(i), i * 3ULL});
  const Data summary = GossipStore::encode(digests, 7);
  EXPECT_EQ(summary.size(), 2u + 14 * 80);
  EXPECT_EQ(summary[1], 80);
  const auto decoded = GossipStore::decodeSummary(summary);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->first, 7);
  EXPECT_EQ(decoded->second, std::vector(digests.begin(), digests.begin() + 80));
  EXPECT_EQ(GossipStore::decodeSummary(hexData("0700"))->second.size(), 0u);
  EXPECT_FALSE(GossipStore::decodeSummary(Data(15, 0x01)));
  EXPECT_FALSE(GossipStore::decodeSummary(Data{7}));

  // Ids: bounds of other lengths are written as the zero and top ids.
  const GossipStore::IDRange range{9, Data{1}, Data{}, {gossipID(1), gossipID(2)}};
  const Data ids = GossipStore::encode(range, 4);
  EXPECT_EQ(ids.size(), 22u + 16);
  const auto back = GossipStore::decodeRange(ids);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->first, 4);
  EXPECT_EQ(back->second, (GossipStore::IDRange{
                              9, GossipStore::zeroID(), GossipStore::topID(), {gossipID(1), gossipID(2)}}));
  EXPECT_FALSE(GossipStore::decodeRange(Data(21, 0)));
  EXPECT_TRUE(GossipStore::decodeRange(Data(22, 0)));
  Data cut = ids;
  cut.pop_back();
  EXPECT_FALSE(GossipStore::decodeRange(cut));

  // Want: 8-byte ids only, at most the limit; decoding stops at a short id.
  const Data want =
      GossipStore::encode(std::vector<Data>{gossipID(1), Data{1, 2}, gossipID(2), gossipID(3)}, 2);
  EXPECT_EQ(want, hexData("02 0000000000000001 0000000000000002"));
  Data three = hexData("03");
  for (int i = 0; i < 20; ++i) three.push_back(static_cast<std::uint8_t>(i));
  EXPECT_EQ(GossipStore::decodeWanted(three).size(), 2u);
  EXPECT_TRUE(GossipStore::decodeWanted({}).empty());
}

}  // namespace
}  // namespace rivok
