#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "ArchiveLinkFixtures.hpp"
#include "Support/TemporaryFolder.hpp"

namespace rivok {

// Test targets only: the archive's round and its steps on a virtual clock.
struct MeshArchiveUpkeepTestHooks {
  static void upkeep(MeshNode& node, double now) { node.archiveUpkeep(now); }
};

}  // namespace rivok

namespace rivok::testing {
namespace {

using Kind = Wire::LinkKind;
using Role = ArchiveLinkNode::Role;

const Identity upkeepOwnWriter = identityFrom(1);  // the node's own identity in linkSetup

struct UpkeepNode : ArchiveLinkNode {
  using ArchiveLinkNode::ArchiveLinkNode;

  double now() { return h.clock.uptime(); }
  /// Moves the virtual clock on and runs the archive's round once.
  void upkeepAfter(double seconds) {
    h.clock.advance(seconds);
    const double at = now();
    h.on([at](MeshNode& n) {
      MeshArchiveUpkeepTestHooks::upkeep(n, at);
      return 0;
    });
  }
  /// Own records about subjects 0 … count − 1, older for smaller subjects.
  std::vector<Data> holdOwn(int count, double firstAgo = 1000) {
    std::vector<Data> raws;
    for (int i = 0; i < count; ++i) {
      raws.push_back(
          archiveRecord(upkeepOwnWriter, 9, static_cast<std::uint8_t>(i), harnessMillis(h, i - firstAgo)));
      h.on([&](MeshNode& n) {
        ArchiveHooks::archiveOwn(n, raws.back());
        return 0;
      });
    }
    return raws;
  }
  ArchiveRun::Session& session(const Data& server) { return run().sessions.at(server); }
};

std::vector<ArchiveStore::Entry> offered(const GossipNode::Sent& frame) {
  return ArchiveWire::readOffer(frame.payload).value();
}

std::vector<ArchiveSlot> wantedSlots(const GossipNode::Sent& frame) {
  return ArchiveWire::readWant(frame.payload).value();
}

TEST(ArchiveUpkeepTest, ClientOffersAfterARandomWaitInBatchesAndNotAgainWithinTheReofferTime) {
  UpkeepNode node(false);
  const std::vector<Data> raws = node.holdOwn(100);
  const Data server = node.addArchivePeer(2, Role::server);
  node.sent();

  node.upkeepAfter(0);
  const double linkedAt = node.now();
  const double first = node.session(server).nextOffer;
  EXPECT_GE(first - linkedAt, 10);
  EXPECT_LE(first - linkedAt, 90);
  node.upkeepAfter(first - node.now() - 0.01);
  EXPECT_TRUE(node.sent(Kind::ledgerOffer).empty());

  // Three offers 5 s apart, the oldest records first.
  std::vector<std::size_t> sizes;
  std::vector<ArchiveStore::Entry> all;
  for (int round = 0; round < 4; ++round) {
    node.upkeepAfter(round == 0 ? 0.01 : 5);
    for (const auto& frame : node.sent(Kind::ledgerOffer)) {
      EXPECT_EQ(frame.to, server);
      const auto entries = offered(frame);
      sizes.push_back(entries.size());
      all.insert(all.end(), entries.begin(), entries.end());
    }
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{40, 40, 20}));
  ASSERT_EQ(all.size(), 100u);
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].slot, slotOfRecord(raws[i]));
    EXPECT_EQ(all[i].version, timeOfRecord(raws[i]));
  }
  EXPECT_TRUE(node.run().acksDirty);
  // With everything offered lately, the session looks again 60 s on.
  EXPECT_DOUBLE_EQ(node.session(server).nextOffer, node.now() + 60);

  // Nothing again within 120 s of the first offer; after it, the records
  // offered longest ago lead.
  const double firstOffer = first;
  while (node.now() + 1 < firstOffer + 120) {
    node.upkeepAfter(1);
    EXPECT_TRUE(node.sent(Kind::ledgerOffer).empty()) << node.now() - firstOffer;
  }
  std::vector<GossipNode::Sent> again;
  while (again.empty() && node.now() < firstOffer + 200) {
    node.upkeepAfter(1);
    again = node.sent(Kind::ledgerOffer);
  }
  ASSERT_EQ(again.size(), 1u);
  EXPECT_GE(node.now() - firstOffer, 120);
  EXPECT_EQ(offered(again[0]).front().slot, slotOfRecord(raws[0]));
}

