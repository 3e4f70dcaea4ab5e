#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "ArchiveLinkFixtures.hpp"
#include "MeshLinkFixtures.hpp"
#include "RivokNet/Core/NetSimulation.hpp"

// Archive servers and clients as whole nodes on the simulated network, one
// virtual clock, lossy links and signatures checked.

namespace rivok::testing {
namespace {

class ArchiveSim {
 public:
  struct Host {
    std::shared_ptr<SerialExecutor> queue;
    std::shared_ptr<MemoryTransport> transport;
    std::shared_ptr<MeshNode> node;
  };

  ArchiveSim(std::uint64_t seed, double loss) : net(MemorySwitch::create(0.02, 0.01, loss, seed)) {}
  ~ArchiveSim() {
    for (auto& host : hosts) {
      host.node->stop();
      host.node.reset();
      host.queue->stop();
    }
  }

  Host& add(std::uint8_t identitySeed, bool server, ArchivePolicy policy = archiveTestPolicy()) {
    NodeSetup setup = linkSetup(identitySeed);
    setup.config.maxLinks = 60;
    setup.config.archive = std::move(policy);
    setup.config.archives = server;
    Host host;
    host.queue = std::make_shared<SerialExecutor>("rivoknet.node", SerialExecutor::Mode::manual, clock);
    host.transport = net->makeTransport(MemorySwitch::NAT::open, false, false);
    host.transport->now = [this] { return clock.uptime(); };
    MeshNode::Options options;
    options.transport = host.transport;
    options.queue = host.queue;
    options.background = [](Task) {};
    Hooks::setRandom(options,
                     [rng = SplitMix64(identitySeed * 7919ULL + 3)]() mutable { return rng.next(); });
    host.node = MeshNode::create(
        identityFrom(identitySeed), setup.card, setup.config, [this] { return clock.uptime(); },
        [this] { return clock.wallTime(); }, options);
    host.node->start();
    host.queue->tick(clock.uptime());
    hosts.push_back(std::move(host));
    return hosts.back();
  }

  void connect(Host& from, const Host& to) {
    from.node->connect({to.transport->endpoint()});
    from.queue->tick(clock.uptime());
  }

  /// Runs every node and the network in steps of `step` seconds until
  /// `done` holds or `seconds` have passed; true when `done` held.
  template <class Done>
  bool runUntil(double seconds, Done&& done, double step = 0.1) {
    const double end = clock.uptime() + seconds;
    while (clock.uptime() < end - 1e-9) {
      clock.advance(step);
      net->deliver(clock.uptime());
      for (auto& host : hosts) {
        host.queue->tick(clock.uptime());
        host.queue->sync([&] { host.node->tick(); });
      }
      if (done()) return true;
    }
    return done();
  }
  void run(double seconds) {
    runUntil(seconds, [] { return false; });
  }

  template <class Body>
  auto on(Host& host, Body&& body) {
    return host.queue->sync([&] { return body(*host.node); });
  }
  ArchiveStore::Digest root(Host& host) {
    return on(host, [](MeshNode& n) { return MeshArchiveTestHooks::run(n).store.root(); });
  }
  std::int64_t stored(Host& host) {
    return on(host, [](MeshNode& n) { return MeshArchiveTestHooks::run(n).store.count(); });
  }
  bool holds(Host& host, const ArchiveSlot& slot) {
    return on(host, [&](MeshNode& n) { return MeshArchiveTestHooks::run(n).store.record(slot) != nullptr; });
  }
  /// Whether two servers have taken the record in `slot` from its writer.
  bool settled(Host& client, const ArchiveSlot& slot) {
    return on(client, [&](MeshNode& n) {
      const auto& deliveries = MeshArchiveTestHooks::run(n).store.deliveries;
      const auto found = deliveries.find(slot);
      return found != deliveries.end() && found->second.takenBy.size() >= 2;
    });
  }
  bool equalRoots(std::vector<Host*> servers) {
    const auto first = root(*servers[0]);
    for (Host* server : servers) {
      if (root(*server) != first) return false;
    }
    return true;
  }

  VirtualClock clock;
  std::shared_ptr<MemorySwitch> net;
  std::deque<Host> hosts;
};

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
