#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "ManualMesh.hpp"

namespace {

using namespace rivok;

// Two relay seeds and two hundred riders behind every kind of NAT on one
// `MemorySwitch`, all on one channel 25 m apart, so near riders send presence
// four times a second; manual queues, one virtual clock. Signatures are
// checked as in a real run.
class CrowdMesh : public ManualMesh {
 public:
  explicit CrowdMesh(int riders) : ManualMesh(MemorySwitch::create(0.02, 0.01, 0, 52)) {
    std::vector<Endpoint> seeds;
    for (std::uint8_t i = 1; i <= 2; ++i) {
      seeds.push_back(add(i, MemorySwitch::NAT::open, NodeRole::relay).transport->endpoint());
    }
    const MemorySwitch::NAT kinds[] = {MemorySwitch::NAT::open, MemorySwitch::NAT::fullCone,
                                       MemorySwitch::NAT::restricted, MemorySwitch::NAT::symmetric};
    for (int i = 0; i < riders; ++i) {
      const auto seed = static_cast<std::uint8_t>(10 + i);
      Host& rider = add(seed, kinds[i % 4], NodeRole::peer);
      rider.node->setLocal(1, 25.0f * static_cast<float>(i), Data(64, seed));
      rider.node->connect(seeds);
      rider.queue->tick(clock.uptime());
    }
  }

  /// Runs every node's tick and the network for `seconds`, in 50 ms steps;
  /// every second one rider in twenty publishes a durable item.
  void run(double seconds) {
    const double end = clock.uptime() + seconds;
    while (clock.uptime() < end - 1e-9) {
      clock.advance(0.05);
      if (++steps_ % 20 == 0) {
        for (std::size_t i = 2 + steps_ / 20 % 20; i < hosts.size(); i += 20) {
          hosts[i].node->publish(7, Data(100, static_cast<std::uint8_t>(steps_)),
                                 GossipItem::Scope::everywhere() | GossipItem::Scope::durable(),
                                 std::nullopt);
        }
      }
      deliverAndTick();
    }
  }

 private:
  std::size_t steps_ = 0;
};

// Virtual node-seconds simulated per wall-clock second for the crowd once it
// has linked (timed from 20 s on): links, presence, gossip, reconciliation
// and relaying together.
void meshCrowdNodeSeconds(benchmark::State& state) {
  CrowdMesh mesh(200);
  mesh.run(20);
  if (mesh.fewestLinks() < 1) {
    state.SkipWithError("the crowd did not link");
    return;
  }
  double nodeSeconds = 0;
  double wall = 0;
  for (auto _ : state) {
    const double begin = mesh.clock.uptime();
    const auto started = std::chrono::steady_clock::now();
    mesh.run(5);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    nodeSeconds += static_cast<double>(mesh.hosts.size()) * (mesh.clock.uptime() - begin);
  }
  if (wall > 0) state.counters["nodeSecondsPerSecond"] = nodeSeconds / wall;
}
BENCHMARK(meshCrowdNodeSeconds)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
