#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ArchiveServiceFixtures.hpp"
#include "NetSimulationTestHooks.hpp"
#include "Support/TemporaryFolder.hpp"

namespace rivok::testing {
namespace {

constexpr std::uint8_t runTopic = 9;

ArchiveStatus runStatus(NodeHarness& h) {
  return h.on([](MeshNode& n) { return ArchiveHooks::status(n); });
}

ArchiveRun& runOf(NodeHarness& h) {
  return *h.on([](MeshNode& n) { return &ArchiveHooks::run(n); });
}

TEST(ArchiveRun, AFreshRunTakesItsBudgetsAndBuckets) {
  ArchivePolicy policy = archiveTestPolicy();
  policy.budgets.catchUpPerSecond = 0.5;  // below one: the sync bucket still holds a token
  policy.budgets.clientPacketsPerSecond = 3;
  policy.budgets.firstSync = 7;
  const ArchiveRun run(policy, true, 100);
  EXPECT_TRUE(run.server);
  EXPECT_FALSE(run.started);
  EXPECT_EQ(run.budgets, policy.budgets);
  EXPECT_EQ(run.sync.nextRound, 107);
  EXPECT_EQ(run.sync.rate.burst, 1);
  EXPECT_EQ(run.sendBucket.burst, 3);
  EXPECT_EQ(run.sendBucket.tokens(), 3);
  EXPECT_EQ(run.lastInventory, 100);
  EXPECT_EQ(run.freshCapacity(), 2000u);

  // The server flag counts only with a policy.
  const ArchiveRun off(std::nullopt, true, 0);
  EXPECT_FALSE(off.server);
  EXPECT_EQ(off.budgets, ArchiveBudgets());
}

TEST(ArchiveRun, RolesFollowTheConfiguration) {
  {
    NodeSetup setup;
    setup.config.archives = true;  // no policy: off whatever the flag says
    NodeHarness h(setup);
    h.start();
    EXPECT_FALSE(runOf(h).started);
    EXPECT_EQ(runStatus(h), ArchiveStatus());
  }
  {
    NodeHarness h(archiveSetup(std::nullopt, false));
    h.start();
    const ArchiveStatus status = runStatus(h);
    EXPECT_TRUE(status.enabled);
    EXPECT_FALSE(status.server);
    EXPECT_FALSE(status.diskError);
    EXPECT_EQ(status.diskBytes, 0);
    EXPECT_TRUE(runOf(h).store.tracksDeliveries);
    EXPECT_FALSE(runOf(h).log);
  }
  {
    ArchivePolicy policy = archiveTestPolicy();
    policy.limits.perWriter = 3;
    policy.limits.maxRecords = 50;
    policy.exempt = [](const Data&) { return true; };
    NodeHarness h(archiveSetup(std::nullopt, true, policy));
    h.start();
    const ArchiveStore& store = runOf(h).store;
    EXPECT_TRUE(runStatus(h).server);
    EXPECT_EQ(store.maxPerWriter, 3);
    EXPECT_EQ(store.maxRecords, 50);
    EXPECT_TRUE(store.exempt);
    EXPECT_FALSE(store.tracksDeliveries);
  }
}

TEST(ArchiveRun, LoadingKeepsOnlyRecordsTheRoleMayHold) {
  TemporaryFolder folder;
  const Identity own = identityFrom(1);
  const Identity other = identityFrom(7);
  Data forged = archiveRecord(own, runTopic, 3, 1000);
  forged.back() ^= 0x01;
  const std::vector<Data> records = {
      archiveRecord(own, runTopic, 1, 1000),        // kept by both roles
      archiveRecord(other, runTopic, 2, 1000),      // another writer: servers only
      forged,                                       // bad signature: nobody
      archiveRecord(own, 11, 4, 1000),              // topic not archived
      archiveRecord(own, runTopic, 5, 1000, 1200),  // longer than maxRecord
  };
  for (const bool server : {false, true}) {
    writeLog(folder.path(), records);
    NodeHarness h(archiveSetup(folder.path(), server));
    h.start();
    EXPECT_EQ(runStatus(h).stored, server ? 2 : 1) << "server " << server;
    EXPECT_EQ(runStatus(h).writers, server ? 2 : 1);
    h.node->stop();
  }
}

TEST(ArchiveRun, TheSignatureCheckAtLoadingFollowsTheNodesCryptoSetting) {
  TemporaryFolder folder;
  Data unsigned_ = archiveRecord(identityFrom(1), runTopic, 1, 1000);
  std::fill(unsigned_.end() - 64, unsigned_.end(), 0);
  for (const CryptoChecks checks : {CryptoChecks::enforced, CryptoChecks::skipped}) {
    writeLog(folder.path(), {unsigned_});
    auto net = MemorySwitch::create(0.01, 0.005, 0, 3);
    NetSimulationTestHooks::setCryptoChecks(*net, checks);
    NodeHarness h(archiveSetup(folder.path(), true),
                  net->makeTransport(MemorySwitch::NAT::open, false, false));
    h.start();
    EXPECT_EQ(runStatus(h).stored, checks == CryptoChecks::skipped ? 1 : 0);
    h.node->stop();
  }
}

TEST(ArchiveRun, ADamagedTailIsCutAndTheRecordsBeforeItLoad) {
  TemporaryFolder folder;
  const Identity own = identityFrom(1);
  const Data a = archiveRecord(own, runTopic, 1, 1000);
  const Data b = archiveRecord(own, runTopic, 2, 1000);
  const Data c = archiveRecord(own, runTopic, 3, 1000);
  const std::int64_t kept = static_cast<std::int64_t>(8 + a.size() + b.size());
  struct Case {
    const char* name;
    Data tail;
  };
  Data cut;
  appendBE<std::uint32_t>(cut, static_cast<std::uint32_t>(c.size()));
  cut.insert(cut.end(), c.begin(), c.begin() + 20);
  Data zero(4, 0);
  appendBE<std::uint32_t>(zero, static_cast<std::uint32_t>(c.size()));
  zero.insert(zero.end(), c.begin(), c.end());
  for (const Case& test : {Case{"record cut short", cut}, Case{"length 0 mid-log", zero}}) {
    writeLog(folder.path(), {a, b}, test.tail);
    NodeHarness h(archiveSetup(folder.path(), false));
    h.start();
    const ArchiveStatus status = runStatus(h);
    EXPECT_EQ(status.stored, 2) << test.name;
    EXPECT_EQ(status.diskBytes, kept) << test.name;
    EXPECT_FALSE(status.diskError) << test.name;
    EXPECT_EQ(logSize(folder.path()), kept) << test.name;
    h.node->stop();
  }
}

TEST(ArchiveRun, AClientsOutboxAndDeliveriesSurviveARestart) {
  TemporaryFolder folder;
  const Identity own = identityFrom(1);
  const Data serverA(32, 0xA1), serverB(32, 0xB2);
  NodeHarness h(archiveSetup(folder.path(), false));
  h.start();
  const std::uint64_t now = harnessMillis(h);
  h.on([&](MeshNode& n) {
    for (std::uint8_t subject = 1; subject <= 3; ++subject) {
      ArchiveHooks::archiveOwn(n, archiveRecord(own, runTopic, subject, now));
    }
    ArchiveRun& run = ArchiveHooks::run(n);
    const double wall = h.clock.wallTime();
    const auto slot = [&](std::uint8_t subject) {
      return ArchiveSlot(own.publicKey(), runTopic, Data{subject});
    };
    // Settled by two servers; settled alone eight days ago; taken once yesterday.
    run.store.deliveries[slot(1)].takenBy = {{serverA, wall}, {serverB, wall}};
    run.store.deliveries[slot(2)].takenBy = {{serverA, wall - 8 * 86400}};
    run.store.deliveries[slot(3)].takenBy = {{serverA, wall - 86400}};
  });
  EXPECT_EQ(runStatus(h).outboxDelivered, 2);
  EXPECT_EQ(runStatus(h).outboxPending, 1);
  h.node->stop();

  NodeHarness again(archiveSetup(folder.path(), false));
  again.start();
  const ArchiveStatus status = runStatus(again);
  EXPECT_EQ(status.stored, 3);
  EXPECT_EQ(status.outboxDelivered, 2);
  EXPECT_EQ(status.outboxPending, 1);
}

TEST(ArchiveRun, ASavedDeliveryOfAnotherRecordIsNotRestored) {
  TemporaryFolder folder;
  const Identity own = identityFrom(1);
  const Data older = archiveRecord(own, runTopic, 1, 1000);
  const ArchiveSlot slot(own.publicKey(), runTopic, Data{1});
  writeLog(folder.path(), {older});
  {
    ArchiveLog log(folder.path(), "test");
    ArchiveStore::Delivery delivery;
    delivery.takenBy[Data(32, 0xA1)] = 1.7e9;
    delivery.takenBy[Data(32, 0xB2)] = 1.7e9;
    log.saveAcks({{slot, ArchiveStore::Record(older, own.publicKey(), runTopic, 1000).id, delivery}});
  }
  // The same slot now holds a newer record further down the log.
  writeLog(folder.path(), {older, archiveRecord(own, runTopic, 1, 2000)});
  NodeHarness h(archiveSetup(folder.path(), false));
  h.start();
  EXPECT_EQ(runStatus(h).stored, 1);
  EXPECT_EQ(runStatus(h).outboxDelivered, 0);
}

TEST(ArchiveRun, AServerReloadsItsLog) {
  TemporaryFolder folder;
  NodeHarness h(archiveSetup(folder.path(), true));
  h.start();
  h.on([&](MeshNode& n) {
    for (std::uint8_t writer = 20; writer < 25; ++writer) {
      ArchiveHooks::archiveOwn(n, archiveRecord(identityFrom(1), runTopic, writer, 1000 + writer));
    }
  });
  const ArchiveStatus before = runStatus(h);
  h.node->stop();
  NodeHarness again(archiveSetup(folder.path(), true));
  again.start();
  const ArchiveStatus after = runStatus(again);
  EXPECT_EQ(after.stored, 5);
  EXPECT_EQ(after.bytes, before.bytes);
  EXPECT_EQ(after.diskBytes, before.diskBytes);
  EXPECT_EQ(after.byTopic, (std::map<std::uint8_t, std::int64_t>{{runTopic, 5}}));
}

TEST(ArchiveRun, TheFirstThousandEarlyRecordsAreTakenInAtTheStart) {
  // The whole body is the subject, so every record has a slot of its own.
  const ArchivePolicy policy(
      {runTopic}, [](std::uint8_t, const Data& body, const Data&) { return std::optional<Data>(body); });
  NodeHarness h(archiveSetup(std::nullopt, true, policy));
  const Identity own = identityFrom(1);
  std::vector<Data> bodies;
  h.on([&](MeshNode& n) {
    for (std::uint16_t i = 0; i < 1001; ++i) {
      GossipItem item;
      item.topic = runTopic;
      appendBE(item.body, i);
      bodies.push_back(item.body);
      ArchiveHooks::archiveOwn(n, *MeshNode::sign(item, own, 1000));
    }
  });
  EXPECT_EQ(runOf(h).early.size(), ArchiveRun::maxEarly);
  h.start();
  EXPECT_TRUE(runOf(h).early.empty());
  EXPECT_EQ(runStatus(h).stored, 1000);
  const ArchiveStore& store = runOf(h).store;
  EXPECT_TRUE(store.record(ArchiveSlot(own.publicKey(), runTopic, bodies[999])));
  EXPECT_FALSE(store.record(ArchiveSlot(own.publicKey(), runTopic, bodies[1000])));
}

TEST(ArchiveRun, CompactionWaitsForABigMostlyDeadLog) {
  TemporaryFolder folder;
  const Identity own = identityFrom(1);
  // Every version of two slots: only the newest of each is live.
  const auto history = [&](std::int64_t bytes) {
    std::vector<Data> records;
    std::int64_t total = 0;
    for (std::uint64_t version = 1; total < bytes; ++version) {
      records.push_back(archiveRecord(own, runTopic, static_cast<std::uint8_t>(version % 2), version, 600));
      total += static_cast<std::int64_t>(records.back().size()) + 4;
    }
    return records;
  };
  for (const bool big : {false, true}) {
    writeLog(folder.path(), history(big ? 70000 : 60000));
    const std::int64_t before = logSize(folder.path());
    NodeHarness h(archiveSetup(folder.path(), false));
    h.start();
    const ArchiveStatus status = runStatus(h);
    EXPECT_EQ(status.stored, 2);
    const std::int64_t live = status.bytes + 8;
    EXPECT_EQ(status.diskBytes, big ? live : before) << "big " << big;
    EXPECT_EQ(logSize(folder.path()), status.diskBytes);
    h.node->stop();
  }
}

TEST(ArchiveRun, TheOutboxKeepsTheNewestRecordsOfALimitedTopic) {
  TemporaryFolder folder;
  ArchivePolicy policy = archiveTestPolicy();
  policy.limits.outboxPerTopic[runTopic] = 3;
  const Identity own = identityFrom(1);
  NodeHarness h(archiveSetup(folder.path(), false, policy));
  h.start();
  h.on([&](MeshNode& n) {
    for (std::uint8_t subject = 1; subject <= 5; ++subject) {
      ArchiveHooks::archiveOwn(n, archiveRecord(own, runTopic, subject, 1000 + subject));
    }
    ArchiveHooks::archiveOwn(n, archiveRecord(own, 10, 1, 900));
  });
  const auto kept = [](NodeHarness& node) {
    std::set<std::uint64_t> times;
    for (const auto& record : runOf(node).store.records()) {
      if (record.topic == runTopic) times.insert(record.time);
    }
    return times;
  };
  EXPECT_EQ(kept(h), (std::set<std::uint64_t>{1003, 1004, 1005}));
  EXPECT_EQ(runStatus(h).byTopic.at(10), 1);
  h.node->stop();
  NodeHarness again(archiveSetup(folder.path(), false, policy));
  again.start();
  EXPECT_EQ(kept(again), (std::set<std::uint64_t>{1003, 1004, 1005}));
}

TEST(ArchiveRun, AFolderLockedElsewhereLoadsButWritesNothing) {
  TemporaryFolder folder;
  const Identity own = identityFrom(1);
  writeLog(folder.path(), {archiveRecord(own, runTopic, 1, 1000)});
  const std::int64_t before = logSize(folder.path());
  ArchiveLog holder(folder.path(), "test");  // another holder of the folder's lock
  ASSERT_GE(holder.lockFD, 0);
  NodeHarness h(archiveSetup(folder.path(), false));
  h.start();
  h.on([&](MeshNode& n) { ArchiveHooks::archiveOwn(n, archiveRecord(own, runTopic, 2, 1000)); });
  const ArchiveStatus status = runStatus(h);
  EXPECT_EQ(status.stored, 2);
  EXPECT_TRUE(status.diskError);
  h.node->stop();
  EXPECT_EQ(logSize(folder.path()), before);
  EXPECT_FALSE(std::filesystem::exists(logFolder(folder.path()) / "acks.bin"));
}

TEST(ArchiveRun, AFolderThatCannotBeMadeLeavesTheArchiveInMemory) {
  TemporaryFolder folder;
  std::ofstream(folder.path() / "plain").put('x');  // a file where the folder should go
  NodeHarness h(archiveSetup(folder.path() / "plain", false));
  h.start();
  h.on([](MeshNode& n) { ArchiveHooks::archiveOwn(n, archiveRecord(identityFrom(1), runTopic, 1, 1000)); });
  const ArchiveStatus status = runStatus(h);
  EXPECT_TRUE(status.enabled);
  EXPECT_TRUE(status.diskError);
  EXPECT_EQ(status.stored, 1);
  EXPECT_EQ(status.diskBytes, 0);
}

TEST(ArchiveRun, OwnRecordsMadeWhileStoppedReachTheNextStart) {
  TemporaryFolder folder;
  const Identity own = identityFrom(1);
  NodeHarness h(archiveSetup(folder.path(), false));
  h.start();
  h.on([&](MeshNode& n) { ArchiveHooks::archiveOwn(n, archiveRecord(own, runTopic, 1, 1000)); });
  h.node->stop();
  const std::int64_t closed = logSize(folder.path());
  h.on([&](MeshNode& n) { ArchiveHooks::archiveOwn(n, archiveRecord(own, runTopic, 2, 1000)); });
  EXPECT_EQ(logSize(folder.path()), closed);  // nothing written around the released lock
  h.start();
  EXPECT_EQ(runStatus(h).stored, 2);
  h.node->stop();
  NodeHarness again(archiveSetup(folder.path(), false));
  again.start();
  EXPECT_EQ(runStatus(again).stored, 2);
}

TEST(ArchiveRun, NudgingBringsOffersForwardButNotIntoABusyStretch) {
  NodeHarness h(archiveSetup(std::nullopt, false));
  h.start();
  const double now = h.clock.uptime();
  h.on([&](MeshNode& n) {
    ArchiveRun& run = ArchiveHooks::run(n);
    run.sessions[Data(32, 1)].nextOffer = std::numeric_limits<double>::infinity();
    run.sessions[Data(32, 2)].nextOffer = now + 5;  // already sooner than any draw
    run.sessions[Data(32, 3)] = {std::numeric_limits<double>::infinity(), now + 500, {}, {}};
    ArchiveHooks::nudgeSessions(n);
  });
  const auto& sessions = runOf(h).sessions;
  EXPECT_GE(sessions.at(Data(32, 1)).nextOffer, now + 10);
  EXPECT_LE(sessions.at(Data(32, 1)).nextOffer, now + 90);
  EXPECT_EQ(sessions.at(Data(32, 2)).nextOffer, now + 5);
  EXPECT_EQ(sessions.at(Data(32, 3)).nextOffer, now + 500);
}

}  // namespace
}  // namespace rivok::testing
