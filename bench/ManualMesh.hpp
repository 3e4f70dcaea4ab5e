#pragma once

// Mesh nodes for the benchmarks on one `MemorySwitch`, each on its own manual
// queue, all on one virtual clock, without local discovery, the DHT or proof
// of work. The nodes' random source stays the secure one: seeding it is for
// test builds only.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <utility>

#include "RivokNet/Core/Identity.hpp"
#include "RivokNet/Core/NetSimulation.hpp"
#include "RivokNet/Mesh/MeshNode.hpp"
#include "RivokPlatform/Crypto/Crypto.hpp"
#include "RivokPlatform/Time/SerialExecutor.hpp"
#include "RivokPlatform/Time/VirtualTime.hpp"

namespace rivok {

class ManualMesh {
 public:
  struct Host {
    std::shared_ptr<SerialExecutor> queue;
    std::shared_ptr<MemoryTransport> transport;
    std::shared_ptr<MeshNode> node;
  };

  explicit ManualMesh(std::shared_ptr<MemorySwitch> net) : net_(std::move(net)) {}
  ~ManualMesh() {
    for (auto& host : hosts) {
      host.node->stop();
      host.node.reset();
      host.queue->stop();
    }
  }
  ManualMesh(const ManualMesh&) = delete;
  ManualMesh& operator=(const ManualMesh&) = delete;

  /// Starts a node whose key is made from `seed`, behind `nat`.
  Host& add(std::uint8_t seed, MemorySwitch::NAT nat, NodeRole role) {
    MeshConfig config{"bench"};
    config.autoTick = false;
    config.useLAN = false;
    config.useDHT = false;
    config.powBits = 0;
    Host host;
    host.queue = std::make_shared<SerialExecutor>("rivoknet.node", SerialExecutor::Mode::manual, clock);
    host.transport = net_->makeTransport(nat, false, false);
    host.transport->now = [this] { return clock.uptime(); };
    MeshNode::Options options;
    options.transport = host.transport;
    options.queue = host.queue;
    options.background = [](Task) {};
    host.node = MeshNode::create(
        Identity(*crypto::Ed25519PrivateKey::fromRaw(Data(32, seed)), 0),
        NodeCard{role, "bench", "bench", 0, {}}, config, [this] { return clock.uptime(); },
        [this] { return clock.wallTime(); }, options);
    host.node->start();
    host.queue->tick(clock.uptime());
    hosts.push_back(std::move(host));
    return hosts.back();
  }

  /// Delivers what the network holds for now, then runs every queue and tick.
  void deliverAndTick() {
    net_->deliver(clock.uptime());
    for (auto& host : hosts) {
      host.queue->tick(clock.uptime());
      host.queue->sync([&] { host.node->tick(); });
    }
  }

  /// The fewest links any node holds.
  std::int64_t fewestLinks() const {
    auto fewest = std::numeric_limits<std::int64_t>::max();
    for (const auto& host : hosts) fewest = std::min(fewest, host.node->snapshot().linked);
    return fewest;
  }

  VirtualClock clock;
  std::deque<Host> hosts;

 private:
  std::shared_ptr<MemorySwitch> net_;
};

}  // namespace rivok
