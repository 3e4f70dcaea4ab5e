#include "RivokNet/Store/ArchiveLog.hpp"
#include "RivokNet/Store/ArchivePolicy.hpp"
#include "RivokNet/Store/ArchiveSlot.hpp"
#include "RivokNet/Store/ArchiveStore.hpp"
#include "RivokNet/Store/GossipStore.hpp"

#include <gtest/gtest.h>

#include "Support/TemporaryFolder.hpp"

#include <climits>
#include <type_traits>

namespace rivok {
namespace {

TEST(ArchiveRecords, LimitsStartAtTheirValues) {
  const ArchiveLimits limits;
  EXPECT_EQ(limits.maxRecord, 1100);
  EXPECT_EQ(limits.maxAhead, 600.0);
  EXPECT_EQ(limits.perWriter, 5000);
  EXPECT_EQ(limits.perExempt, 2000000);
  EXPECT_EQ(limits.maxRecords, 20000000);
  // Beyond a 32-bit integer: the field must not be narrowed anywhere.
  EXPECT_EQ(limits.maxBytes, 8000000000LL);
  static_assert(8000000000LL > INT32_MAX);
  EXPECT_EQ(limits.outboxMax, 10000);
  EXPECT_TRUE(limits.outboxPerTopic.empty());
}

TEST(ArchiveRecords, BudgetsStartAtTheirValuesAndThePolicyCarriesThem) {
  const ArchiveBudgets b;
  const double doubles[] = {b.intakePerSecond,        b.intakePerLink,  b.servePerSecond,   b.servePerLink,
                            b.clientPacketsPerSecond, b.offerGap,       b.reofferAfter,     b.settleAlone,
                            b.fetchTimeout,           b.inventoryEvery, b.antiEntropyEvery, b.firstSync,
                            b.catchUpPerSecond,       b.requestTimeout, b.awaitFor};
  const double expectedDoubles[] = {200.0, 20.0, 100.0, 20.0, 5.0,  5.0, 120.0, 604800.0,
                                    10.0,  5.0,  60.0,  5.0,  20.0, 5.0, 120.0};
  for (std::size_t i = 0; i < std::size(doubles); ++i) {
    EXPECT_EQ(doubles[i], expectedDoubles[i]) << "double field " << i;
  }
  const std::int64_t ints[] = {b.maxWaitingOffers, b.offerSize,      b.settleCopies, b.inventoryPackets,
                               b.catchUpWindow,    b.catchUpSources, b.getSize};
  const std::int64_t expectedInts[] = {64, 40, 2, 25, 4, 3, 16};
  for (std::size_t i = 0; i < std::size(ints); ++i) {
    EXPECT_EQ(ints[i], expectedInts[i]) << "integer field " << i;
  }
  EXPECT_EQ(b.offerWait, (SecondsRange{10.0, 90.0}));
  EXPECT_TRUE(b.offerWait.contains(10.0));
  EXPECT_TRUE(b.offerWait.contains(90.0));
  EXPECT_FALSE(b.offerWait.contains(90.000001));
  EXPECT_EQ(b.busyStretch, (SecondsRange{1.0, 1.5}));
  EXPECT_TRUE(b.busyStretch.contains(1.5));

  const ArchivePolicy policy(
      {1, 2}, [](std::uint8_t, const Data& body, const Data&) { return std::optional<Data>(body); });
  EXPECT_EQ(policy.topics, (std::set<std::uint8_t>{1, 2}));
  EXPECT_EQ(policy.subject(1, Data{7}, Data{8}), Data{7});
  EXPECT_FALSE(policy.exempt);
  EXPECT_EQ(policy.budgets, ArchiveBudgets{});
  EXPECT_EQ(policy.limits, ArchiveLimits{});
}

TEST(ArchiveRecords, FreshStoreHoldsTheEmptyDigestTree) {
  const ArchiveStore store;
  EXPECT_EQ(store.maxPerWriter, 5000);
  EXPECT_EQ(store.maxRecords, 20000000);
  EXPECT_FALSE(store.exempt);
  EXPECT_EQ(store.maxPerExempt, 2000000);
  EXPECT_EQ(store.maxBytes, 8000000000LL);
  EXPECT_FALSE(store.tracksDeliveries);
  EXPECT_TRUE(store.held.empty());
  EXPECT_TRUE(store.perWriter.empty());
  EXPECT_TRUE(store.perTopic.empty());
  EXPECT_EQ(store.bytes, 0);
  ASSERT_EQ(store.leaves.size(), 4096u);
  for (const auto& leaf : store.leaves) ASSERT_TRUE(leaf.empty());
  ASSERT_EQ(store.leafDigests.size(), 4096u);
  ASSERT_EQ(store.midDigests.size(), 256u);
  ASSERT_EQ(store.topDigests.size(), 16u);
  for (const auto* level : {&store.leafDigests, &store.midDigests, &store.topDigests}) {
    for (const auto& digest : *level) {
      ASSERT_EQ(digest.count, 0u);
      ASSERT_EQ(digest.sum, 0u);
    }
  }
  EXPECT_TRUE(store.byID.empty());
  EXPECT_TRUE(store.deliveries.empty());

  const ArchiveStore::Delivery delivery;
  EXPECT_TRUE(delivery.takenBy.empty());
  EXPECT_EQ(delivery.lastOffered, 0.0);
}

TEST(ArchiveRecords, SlotFormOrderLeafAndNext) {
  const ArchiveSlot slot{0xFFF0000000000001ULL, UINT64_MAX};
  EXPECT_EQ(hex(slot.data()), "fff0000000000001ffffffffffffffff");
  EXPECT_EQ(slot.description(), "fff0000000000001ffffffffffffffff");
  EXPECT_EQ(ArchiveSlot::fromData(slot.data()), slot);
  EXPECT_FALSE(ArchiveSlot::fromData(Data(15, 0)));
  EXPECT_FALSE(ArchiveSlot::fromData(Data(17, 0)));
  EXPECT_EQ(slot.leaf(), 4095u);
  EXPECT_EQ(ArchiveSlot::zero().leaf(), 0u);
  EXPECT_EQ(slot.next(), (ArchiveSlot{0xFFF0000000000002ULL, 0}));
  EXPECT_EQ((ArchiveSlot{1, 2}.next()), (ArchiveSlot{1, 3}));
  EXPECT_FALSE((ArchiveSlot{UINT64_MAX, UINT64_MAX}.next()));
  EXPECT_LT((ArchiveSlot{1, UINT64_MAX}), (ArchiveSlot{2, 0}));
  EXPECT_LT((ArchiveSlot{1, 1}), (ArchiveSlot{1, 2}));
}

TEST(ArchiveRecords, LogStartsClosedWithItsDefaults) {
  static_assert(!std::is_copy_constructible_v<ArchiveLog>);
  const testing::TemporaryFolder base;
  const ArchiveLog log(base.path() / "archive");
  EXPECT_EQ(log.folder, base.path() / "archive");
  EXPECT_FALSE(log.handle);
  EXPECT_GE(log.lockFD, 0);  // the lock is ours
  EXPECT_EQ(log.fileBytes, 0);
  EXPECT_FALSE(log.failed);
  EXPECT_EQ(log.compactAbove, 65536);
}

TEST(ArchiveRecords, GossipStoreTakesKeepAndBucketWidth) {
  const GossipStore store(1200.0, 30.0);
  EXPECT_EQ(store.keep, 1200.0);
  EXPECT_EQ(store.bucketSeconds, 30.0);
  EXPECT_EQ(store.maxAhead, 120.0);
  EXPECT_EQ(store.maxEntries, 5000);
  EXPECT_EQ(store.maxPerWriter, 100);
  EXPECT_EQ(store.maxBytes, 4000000);
  EXPECT_TRUE(store.perWriter.empty());
  EXPECT_EQ(store.bytes, 0);
  EXPECT_TRUE(store.seen.empty());
  EXPECT_TRUE(store.entries.empty());
  EXPECT_TRUE(store.buckets.empty());

  const GossipStore::Entry entry;
  EXPECT_TRUE(entry.raw.empty());
  EXPECT_EQ(entry.channel, 0);
  EXPECT_FALSE(entry.everywhere);
  EXPECT_EQ(entry.time, 0u);
  EXPECT_TRUE(entry.writer.empty());
}

}  // namespace
}  // namespace rivok
