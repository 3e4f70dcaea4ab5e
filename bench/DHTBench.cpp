#include <chrono>
#include <cstdint>
#include <vector>

#include "Ratio.hpp"
#include "RivokNet/Core/SplitMix64.hpp"
#include "RivokNet/Discovery/BValue.hpp"
#include "RivokNet/Discovery/MainlineDHT.hpp"
#include "Support/DHTSimulation.hpp"

namespace {

using namespace rivok;

// Datagrams a client handles (answers to its own "find_node", 8 nodes each)
// against decoding the same datagrams alone.
void dhtHandlingAgainstDecoding(benchmark::State& state) {
  constexpr int batch = 64;
  double now = 1000;
  std::vector<std::pair<Data, Endpoint>> queries;
  MainlineDHT dht(
      Endpoint::Family::v4, [&] { return now; },
      [&](const Data& bytes, const Endpoint& to) { queries.emplace_back(bytes, to); },
      [generator = SplitMix64(1)]() mutable { return generator.next(); });
  SplitMix64 ids(2);
  Data eight;
  for (std::uint32_t i = 0; i < 8; ++i) {
    const Data info = testing::compactNode(testing::seededID(ids), Endpoint::fromV4(0x2E000000u + i, 6881));
    eight.insert(eight.end(), info.begin(), info.end());
  }
  std::vector<Endpoint> routers;
  for (std::uint32_t i = 0; i < batch; ++i) routers.push_back(Endpoint::fromV4(0x2D000000u + i, 6881));
  std::vector<std::pair<Data, Endpoint>> answers;
  // One batch of queries and the answers to them.
  auto prepare = [&] {
    queries.clear();
    answers.clear();
    dht.bootstrap(routers, {});
    for (const auto& [bytes, to] : queries) {
      const auto t = *(*BValue::decode(bytes))["t"];
      answers.emplace_back(testing::dhtResponse(t, {{"id", BValue::bytes(testing::seededID(ids))},
                                                    {"nodes", BValue::bytes(eight)}}),
                           to);
    }
  };
  std::int64_t handled = 0;
  double handling = 0;  // seconds spent in the subject alone
  rivok::bench::compare(
      state, prepare,
      [&] {
        const auto started = std::chrono::steady_clock::now();
        for (const auto& [bytes, from] : answers) benchmark::DoNotOptimize(dht.handle(bytes, from));
        handled += static_cast<std::int64_t>(answers.size());
        dht.tick();
        handling += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      },
      [&] {
        for (const auto& [bytes, from] : answers) benchmark::DoNotOptimize(BValue::decode(bytes));
      });
  if (handling > 0) state.counters["datagramsPerSecond"] = static_cast<double>(handled) / handling;
}
BENCHMARK(dhtHandlingAgainstDecoding);

// Responder-seconds of virtual time simulated per second of wall clock:
// 300 responders and 20 clients, each running announcing lookups.
void dhtSimulatedResponderSeconds(benchmark::State& state) {
  double responderSeconds = 0;
  double wall = 0;
  for (auto _ : state) {
    testing::DHTSimulation sim(300, 48);
    for (int i = 0; i < 20; ++i) sim.addClient();
    const Data hash = sha1(asBytes("rivoknet/bench/net"));
    const auto started = std::chrono::steady_clock::now();
    const double begin = sim.now;
    for (int round = 0; round < 3; ++round) {
      for (auto& c : sim.clients()) c->dht->lookup(hash, true);
      sim.runUntil([] { return false; }, 10);
    }
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    responderSeconds += static_cast<double>(sim.nodes().size()) * (sim.now - begin);
  }
  if (wall > 0) state.counters["responderSecondsPerSecond"] = responderSeconds / wall;
}
BENCHMARK(dhtSimulatedResponderSeconds)->Unit(benchmark::kMillisecond);

}  // namespace