TEST(ArchiveUpkeepTest, SettledRecordsAndRecordsTheServerHoldsAreNotOffered) {
  constexpr double day = 86400;
  const struct {
    const char* name;
    std::vector<double> takenDaysAgo;  // by the server itself first, when `byServer`
    bool byServer;
    bool offers;
  } cases[] = {
      {"taken by nobody", {}, false, true},
      {"taken by the server itself", {1}, true, false},
      {"taken by one other server six days ago", {6}, false, true},
      {"taken by one other server seven days ago", {7}, false, false},
      {"taken by two other servers", {0, 0}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UpkeepNode node(false);
    const Data raw = node.holdOwn(1).front();
    const Data server = node.addArchivePeer(2, Role::server);
    const ArchiveSlot slot = slotOfRecord(raw);
    const double wall = node.h.clock.wallTime();
    for (std::size_t i = 0; i < c.takenDaysAgo.size(); ++i) {
      const Data taker = i == 0 && c.byServer ? server : Data(32, static_cast<std::uint8_t>(0xA0 + i));
      node.run().store.deliveries[slot].takenBy[taker] = wall - c.takenDaysAgo[i] * day;
    }
    node.sent();
    node.upkeepAfter(0);
    node.upkeepAfter(91);
    EXPECT_EQ(node.sent(Kind::ledgerOffer).size(), c.offers ? 1u : 0u);
    // A session with nothing to offer its server waits for a nudge.
    EXPECT_EQ(std::isinf(node.session(server).nextOffer), !c.offers);
  }
}

TEST(ArchiveUpkeepTest, ANewOwnRecordBringsTheOfferForwardButNotBeforeABusyNotice) {
  UpkeepNode node(false);
  const Data server = node.addArchivePeer(2, Role::server);
  node.upkeepAfter(0);
  node.upkeepAfter(91);
  ASSERT_TRUE(std::isinf(node.session(server).nextOffer));

  const double busyUntil = node.now() + 300;
  node.session(server).busyUntil = busyUntil;
  node.holdOwn(1);
  EXPECT_DOUBLE_EQ(node.session(server).nextOffer, busyUntil);
  node.sent();
  node.upkeepAfter(299);
  EXPECT_TRUE(node.sent(Kind::ledgerOffer).empty());
  node.upkeepAfter(1);
  EXPECT_EQ(node.sent(Kind::ledgerOffer).size(), 1u);
}

TEST(ArchiveUpkeepTest, ClientSendsWantedRecordsInFullFramesAtFiveASecondAndOffersNothingMeanwhile) {
  UpkeepNode node(false);
  const std::vector<Data> raws = node.holdOwn(100, 10);
  const Data server = node.addArchivePeer(2, Role::server);
  node.upkeepAfter(0);
  node.sent();
  std::vector<ArchiveSlot> slots;
  for (const Data& raw : raws) slots.push_back(slotOfRecord(raw));
  node.receive(server, Kind::ledgerWant, ArchiveWire::want({slots.begin(), slots.begin() + 70}));
  node.receive(server, Kind::ledgerWant, ArchiveWire::want({slots.begin() + 70, slots.end()}));
  node.session(server).nextOffer = node.now();  // due, but its wants go first

  const double start = node.now();
  std::set<Data> received;
  int frames = 0;
  while (!node.session(server).sending.empty()) {
    node.upkeepAfter(0.05);
    for (const auto& frame : node.sent()) {
      if (frame.kind == Kind::ledgerOffer) ADD_FAILURE() << "offered while sending";
      if (frame.kind != Kind::ledgerRecords) continue;
      EXPECT_LE(frame.payload.size(), 1177u);
      const auto records = ArchiveWire::readRecords(frame.payload).value();
      received.insert(records.begin(), records.end());
      ++frames;
      // The bucket's burst of five, then five a second.
      EXPECT_LE(frames, 5 + 5 * (node.now() - start) + 1e-9);
    }
  }
  EXPECT_EQ(received, std::set<Data>(raws.begin(), raws.end()));
  // Every frame but the last as full as 1,177 bytes allow.
  const std::size_t perFrame = ArchiveWire::records(raws).count;
  EXPECT_EQ(frames, static_cast<int>((raws.size() + perFrame - 1) / perFrame));
  EXPECT_GT(frames, 5);
  node.upkeepAfter(0.05);
  EXPECT_EQ(node.sent(Kind::ledgerOffer).size(), 1u);
}

TEST(ArchiveUpkeepTest, ServerAsksForQueuedSlotsWithinThePerLinkAndOverallIntake) {
  UpkeepNode node(true);
  const Data client = node.addArchivePeer(2, Role::client);
  const Data other = node.addArchivePeer(3, Role::client);
  const Data gone = Data(32, 0xEE);
  ArchiveRun::Waiting big{client, {}, {}};
  for (std::uint64_t i = 0; i < 300; ++i) {
    big.slots.push_back(ArchiveSlot{5, i});
    big.versions[ArchiveSlot{5, i}] = 1;
  }
  node.run().waiting = {ArchiveRun::Waiting{gone, {ArchiveSlot{1, 1}}, {{ArchiveSlot{1, 1}, 1}}}, big,
                        ArchiveRun::Waiting{other, {ArchiveSlot{6, 1}, ArchiveSlot{6, 2}}, {}}};
  node.sent();

  node.upkeepAfter(0);
  std::map<Data, std::vector<ArchiveSlot>> asked;
  for (const auto& frame : node.sent(Kind::ledgerWant)) {
    const auto slots = wantedSlots(frame);
    asked[frame.to].insert(asked[frame.to].end(), slots.begin(), slots.end());
  }
  // The client's full per-link bucket, in order; the other peer is not held up.
  ASSERT_EQ(asked[client].size(), 20u);
  EXPECT_EQ(asked[client].front(), (ArchiveSlot{5, 0}));
  EXPECT_EQ(asked[client].back(), (ArchiveSlot{5, 19}));
  EXPECT_EQ(asked[other].size(), 2u);
  EXPECT_FALSE(asked.contains(gone));
  ASSERT_EQ(node.run().waiting.size(), 1u);
  EXPECT_EQ(node.run().waiting[0].slots.size(), 280u);
  EXPECT_EQ(node.run().waiting[0].versions.size(), 280u);

  // Then about one a tick, twenty a second.
  std::size_t later = 0;
  for (int tick = 0; tick < 40; ++tick) {
    node.upkeepAfter(0.05);
    for (const auto& frame : node.sent(Kind::ledgerWant)) later += wantedSlots(frame).size();
  }
  EXPECT_GE(later, 39u);
  EXPECT_LE(later, 41u);
}

TEST(ArchiveUpkeepTest, FetchesRotateOverTheServersAndEndAfterThreeWants) {
  UpkeepNode node(false);
  std::vector<Data> servers{node.addArchivePeer(2, Role::server), node.addArchivePeer(3, Role::server),
                            node.addArchivePeer(4, Role::server)};
  std::sort(servers.begin(), servers.end());
  for (std::uint64_t i = 0; i < 150; ++i) node.run().fetches[ArchiveSlot{7, 149 - i}] = {0, std::nullopt, 0};
  node.sent();

  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    node.upkeepAfter(round == 0 ? 0 : 10.05);
    const auto wants = node.sent(Kind::ledgerWant);
    ASSERT_EQ(wants.size(), 3u);
    const std::size_t sizes[] = {70, 70, 10};
    for (std::size_t b = 0; b < 3; ++b) {
      EXPECT_EQ(wants[b].to, servers[(b + static_cast<std::size_t>(round)) % 3]);
      const auto slots = wantedSlots(wants[b]);
      ASSERT_EQ(slots.size(), sizes[b]);
      EXPECT_EQ(slots.front(), (ArchiveSlot{7, 70 * b}));
    }
    EXPECT_EQ(node.run().fetches.at(ArchiveSlot{7, 0}).tries, round + 1);
  }
  node.upkeepAfter(10.05);
  EXPECT_TRUE(node.sent(Kind::ledgerWant).empty());
  EXPECT_TRUE(node.run().fetches.empty());
}

