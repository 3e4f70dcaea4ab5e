#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "ArchiveLinkFixtures.hpp"
#include "ArchiveSimulation.hpp"

// Archive servers and clients as whole nodes on the simulated network, one
// virtual clock, lossy links and signatures checked.

namespace rivok::testing {
namespace {

GossipItem archiveItem(std::uint8_t topic, std::uint8_t subject) {
  GossipItem item;
  item.topic = topic;
  item.scope = GossipItem::Scope::durable();
  item.body = Data{subject, 1, 2, 3};
  return item;
}

TEST(ArchiveSimulation, ThirtyClientsHaveEveryRecordSettledAndArchivedGossipReachesEveryServer) {
  ArchiveSim sim(71, 0.02);
  std::vector<ArchiveSim::Host*> servers;
  for (std::uint8_t seed = 1; seed <= 3; ++seed) servers.push_back(&sim.add(seed, true));
  sim.connect(*servers[1], *servers[0]);
  sim.connect(*servers[2], *servers[0]);
  sim.connect(*servers[2], *servers[1]);
  std::vector<ArchiveSim::Host*> clients;
  for (std::uint8_t seed = 10; seed < 40; ++seed) {
    clients.push_back(&sim.add(seed, false));
    for (ArchiveSim::Host* server : servers) sim.connect(*clients.back(), *server);
  }
  sim.run(3);

  // Each client records two entries of its own and gossips one archived item.
  std::vector<std::pair<ArchiveSim::Host*, ArchiveSlot>> recorded;
  std::vector<ArchiveSlot> gossiped;
  for (ArchiveSim::Host* client : clients) {
    for (const std::uint8_t subject : {1, 2}) {
      const auto raw = client->node->record(archiveItem(9, subject));
      ASSERT_TRUE(raw);
      recorded.emplace_back(client, slotOfRecord(*raw));
    }
    client->node->publish(10, archiveItem(10, 7).body, GossipItem::Scope::durable(), std::nullopt);
    gossiped.push_back(slotOfRecord(archiveRecord(client->node->identity(), 10, 7, 0)));
  }

  // The first offer comes within 90 s; a lost offer or acknowledgement is
  // offered again after 120 s, so a few rounds of loss fit in six minutes.
  const bool allSettled = sim.runUntil(
      360,
      [&] {
        for (const auto& [client, slot] : recorded) {
          if (!sim.settled(*client, slot)) return false;
        }
        return true;
      },
      1.0);
  EXPECT_TRUE(allSettled) << "after " << sim.clock.uptime() << " s";
  for (ArchiveSim::Host* server : servers) {
    for (const ArchiveSlot& slot : gossiped) EXPECT_TRUE(sim.holds(*server, slot));
  }
}

TEST(ArchiveSimulation, AServerThatWasOfflineCatchesUpByPullSync) {
  ArchiveSim sim(72, 0.02);
  auto& a = sim.add(1, true);
  auto& b = sim.add(2, true);
  sim.connect(b, a);
  std::vector<ArchiveSim::Host*> clients;
  for (std::uint8_t seed = 10; seed < 16; ++seed) {
    clients.push_back(&sim.add(seed, false));
    sim.connect(*clients.back(), a);
    sim.connect(*clients.back(), b);
  }
  sim.run(3);
  std::vector<std::pair<ArchiveSim::Host*, ArchiveSlot>> recorded;
  for (ArchiveSim::Host* client : clients) {
    for (std::uint8_t subject = 1; subject <= 5; ++subject) {
      const auto raw = client->node->record(archiveItem(9, subject));
      ASSERT_TRUE(raw);
      recorded.emplace_back(client, slotOfRecord(*raw));
    }
  }
  ASSERT_TRUE(sim.runUntil(
      400,
      [&] {
        for (const auto& [client, slot] : recorded) {
          if (!sim.settled(*client, slot)) return false;
        }
        return true;
      },
      1.0));
  // Past the servers' next inventory, so nothing fresh is left to announce.
  sim.run(10);
  ASSERT_EQ(sim.stored(a), 30);
  ASSERT_EQ(sim.stored(b), 30);

  // Settled by two servers, the clients offer nothing more: the newcomer only
  // gets the records by pulling them.
  auto& c = sim.add(3, true);
  sim.connect(c, a);
  sim.connect(c, b);
  EXPECT_TRUE(sim.runUntil(
      180,
      [&] {
        return sim.equalRoots({&a, &b, &c});
      },
      0.5))
      << sim.stored(c) << " of 30 after " << sim.clock.uptime() << " s";
  EXPECT_EQ(sim.stored(c), 30);
  const auto status = sim.on(c, [](MeshNode& n) { return MeshArchiveTestHooks::status(n); });
  EXPECT_EQ(status.syncPulled, 30);
}

TEST(ArchiveSimulation, ServersSeededWithThousandsOfDifferingRecordsReachEqualRootsDespiteBusyReplies) {
  // Tight serve budgets so that asks are turned away with busy notices.
  ArchivePolicy policy = archiveTestPolicy();
  policy.budgets.servePerSecond = 10;
  policy.budgets.servePerLink = 5;
  ArchiveSim sim(73, 0.02);
  std::vector<ArchiveSim::Host*> servers;
  for (std::uint8_t seed = 1; seed <= 3; ++seed) servers.push_back(&sim.add(seed, true, policy));
  // Each server holds its own writers' 1,024 records (256 subjects on both
  // archived topics), about 3,000 in all.
  const auto millis = static_cast<std::uint64_t>(sim.clock.wallTime() * 1000);
  for (std::size_t s = 0; s < servers.size(); ++s) {
    std::vector<Data> records;
    for (std::uint8_t w = 0; w < 2; ++w) {
      const Identity writer = identityFrom(static_cast<std::uint8_t>(100 + s * 2 + w));
      for (const std::uint8_t topic : {9, 10}) {
        for (int subject = 0; subject < 256; ++subject) {
          records.push_back(archiveRecord(writer, topic, static_cast<std::uint8_t>(subject), millis));
        }
      }
    }
    sim.on(*servers[s], [&](MeshNode& n) {
      // Straight into the store: the intake budget would spread this over minutes.
      ArchiveRun& run = MeshArchiveTestHooks::run(n);
      for (const Data& raw : records) {
        const auto admitted = run.policy->admit(raw);
        run.store.insert(admitted->record, admitted->slot);
      }
      return 0;
    });
    ASSERT_EQ(sim.stored(*servers[s]), 1024);
  }
  ASSERT_FALSE(sim.equalRoots(servers));
  sim.connect(*servers[1], *servers[0]);
  sim.connect(*servers[2], *servers[0]);
  sim.connect(*servers[2], *servers[1]);

  EXPECT_TRUE(sim.runUntil(
      900, [&] { return sim.equalRoots(servers); }, 0.5))
      << "after " << sim.clock.uptime() << " s";
  std::int64_t busy = 0;
  for (ArchiveSim::Host* server : servers) {
    EXPECT_EQ(sim.stored(*server), 3072);
    busy += sim.on(*server, [](MeshNode& n) { return MeshArchiveTestHooks::run(n).stats.busyReceived; });
  }
  EXPECT_GT(busy, 0);
}

}  // namespace
}  // namespace rivok::testing
