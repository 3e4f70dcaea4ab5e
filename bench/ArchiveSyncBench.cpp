// Three archive servers on the simulated network (signatures checked), one
// holding 100,000 records and two empty ones pulling them: the virtual time
// until all three roots are equal, and virtual seconds run per wall-clock
// second. Built as a test build: the servers are seeded through the tests'
// hooks.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "RivokNet/ArchiveSimulation.hpp"

namespace {

using namespace rivok;
using namespace rivok::testing;

constexpr int kPulledRecords = 100000;
constexpr int kRecordsPerWriter = 4000;

// Topic 9; a record's subject is its body's first three bytes.
ArchivePolicy syncBenchPolicy() {
  return ArchivePolicy({9}, [](std::uint8_t, const Data& body, const Data&) -> std::optional<Data> {
    if (body.size() < 3) return std::nullopt;
    return Data(body.begin(), body.begin() + 3);
  });
}

std::vector<Data> syncBenchRecords(std::uint64_t millis) {
  std::vector<Data> records;
  records.reserve(kPulledRecords);
  for (int w = 0; w < kPulledRecords / kRecordsPerWriter; ++w) {
    Data seed(32, static_cast<std::uint8_t>(w));
    seed[0] = 0xB5;
    const Identity writer(*crypto::Ed25519PrivateKey::fromRaw(seed), 0);
    for (int j = 0; j < kRecordsPerWriter; ++j) {
      const int i = w * kRecordsPerWriter + j;
      GossipItem item;
      item.topic = 9;
      item.scope = GossipItem::Scope::durable();
      item.body = Data(120, 0x44);
      item.body[0] = static_cast<std::uint8_t>(i);
      item.body[1] = static_cast<std::uint8_t>(i >> 8);
      item.body[2] = static_cast<std::uint8_t>(i >> 16);
      records.push_back(*MeshNode::sign(item, writer, millis));
    }
  }
  return records;
}

void ArchiveThreeServersPull100k(benchmark::State& state) {
  for (auto _ : state) {
    ArchiveSim sim(91, 0.01);
    std::vector<ArchiveSim::Host*> servers;
    for (std::uint8_t seed = 1; seed <= 3; ++seed) servers.push_back(&sim.add(seed, true, syncBenchPolicy()));
    const auto records = syncBenchRecords(static_cast<std::uint64_t>(sim.clock.wallTime() * 1000));
    sim.on(*servers[0], [&](MeshNode& n) {
      ArchiveRun& run = MeshArchiveTestHooks::run(n);
      for (const Data& raw : records) {
        const auto admitted = run.policy->admit(raw);
        run.store.insert(admitted->record, admitted->slot);
      }
      return 0;
    });
    if (sim.stored(*servers[0]) != kPulledRecords) state.SkipWithError("seeding failed");
    sim.connect(*servers[1], *servers[0]);
    sim.connect(*servers[2], *servers[0]);
    sim.connect(*servers[2], *servers[1]);

    const double started = sim.clock.uptime();
    const auto wallStart = std::chrono::steady_clock::now();
    const bool equal = sim.runUntil(20000, [&] { return sim.equalRoots(servers); });
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallStart;
    if (!equal) state.SkipWithError("roots still differ after 20,000 virtual seconds");
    const double virtualSeconds = sim.clock.uptime() - started;
    state.counters["virtualSeconds"] = virtualSeconds;
    state.counters["virtualPerWall"] = virtualSeconds / wall.count();
  }
  state.SetItemsProcessed(state.iterations() * kPulledRecords * 2);
}
BENCHMARK(ArchiveThreeServersPull100k)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
