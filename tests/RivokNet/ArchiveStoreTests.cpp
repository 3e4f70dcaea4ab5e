#include "RivokNet/Store/ArchiveStore.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "Support/HexData.hpp"

namespace rivok {
namespace {

using testing::hexData;

ArchiveStore::Record storeRecord(std::uint64_t time, const Data& writer = Data{1}, std::uint8_t topic = 1,
                                 std::size_t size = 100, std::uint8_t fill = 0) {
  Data raw(size, fill);
  appendBE(raw, time);
  return ArchiveStore::Record(raw, writer, topic, time);
}

ArchiveSlot slotAt(std::uint32_t leaf, std::uint64_t low) {
  return ArchiveSlot{static_cast<std::uint64_t>(leaf) << 52, low};
}

TEST(ArchiveSlots, DerivationAndMarkMatchAnIndependentSha256) {
  // Both pinned with Python's hashlib.
  const ArchiveSlot slot(Data(32, 7), 5, asBytes("ride-42"));
  EXPECT_EQ(slot, (ArchiveSlot{0x96d34efbff54e905ULL, 0xc22080ee72df08eaULL}));
  EXPECT_EQ(ArchiveStore::mark(ArchiveSlot{0x0123456789abcdefULL, 0xfedcba9876543210ULL}, 1700000000000ULL),
            0x2380af9e9a9898e0ULL);
  const auto record = storeRecord(1);
  const Data digest = sha256(record.raw);
  EXPECT_EQ(record.id, Data(digest.begin(), digest.begin() + 8));
}

TEST(ArchiveStoreInsert, OutcomesAndCounts) {
  ArchiveStore store;
  const ArchiveSlot slot = slotAt(3, 1);
  EXPECT_EQ(store.insert(storeRecord(10), slot), ArchiveStore::Outcome::stored(false));
  const auto root = store.root();
  EXPECT_EQ(store.insert(storeRecord(10), slot), ArchiveStore::Outcome::held());
  EXPECT_EQ(store.insert(storeRecord(9), slot), ArchiveStore::Outcome::held());
  EXPECT_EQ(store.root(), root);

  EXPECT_EQ(store.insert(storeRecord(11, Data{1}, 1, 150), slot), ArchiveStore::Outcome::stored(true));
  EXPECT_EQ(store.bytes, 158);
  EXPECT_EQ(store.count(), 1);
  EXPECT_EQ(store.root().count, 1u);
  EXPECT_NE(store.root().sum, root.sum);
  EXPECT_EQ(store.perWriter.at(Data{1}), 1);

  // Equal times: the larger id wins, whichever arrives first.
  const auto a = storeRecord(20, Data{1}, 1, 100, 0x00);
  const auto b = storeRecord(20, Data{1}, 1, 100, 0xFF);
  const auto& [larger, smaller] = a.id < b.id ? std::pair(b, a) : std::pair(a, b);
  for (const bool largerFirst : {true, false}) {
    ArchiveStore s;
    s.insert(largerFirst ? larger : smaller, slot);
    s.insert(largerFirst ? smaller : larger, slot);
    EXPECT_EQ(*s.record(slot), larger);
  }
}

TEST(ArchiveStoreInsert, Quotas) {
  struct Case {
    const char* name;
    std::int64_t maxPerWriter, maxPerExempt, maxRecords, maxBytes;
    bool exempt;
    int already;  // records of the writer held first
    ArchiveStore::Outcome::Kind expected;
  };
  using Kind = ArchiveStore::Outcome::Kind;
  const Case cases[] = {
      {"under the writer quota", 3, 10, 100, 100000, false, 2, Kind::stored},
      {"writer quota reached", 3, 10, 100, 100000, false, 3, Kind::writerFull},
      {"exempt writer past the quota", 3, 10, 100, 100000, true, 3, Kind::stored},
      {"exempt writer at its own quota", 3, 4, 100, 100000, true, 4, Kind::writerFull},
      {"no quota at all", 0, 0, 100, 100000, true, 0, Kind::writerFull},
      {"store full by count", 10, 10, 2, 100000, false, 2, Kind::full},
      {"store full by bytes", 10, 10, 100, 250, false, 2, Kind::full},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArchiveStore store;
    store.maxPerWriter = c.maxPerWriter;
    store.maxPerExempt = c.maxPerExempt;
    store.maxRecords = c.maxRecords;
    store.maxBytes = c.maxBytes;
    if (c.exempt) store.exempt = [](const Data&) { return true; };
    for (int i = 0; i < c.already; ++i) {
      ASSERT_TRUE(store.insert(storeRecord(1), slotAt(1, static_cast<std::uint64_t>(i))).isStored());
    }
    const auto before = store;
    const auto outcome = store.insert(storeRecord(2), slotAt(2, 0));
    EXPECT_EQ(outcome.kind, c.expected);
    if (!outcome.isStored()) {
      EXPECT_EQ(store.held, before.held);
    }
  }

  // A replacement past the byte budget keeps the old record.
  ArchiveStore store;
  store.maxBytes = 200;
  store.insert(storeRecord(1, Data{1}, 1, 100), slotAt(0, 0));
  EXPECT_EQ(store.insert(storeRecord(2, Data{1}, 1, 300), slotAt(0, 0)), ArchiveStore::Outcome::full());
  EXPECT_EQ(store.record(slotAt(0, 0))->time, 1u);
}

TEST(ArchiveStoreTree, DigestsDoNotDependOnTheOrderOfChanges) {
  // The same final contents reached by seeded random orders of inserts,
  // replacements and removals give the same digests at every node.
  std::vector<ArchiveSlot> slots;
  std::mt19937_64 random(42);
  for (int i = 0; i < 300; ++i) slots.push_back(ArchiveSlot{random(), random()});
  const auto build = [&](std::uint64_t seed) {
    std::mt19937_64 order(seed);
    auto shuffled = slots;
    std::shuffle(shuffled.begin(), shuffled.end(), order);
    ArchiveStore store;
    for (const auto& slot : shuffled) store.insert(storeRecord(5 + slot.lo % 3), slot);
    // Replace a third with newer versions, remove another third.
    std::shuffle(shuffled.begin(), shuffled.end(), order);
    for (const auto& slot : shuffled) {
      if (slot.hi % 3 == 0) store.insert(storeRecord(100), slot);
      if (slot.hi % 3 == 1) store.remove(slot);
    }
    return store;
  };
  const ArchiveStore a = build(1), b = build(2);
  EXPECT_EQ(a.leafDigests, b.leafDigests);
  EXPECT_EQ(a.midDigests, b.midDigests);
  EXPECT_EQ(a.topDigests, b.topDigests);
  EXPECT_EQ(a.root(), b.root());
  EXPECT_EQ(a.root().count, static_cast<std::uint32_t>(a.count()));
  for (std::size_t l = 0; l < ArchiveStore::leafCount; ++l) {
    ASSERT_TRUE(std::is_sorted(a.leaves[l].begin(), a.leaves[l].end()));
  }

  // Removing everything restores the empty tree exactly.
  ArchiveStore c = a;
  for (const auto& slot : c.slots()) c.remove(slot);
  EXPECT_EQ(c.root(), ArchiveStore::Digest{});
  EXPECT_EQ(c.topDigests, ArchiveStore().topDigests);
  EXPECT_TRUE(c.perWriter.empty());
  EXPECT_TRUE(c.perTopic.empty());
  EXPECT_EQ(c.bytes, 0);
}

TEST(ArchiveStoreTree, DigestQueriesAndDiffering) {
  ArchiveStore store;
  EXPECT_EQ(store.digests(0, 0)->size(), 16u);
  for (const auto& [level, node] : {std::pair{1, 16}, {2, 256}, {0, 1}, {3, 0}, {1, -1}}) {
    EXPECT_FALSE(store.digests(level, node));
    EXPECT_EQ(store.differing(level, node, std::vector<ArchiveStore::Digest>(16)).size(), 16u);
  }
  const ArchiveSlot slot = slotAt(0x123, 9);  // top 1, mid 0x12, leaf 0x123
  store.insert(storeRecord(1), slot);
  const std::vector<ArchiveStore::Digest> zeros(16);
  EXPECT_EQ(store.differing(0, 0, zeros), (std::vector<int>{1}));
  EXPECT_EQ(store.differing(1, 1, zeros), (std::vector<int>{2}));
  EXPECT_EQ(store.differing(2, 0x12, zeros), (std::vector<int>{3}));
  EXPECT_EQ(store.differing(0, 0, std::vector<ArchiveStore::Digest>(15)).size(), 16u);
  const auto top = *store.digests(0, 0);
  EXPECT_TRUE(store.differing(0, 0, std::vector(top.begin(), top.end())).empty());
}

TEST(ArchiveStoreTree, EntriesWantedAndCompare) {
  ArchiveStore store;
  for (std::uint64_t i = 1; i <= 5; ++i) store.insert(storeRecord(10 * i), slotAt(7, i * 10));
  using Entry = ArchiveStore::Entry;

  auto list = store.entries(7, slotAt(7, 15), 2);
  EXPECT_EQ(list.entries, (std::vector<Entry>{{slotAt(7, 20), 20}, {slotAt(7, 30), 30}}));
  EXPECT_TRUE(list.more);
  EXPECT_FALSE(store.entries(7, slotAt(7, 40), 5).more);
  list = store.entries(7, ArchiveSlot::zero(), 0);
  EXPECT_TRUE(list.entries.empty());
  EXPECT_TRUE(list.more);
  EXPECT_EQ(store.entries(4096, ArchiveSlot::zero(), 5), ArchiveStore::EntryList{});

  EXPECT_EQ(store.wanted({{slotAt(7, 10), 10}, {slotAt(7, 20), 21}, {slotAt(7, 11), 1}}),
            (std::vector<ArchiveSlot>{slotAt(7, 20), slotAt(7, 11)}));

  struct Case {
    const char* name;
    std::vector<Entry> theirs;
    ArchiveSlot from;
    bool more;
    std::vector<ArchiveSlot> want;
    std::vector<Entry> offer;
  };
  const Case cases[] = {
      {"their list empty: offer everything from the cursor",
       {},
       slotAt(7, 25),
       false,
       {},
       {{slotAt(7, 30), 30}, {slotAt(7, 40), 40}, {slotAt(7, 50), 50}}},
      {"more: nothing past their last slot is judged",
       {{slotAt(7, 20), 20}, {slotAt(7, 25), 1}},
       slotAt(7, 15),
       true,
       {slotAt(7, 25)},
       {}},
      {"versions decide, equal ones are skipped",
       {{slotAt(7, 30), 31}, {slotAt(7, 10), 9}, {slotAt(7, 20), 20}},
       ArchiveSlot::zero(),
       false,
       {slotAt(7, 30)},
       {{slotAt(7, 10), 10}, {slotAt(7, 40), 40}, {slotAt(7, 50), 50}}},
      {"entries of other leaves or below the cursor are ignored",
       {{slotAt(8, 1), 1}, {slotAt(7, 5), 1}},
       slotAt(7, 45),
       false,
       {},
       {{slotAt(7, 50), 50}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = store.compare(c.theirs, 7, c.from, c.more);
    EXPECT_EQ(result.want, c.want);
    EXPECT_EQ(result.offer, c.offer);
  }
}

TEST(ArchiveStoreTrim, OldestBeyondAKeep) {
  ArchiveStore store;
  for (std::uint64_t i = 0; i < 6; ++i) {
    store.insert(storeRecord(100 + i, Data{1}, static_cast<std::uint8_t>(i % 2)), slotAt(1, i));
  }
  EXPECT_EQ(store.oldest(0).size(), 6u);
  EXPECT_TRUE(store.oldest(6).empty());
  EXPECT_EQ(store.oldest(4), (std::vector<ArchiveSlot>{slotAt(1, 1), slotAt(1, 0)}));
  EXPECT_EQ(store.oldest(1, 1), (std::vector<ArchiveSlot>{slotAt(1, 3), slotAt(1, 1)}));
  EXPECT_TRUE(store.oldest(9, 0).empty());
}

TEST(ArchiveStoreDeliveries, TheBookOfOwnRecords) {
  ArchiveStore store;
  store.tracksDeliveries = true;
  const ArchiveSlot slot = slotAt(2, 2);
  const auto record = storeRecord(50);
  store.insert(record, slot);
  const Data peerA(32, 0xA), peerB(32, 0xB);

  EXPECT_EQ(store.noteTaken(record.id, peerA, 1000), slot);
  EXPECT_FALSE(store.noteTaken(record.id, peerA, 1001));
  EXPECT_FALSE(store.noteTaken(Data(8, 0), peerA, 1001));
  EXPECT_FALSE(store.isSettled(slot, 1010, 2, 604800));
  EXPECT_TRUE(store.isSettled(slot, 1000 + 604800, 2, 604800));
  EXPECT_FALSE(store.noteHeld(slot, 49, peerB, 1020));  // an older version
  EXPECT_TRUE(store.noteHeld(slot, 50, peerB, 1020));
  EXPECT_FALSE(store.noteHeld(slot, 60, peerB, 1020));  // already listed
  EXPECT_TRUE(store.isSettled(slot, 1020, 2, 604800));

  // A newer version is delivered anew.
  store.noteOffered(slot, 1030);
  EXPECT_EQ(store.deliveries.at(slot).lastOffered, 1030);
  const auto newer = storeRecord(60);
  store.insert(newer, slot);
  EXPECT_EQ(store.deliveries.at(slot), ArchiveStore::Delivery{});
  EXPECT_FALSE(store.slotOfID(record.id));
  EXPECT_EQ(store.slotOfID(newer.id), slot);

  // Saved deliveries come back only onto the same record.
  ArchiveStore::Delivery saved;
  saved.takenBy[peerA] = 5;
  store.restore(saved, slot, record.id);
  EXPECT_EQ(store.deliveries.at(slot), ArchiveStore::Delivery{});
  store.restore(saved, slot, newer.id);
  EXPECT_EQ(store.deliveries.at(slot), saved);

  // Removal clears the id and the book; a writer's last record takes its count.
  EXPECT_EQ(store.remove(slot), newer);
  EXPECT_FALSE(store.remove(slot));
  EXPECT_FALSE(store.slotOfID(newer.id));
  EXPECT_TRUE(store.deliveries.empty());
  EXPECT_EQ(store.writerCount(), 0);
}

}  // namespace
}  // namespace rivok
