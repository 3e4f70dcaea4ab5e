#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>

#include "RivokNet/Core/Identity.hpp"
#include "RivokNet/Core/NetSimulation.hpp"
#include "RivokNet/Mesh/MeshNode.hpp"
#include "RivokPlatform/Crypto/Crypto.hpp"
#include "RivokPlatform/Time/SerialExecutor.hpp"
#include "RivokPlatform/Time/VirtualTime.hpp"

namespace {

using namespace rivok;

// A hundred nodes on one `MemorySwitch`, each on its own manual queue, all on
// one virtual clock. The node's random source stays the secure one: seeding it
// is for test builds only, and it draws nothing while the mesh idles.
class IdleMesh {
 public:
  struct Host {
    std::shared_ptr<SerialExecutor> queue;
    std::shared_ptr<MemoryTransport> transport;
    std::shared_ptr<MeshNode> node;
  };

  explicit IdleMesh(int count) : net_(MemorySwitch::create(0.02, 0.01, 0, 21)) {
    for (int i = 0; i < count; ++i) add(static_cast<std::uint8_t>(1 + i));
    // A ring with chords: every node greets the next two and, for the first
    // half, the one across.
    const std::size_t n = hosts.size();
    for (std::size_t i = 0; i < n; ++i) {
      for (const std::size_t step : {std::size_t{1}, std::size_t{2}, n / 2}) {
        if (step == n / 2 && i >= n / 2) continue;
        Host& from = hosts[i];
        from.node->connect({hosts[(i + step) % n].transport->endpoint()});
        from.queue->tick(clock.uptime());
      }
    }
  }
  ~IdleMesh() {
    for (auto& host : hosts) {
      host.node->stop();
      host.node.reset();
      host.queue->stop();
    }
  }
  IdleMesh(const IdleMesh&) = delete;
  IdleMesh& operator=(const IdleMesh&) = delete;

  /// Runs every node's tick and the network for `seconds`, in 50 ms steps.
  void run(double seconds) {
    const double end = clock.uptime() + seconds;
    while (clock.uptime() < end - 1e-9) {
      clock.advance(0.05);
      net_->deliver(clock.uptime());
      for (auto& host : hosts) {
        host.queue->tick(clock.uptime());
        host.queue->sync([&] { host.node->tick(); });
      }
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
  void add(std::uint8_t seed) {
    MeshConfig config{"bench"};
    config.autoTick = false;
    config.useLAN = false;
    config.useDHT = false;
    config.powBits = 0;
    Host host;
    host.queue = std::make_shared<SerialExecutor>("rivoknet.node", SerialExecutor::Mode::manual, clock);
    host.transport = net_->makeTransport(MemorySwitch::NAT::open, false, false);
    host.transport->now = [this] { return clock.uptime(); };
    MeshNode::Options options;
    options.transport = host.transport;
    options.queue = host.queue;
    options.background = [](Task) {};
    host.node = MeshNode::create(
        Identity(*crypto::Ed25519PrivateKey::fromRaw(Data(32, seed)), 0),
        NodeCard{NodeRole::peer, "bench", "bench", 0, {}}, config, [this] { return clock.uptime(); },
        [this] { return clock.wallTime(); }, options);
    host.node->start();
    host.queue->tick(clock.uptime());
    hosts.push_back(std::move(host));
  }

  std::shared_ptr<MemorySwitch> net_;
};

// Virtual node-seconds simulated per wall-clock second for a hundred linked
// nodes with nothing to do but keep their links (ticks, keep-alives, upkeep).
// The mesh links before timing starts.
void meshIdleNodeSeconds(benchmark::State& state) {
  IdleMesh mesh(100);
  mesh.run(5);
  // Each node greeted two or three others and was greeted by as many.
  if (mesh.fewestLinks() < 4) {
    state.SkipWithError("the mesh did not link");
    return;
  }
  double nodeSeconds = 0;
  double wall = 0;
  for (auto _ : state) {
    const double begin = mesh.clock.uptime();
    const auto started = std::chrono::steady_clock::now();
    mesh.run(10);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    nodeSeconds += static_cast<double>(mesh.hosts.size()) * (mesh.clock.uptime() - begin);
  }
  if (mesh.fewestLinks() < 4) state.SkipWithError("the idle mesh lost links");
  if (wall > 0) state.counters["nodeSecondsPerSecond"] = nodeSeconds / wall;
}
BENCHMARK(meshIdleNodeSeconds)->Unit(benchmark::kMillisecond);

}  // namespace
