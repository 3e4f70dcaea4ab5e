#pragma once

// Archive servers and clients as whole nodes on one `MemorySwitch`, each on
// its own manual queue, all on one virtual clock. Shared by the tests and the
// benchmarks.

#include <deque>
#include <memory>
#include <vector>

#include "ArchiveServiceFixtures.hpp"
#include "MeshLinkFixtures.hpp"
#include "RivokNet/Core/NetSimulation.hpp"

namespace rivok::testing {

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

}  // namespace rivok::testing
