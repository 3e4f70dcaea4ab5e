#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "ArchiveServiceFixtures.hpp"
#include "MeshGossipFixtures.hpp"
#include "Support/TemporaryFolder.hpp"

namespace rivok::testing {
namespace {

constexpr std::uint8_t intakeTopic = 9;

ArchiveStatus intakeStatus(NodeHarness& h) {
  return h.on([](MeshNode& n) { return ArchiveHooks::status(n); });
}

ArchiveRun& intakeRun(NodeHarness& h) {
  return *h.on([](MeshNode& n) { return &ArchiveHooks::run(n); });
}

GossipItem intakeItem(std::uint8_t topic, Data body) {
  GossipItem item;
  item.topic = topic;
  item.scope = GossipItem::Scope::durable();
  item.body = std::move(body);
  return item;
}

/// Runs what the owner's calls queued on the node.
void runQueued(NodeHarness& h) {
  h.on([](MeshNode&) { return 0; });
}

TEST(ArchiveIntake, RecordSealsOnlyWhatThePolicyArchives) {
  struct Case {
    const char* name;
    GossipItem item;
    bool sealed;
  };
  const Case cases[] = {
      {"archived", intakeItem(intakeTopic, Data{1, 2}), true},
      {"topic not archived", intakeItem(11, Data{1, 2}), false},
      {"no subject", intakeItem(intakeTopic, Data{}), false},
      {"body of 1,101 bytes", intakeItem(intakeTopic, Data(1101, 1)), false},
      {"body fits, packet does not", intakeItem(intakeTopic, Data(1090, 1)), false},
  };
  for (const Case& test : cases) {
    NodeHarness h(archiveSetup(std::nullopt, false));
    h.start();
    const auto raw = h.node->record(test.item);
    runQueued(h);
    EXPECT_EQ(raw.has_value(), test.sealed) << test.name;
    EXPECT_EQ(intakeStatus(h).stored, test.sealed ? 1 : 0) << test.name;
    if (!raw) continue;
    // The returned bytes are the record held: the gossip copy and the archive copy agree.
    std::vector<Data> held;
    h.node->archivedRecords([&](std::vector<Data> records) { held = std::move(records); });
    runQueued(h);
    EXPECT_EQ(held, std::vector<Data>{*raw});
  }
  NodeHarness off;  // no policy
  off.start();
  EXPECT_FALSE(off.node->record(intakeItem(intakeTopic, Data{1})));
}

TEST(ArchiveIntake, RecordsSealedBeforeTheStartWaitForIt) {
  NodeHarness h(archiveSetup(std::nullopt, false));
  ASSERT_TRUE(h.node->record(intakeItem(intakeTopic, Data{1})));
  ASSERT_TRUE(h.node->record(intakeItem(intakeTopic, Data{2})));
  std::vector<ArchiveStore::Entry> entries{{}};
  h.node->archivedEntries([&](std::vector<ArchiveStore::Entry> list) { entries = std::move(list); });
  runQueued(h);
  EXPECT_TRUE(entries.empty());
  EXPECT_EQ(intakeRun(h).early.size(), 2u);
  h.start();
  h.node->archivedEntries([&](std::vector<ArchiveStore::Entry> list) { entries = std::move(list); });
  runQueued(h);
  EXPECT_EQ(entries.size(), 2u);
}

TEST(ArchiveIntake, KeepTakesOnlyThisNodesGenuineRecords) {
  NodeHarness h(archiveSetup(std::nullopt, false));
  h.start();
  const Identity own = identityFrom(1);
  Data forged = archiveRecord(own, intakeTopic, 3, 1000);
  forged.back() ^= 0x01;
  EXPECT_FALSE(h.node->keep(archiveRecord(identityFrom(7), intakeTopic, 1, 1000)));
  EXPECT_FALSE(h.node->keep(forged));
  EXPECT_FALSE(h.node->keep(archiveRecord(own, 11, 1, 1000)));
  EXPECT_FALSE(h.node->keep(Data(200, 0xC4)));
  EXPECT_TRUE(h.node->keep(archiveRecord(own, intakeTopic, 2, 1000)));
  runQueued(h);
  EXPECT_EQ(intakeStatus(h).stored, 1);

  NodeHarness off;
  off.start();
  EXPECT_FALSE(off.node->keep(archiveRecord(own, intakeTopic, 2, 1000)));
}

TEST(ArchiveIntake, TheNewerRecordOfASlotStaysWhateverTheOrder) {
  const Identity own = identityFrom(1);
  const Data early = archiveRecord(own, intakeTopic, 1, 1000, 8);
  const Data late = archiveRecord(own, intakeTopic, 1, 2000, 8);
  // Equal times: the greater id wins.
  const Data twinA = archiveRecord(own, intakeTopic, 2, 3000, 8);
  const Data twinB = archiveRecord(own, intakeTopic, 2, 3000, 9);
  const Data twinWinner = ArchiveStore::Record(twinA, own.publicKey(), intakeTopic, 3000).id >
                                  ArchiveStore::Record(twinB, own.publicKey(), intakeTopic, 3000).id
                              ? twinA
                              : twinB;
  for (const bool reversed : {false, true}) {
    NodeHarness h(archiveSetup(std::nullopt, true));
    h.start();
    h.on([&](MeshNode& n) {
      for (const Data& raw : reversed ? std::vector<Data>{late, early, twinB, twinA}
                                      : std::vector<Data>{early, late, twinA, twinB}) {
        ArchiveHooks::archiveOwn(n, raw);
      }
      return 0;
    });
    const ArchiveStore& store = intakeRun(h).store;
    EXPECT_EQ(store.record(ArchiveSlot(own.publicKey(), intakeTopic, Data{1}))->raw, late);
    EXPECT_EQ(store.record(ArchiveSlot(own.publicKey(), intakeTopic, Data{2}))->raw, twinWinner);
    EXPECT_EQ(intakeStatus(h).refused, 0);
  }
}

TEST(ArchiveIntake, OnlyAServerReportsItsOwnRecords) {
  for (const bool server : {false, true}) {
    NodeHarness h(archiveSetup(std::nullopt, server));
    std::vector<ArchiveEvent> events;
    h.node->onArchive = [&](const ArchiveEvent& event) { events.push_back(event); };
    h.start();
    const auto raw = h.node->record(intakeItem(intakeTopic, Data{4, 5}));
    runQueued(h);
    ASSERT_EQ(events.size(), server ? 1u : 0u);
    if (!server) continue;
    const auto& archived = std::get<ArchiveEvent::Archived>(events[0].value);
    EXPECT_EQ(archived.raw, *raw);
    EXPECT_EQ(archived.item.body, (Data{4, 5}));
    EXPECT_EQ(archived.writer, h.node->identity().publicKey());
    EXPECT_EQ(archived.time, harnessMillis(h));
    EXPECT_EQ(intakeRun(h).fresh.size(), 1u);
    EXPECT_FALSE(intakeRun(h).fresh.begin()->second.from);
  }
}

TEST(ArchiveIntake, AClientsOwnRecordOlderThanTheHeldOneIsHeldNotStored) {
  // The wall clock went back: `record` still hands out the bytes.
  NodeHarness h(archiveSetup(std::nullopt, false));
  h.start();
  const auto first = h.node->record(intakeItem(intakeTopic, Data{1, 1}));
  h.clock.setWallTime(h.clock.wallTime() - 10);
  const auto second = h.node->record(intakeItem(intakeTopic, Data{1, 2}));
  runQueued(h);
  ASSERT_TRUE(first && second);
  const ArchiveStore& store = intakeRun(h).store;
  EXPECT_EQ(store.count(), 1);
  EXPECT_EQ(store.record(ArchiveSlot(h.node->identity().publicKey(), intakeTopic, Data{1}))->raw, *first);
}

TEST(ArchiveIntake, AFailedAcknowledgementSaveStopsTheLogUntilTheNextStart) {
  TemporaryFolder folder;
  NodeHarness h(archiveSetup(folder.path(), false));
  h.start();
  h.node->record(intakeItem(intakeTopic, Data{1}));
  runQueued(h);
  const std::int64_t written = logSize(folder.path());
  // A folder in the way of "acks.bin": its atomic replacement fails.
  std::filesystem::create_directories(logFolder(folder.path()) / "acks.bin" / "x");
  h.on([](MeshNode& n) {
    ArchiveHooks::saveDeliveries(n);
    return 0;
  });
  h.node->record(intakeItem(intakeTopic, Data{2}));
  runQueued(h);
  EXPECT_TRUE(intakeStatus(h).diskError);
  EXPECT_EQ(intakeStatus(h).stored, 2);
  EXPECT_EQ(logSize(folder.path()), written);
  h.node->stop();

  std::filesystem::remove_all(logFolder(folder.path()) / "acks.bin");
  NodeHarness again(archiveSetup(folder.path(), false));
  again.start();
  EXPECT_FALSE(intakeStatus(again).diskError);
  EXPECT_EQ(intakeStatus(again).stored, 1);  // the second record never reached the file
}

TEST(ArchiveIntake, GossipIsArchivedOnlyByAServerForAnArchivedTopic) {
  struct Case {
    const char* name;
    bool server;
    std::uint8_t topic;
    std::int64_t stored;
  };
  for (const Case& test : {Case{"server", true, intakeTopic, 1}, Case{"client", false, intakeTopic, 0},
                           Case{"topic not archived", true, 11, 0}}) {
    NodeSetup setup = linkSetup();
    setup.config.archive = archiveTestPolicy();
    setup.config.archives = test.server;
    GossipNode g(setup);
    const Data peer = g.addPeer(2);
    const Identity writer = identityFrom(9);
    const Data packet =
        itemPacket(writer, gossipItem(Data{7, 7}, 5, GossipItem::Scope::durable(), std::nullopt, test.topic),
                   g.nowMillis());
    g.accept(gossipFrame(3, packet), peer);
    const ArchiveStatus status = intakeStatus(g.h);
    EXPECT_EQ(status.stored, test.stored) << test.name;
    EXPECT_EQ(status.received, test.stored) << test.name;
    if (test.stored == 0) continue;
    const auto& fresh = intakeRun(g.h).fresh;
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(fresh.begin()->second.from, peer);
  }
}

struct GossipRecordCase {
  const char* name;
  double ahead;  // seconds past the wall clock
  bool stored;
  std::int64_t refused;
};

TEST(ArchiveIntake, GossipRecordsDatedTooFarAheadAreRefused) {
  for (const GossipRecordCase& test :
       {GossipRecordCase{"599 s ahead", 599, true, 0}, GossipRecordCase{"601 s ahead", 601, false, 1}}) {
    NodeHarness h(archiveSetup(std::nullopt, true));
    h.start();
    h.on([&](MeshNode& n) {
      ArchiveHooks::archiveRecord(
          n, archiveRecord(identityFrom(9), intakeTopic, 1, harnessMillis(h, test.ahead)), Data(32, 2));
      return 0;
    });
    EXPECT_EQ(intakeStatus(h).stored, test.stored ? 1 : 0) << test.name;
    EXPECT_EQ(intakeStatus(h).refused, test.refused) << test.name;
  }
}

TEST(ArchiveIntake, ThrowawayWritersMeetTheServersLimits) {
  ArchivePolicy policy = archiveTestPolicy();
  policy.limits.perWriter = 2;
  policy.limits.maxRecords = 5;
  NodeHarness h(archiveSetup(std::nullopt, true, policy));
  h.start();
  const Data peer(32, 2);
  const auto offer = [&](const Data& raw) {
    h.on([&](MeshNode& n) {
      ArchiveHooks::archiveRecord(n, raw, peer);
      return 0;
    });
  };
  const std::uint64_t now = harnessMillis(h);
  const Data overWriter = archiveRecord(throwawayWriter(0), intakeTopic, 3, now);
  offer(archiveRecord(throwawayWriter(0), intakeTopic, 1, now));
  offer(archiveRecord(throwawayWriter(0), intakeTopic, 2, now));
  offer(overWriter);  // a third of one writer: writerFull
  EXPECT_EQ(intakeStatus(h).refused, 1);
  for (std::uint32_t writer = 1; writer <= 4; ++writer) {
    offer(archiveRecord(throwawayWriter(writer), intakeTopic, 1, now));  // the fourth finds the store full
  }
  ArchiveStatus status = intakeStatus(h);
  EXPECT_EQ(status.stored, 5);
  EXPECT_EQ(status.refused, 2);
  EXPECT_EQ(status.received, 5);
  EXPECT_EQ(intakeRun(h).refused.size(), 2u);

  // The refused version is not taken up again; a newer one of that slot is
  // judged afresh (and refused again while the writer is full).
  offer(overWriter);
  EXPECT_EQ(intakeStatus(h).refused, 2);
  offer(archiveRecord(throwawayWriter(0), intakeTopic, 3, now + 1));
  EXPECT_EQ(intakeStatus(h).refused, 3);
}

TEST(ArchiveIntake, AnEmptyIntakeBucketDropsGossipUncounted) {
  ArchivePolicy policy = archiveTestPolicy();
  policy.budgets.intakePerSecond = 2;
  NodeHarness h(archiveSetup(std::nullopt, true, policy));
  h.start();
  h.on([&](MeshNode& n) {
    for (std::uint8_t subject = 1; subject <= 5; ++subject) {
      ArchiveHooks::archiveRecord(n, archiveRecord(identityFrom(9), intakeTopic, subject, harnessMillis(h)),
                                  Data(32, 2));
    }
    return 0;
  });
  EXPECT_EQ(intakeStatus(h).stored, 2);
  EXPECT_EQ(intakeStatus(h).refused, 0);
  h.clock.advance(1);
  h.on([&](MeshNode& n) {
    ArchiveHooks::archiveRecord(n, archiveRecord(identityFrom(9), intakeTopic, 6, harnessMillis(h)),
                                Data(32, 2));
    return 0;
  });
  EXPECT_EQ(intakeStatus(h).stored, 3);
}

TEST(ArchiveIntake, FreshNotesStopAtTheirCapButKeepUpdating) {
  NodeHarness h(archiveSetup(std::nullopt, true));
  h.start();
  h.on([](MeshNode& n) {
    for (std::uint64_t i = 0; i < 2001; ++i) ArchiveHooks::noteFresh(n, ArchiveSlot(0, i), 1, std::nullopt);
    ArchiveHooks::noteFresh(n, ArchiveSlot(0, 5), 9, Data(32, 3));
    return 0;
  });
  const auto& fresh = intakeRun(h).fresh;
  EXPECT_EQ(fresh.size(), 2000u);
  EXPECT_FALSE(fresh.contains(ArchiveSlot(0, 2000)));
  EXPECT_EQ(fresh.at(ArchiveSlot(0, 5)), (ArchiveRun::FreshNote{9, Data(32, 3)}));
}

TEST(ArchiveIntake, FetchReportsHeldRecordsAndQueuesTheRest) {
  NodeHarness h(archiveSetup(std::nullopt, false));
  std::vector<ArchiveEvent> events;
  h.node->onArchive = [&](const ArchiveEvent& event) { events.push_back(event); };
  h.node->fetch({ArchiveSlot(1, 1).data()});  // not started: nothing
  runQueued(h);
  h.start();
  EXPECT_TRUE(intakeRun(h).fetches.empty());

  const auto raw = h.node->record(intakeItem(intakeTopic, Data{8}));
  const Data held = MeshNode::slot(h.node->identity().publicKey(), intakeTopic, Data{8});
  std::vector<Data> slots{held, Data(15, 1), ArchiveSlot(0, 1).data(), ArchiveSlot(0, 1).data()};
  for (std::uint64_t i = 2; slots.size() < 5000; ++i) slots.push_back(ArchiveSlot(0, i).data());
  h.node->fetch(slots);
  runQueued(h);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<ArchiveEvent::Archived>(events[0].value).raw, *raw);
  // Of the first 4,096 slots (the short item is dropped before counting):
  // one held, one repeated, 4,094 new.
  const auto& fetches = intakeRun(h).fetches;
  EXPECT_EQ(fetches.size(), 4094u);
  EXPECT_EQ(fetches.at(ArchiveSlot(0, 1)), ArchiveRun::Fetch{});
  EXPECT_TRUE(fetches.contains(ArchiveSlot(0, 4094)));
  EXPECT_FALSE(fetches.contains(ArchiveSlot(0, 4095)));
}

TEST(ArchiveIntake, ASlotHashesThePrefixKeyTopicAndSubject) {
  const Data key(32, 0xAB);
  Data input = toData("rivok-slot");
  input.insert(input.end(), key.begin(), key.end());
  input.push_back(9);
  EXPECT_EQ(MeshNode::slot(key, 9, Data{}), prefix(sha256(input), 16));
  input.push_back(0x42);
  EXPECT_EQ(MeshNode::slot(key, 9, Data{0x42}), prefix(sha256(input), 16));
}

TEST(ArchiveIntake, RecordAndKeepWorkFromSeveralThreadsAtOnce) {
  NodeHarness h(archiveSetup(std::nullopt, false));
  h.start();
  std::atomic<int> kept{0};
  std::vector<std::thread> threads;
  for (std::uint8_t t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (std::uint8_t i = 0; i < 50; ++i) {
        const auto raw = h.node->record(intakeItem(intakeTopic, Data{static_cast<std::uint8_t>(t * 50 + i)}));
        if (raw && h.node->keep(*raw)) ++kept;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  runQueued(h);
  EXPECT_EQ(kept.load(), 200);
  std::vector<Data> records;
  h.node->archivedRecords([&](std::vector<Data> list) { records = std::move(list); });
  runQueued(h);
  ASSERT_EQ(records.size(), 200u);
  for (const Data& raw : records) EXPECT_TRUE(Wire::open(raw));
}

}  // namespace
}  // namespace rivok::testing
