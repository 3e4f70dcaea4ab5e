#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "ManualMesh.hpp"

namespace {

using namespace rivok;

// A hundred nodes, all open to each other, keeping their links.
class IdleMesh : public ManualMesh {
 public:
  explicit IdleMesh(int count) : ManualMesh(MemorySwitch::create(0.02, 0.01, 0, 21)) {
    for (int i = 0; i < count; ++i)
      add(static_cast<std::uint8_t>(1 + i), MemorySwitch::NAT::open, NodeRole::peer);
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

  /// Runs every node's tick and the network for `seconds`, in 50 ms steps.
  void run(double seconds) {
    const double end = clock.uptime() + seconds;
    while (clock.uptime() < end - 1e-9) {
      clock.advance(0.05);
      deliverAndTick();
    }
  }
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