TEST(ArchiveUpkeepTest, FetchesWaitForAServerWithoutUsingUpTries) {
  UpkeepNode node(false);
  node.run().fetches[ArchiveSlot{7, 1}] = {0, std::nullopt, node.now()};
  for (int i = 0; i < 5; ++i) node.upkeepAfter(11);
  ASSERT_EQ(node.run().fetches.size(), 1u);
  EXPECT_EQ(node.run().fetches.begin()->second.tries, 0);

  const Data server = node.addArchivePeer(2, Role::server);
  node.sent();
  node.upkeepAfter(0.05);
  const auto wants = node.sent(Kind::ledgerWant);
  ASSERT_EQ(wants.size(), 1u);
  EXPECT_EQ(wants[0].to, server);
  EXPECT_EQ(node.run().fetches.begin()->second.tries, 1);
}

TEST(ArchiveUpkeepTest, InventoryOffersFreshRecordsToTheOtherServersWithinItsFrames) {
  UpkeepNode node(true);
  const Data source = node.addArchivePeer(2, Role::server);
  const Data other = node.addArchivePeer(3, Role::server);
  const Data busy = node.addArchivePeer(4, Role::server);
  node.run().busyFrom[busy][static_cast<std::uint8_t>(Kind::ledgerOffer)] = node.now() + 100;
  node.h.on([&](MeshNode& n) {
    // The source's records take the lowest slots; 1,200 of our own follow.
    for (std::uint64_t i = 0; i < 10; ++i) ArchiveHooks::noteFresh(n, ArchiveSlot{1, i}, 5, source);
    for (std::uint64_t i = 0; i < 1200; ++i)
      ArchiveHooks::noteFresh(n, ArchiveSlot{2, 1199 - i}, 6, std::nullopt);
    return 0;
  });
  node.run().lastInventory = node.now();
  node.sent();
  node.upkeepAfter(4.9);
  EXPECT_TRUE(node.sent(Kind::ledgerOffer).empty());

  node.upkeepAfter(0.1);
  std::map<Data, std::vector<std::vector<ArchiveStore::Entry>>> offers;
  for (const auto& frame : node.sent(Kind::ledgerOffer)) offers[frame.to].push_back(offered(frame));
  EXPECT_FALSE(offers.contains(busy));
  ASSERT_EQ(offers[other].size(), 25u);
  ASSERT_EQ(offers[source].size(), 25u);
  for (const auto& frame : offers[other]) EXPECT_EQ(frame.size(), 40u);
  EXPECT_EQ(offers[other][0][0], (ArchiveStore::Entry{ArchiveSlot{1, 0}, 5}));
  EXPECT_EQ(offers[other][24][39], (ArchiveStore::Entry{ArchiveSlot{2, 989}, 6}));
  // The source is not offered back what came from it.
  EXPECT_EQ(offers[source][0][0], (ArchiveStore::Entry{ArchiveSlot{2, 0}, 6}));
  EXPECT_EQ(offers[source][24][39], (ArchiveStore::Entry{ArchiveSlot{2, 999}, 6}));
  EXPECT_TRUE(node.run().fresh.empty());
}

TEST(ArchiveUpkeepTest, TidyDropsOldBookkeepingAndEmptiesOverfullVersionMaps) {
  const struct {
    std::size_t refused;
    std::size_t expected;
    std::size_t refusedAfter;
    std::size_t expectedAfter;
  } cases[] = {{20000, 50000, 20000, 50000}, {20001, 50001, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refused);
    UpkeepNode node(true);
    const Data client = node.addArchivePeer(2, Role::client);
    const Data unlinked = Data(32, 0xEE);
    ArchiveRun& run = node.run();
    for (std::uint64_t i = 0; i < c.refused; ++i) run.refused[ArchiveSlot{3, i}] = 1;
    for (std::uint64_t i = 0; i < c.expected; ++i) run.expected[ArchiveSlot{4, i}] = 1;
    const double now = node.now() + 1;
    run.awaiting[client] = {{ArchiveSlot{1, 1}, now - 120}, {ArchiveSlot{1, 2}, now - 119}};
    run.awaiting[unlinked] = {{ArchiveSlot{1, 3}, now}};
    run.busyFrom[client] = {{1, now}, {2, now + 1}};
    run.busyFrom[unlinked] = {{1, now - 5}};
    run.lastTidy = now - 10.01;
    node.upkeepAfter(1);

    EXPECT_EQ(run.refused.size(), c.refusedAfter);
    EXPECT_EQ(run.expected.size(), c.expectedAfter);
    EXPECT_EQ(run.awaiting,
              (std::map<Data, std::map<ArchiveSlot, double>>{{client, {{ArchiveSlot{1, 2}, now - 119}}}}));
    EXPECT_EQ(run.busyFrom, (std::map<Data, std::map<std::uint8_t, double>>{{client, {{2, now + 1}}}}));
    EXPECT_EQ(run.lastTidy, now);
  }
}

TEST(ArchiveUpkeepTest, ClientSavesItsDeliveriesAtTheNextFlushOnlyWhenChanged) {
  TemporaryFolder folder;
  NodeHarness h(archiveSetup(folder.path(), false));
  h.start();
  ArchiveRun& run = *h.on([](MeshNode& n) { return &ArchiveHooks::run(n); });
  const std::filesystem::path acks = logFolder(folder.path()) / "acks.bin";
  const auto upkeep = [&](double seconds) {
    h.clock.advance(seconds);
    const double at = h.clock.uptime();
    h.on([at](MeshNode& n) {
      MeshArchiveUpkeepTestHooks::upkeep(n, at);
      return 0;
    });
  };
  upkeep(6);
  EXPECT_FALSE(std::filesystem::exists(acks));

  run.acksDirty = true;
  run.lastFlush = h.clock.uptime();
  upkeep(5);
  EXPECT_TRUE(run.acksDirty);
  upkeep(0.05);
  EXPECT_FALSE(run.acksDirty);
  EXPECT_TRUE(std::filesystem::exists(acks));
}

}  // namespace
}  // namespace rivok::testing
