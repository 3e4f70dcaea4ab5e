// Our DHT clients among a few hundred simulated BEP 5 nodes, in seeded
// virtual time: whole lookups and announcements, and what hostile senders
// can and cannot do to a client.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "MainlineDHTTestHooks.hpp"
#include "RivokNet/Discovery/BValue.hpp"
#include "RivokNet/Discovery/MainlineDHT.hpp"
#include "Support/DHTSimulation.hpp"

namespace rivok {
namespace {

using testing::DHTSimulation;
using Hooks = MainlineDHTTestHooks;

const Data simulatedNetworkHash = sha1(asBytes("rivoknet/simulation/net"));

struct Peaks {
  std::size_t table = 0, pending = 0, lookups = 0, candidates = 0;
  int inFlight = 0;
  void note(const MainlineDHT& dht) {
    table = std::max(table, Hooks::tableSize(dht));
    pending = std::max(pending, Hooks::pendingCount(dht));
    lookups = std::max(lookups, Hooks::lookupCount(dht));
    const auto [c, f] = Hooks::lookupPeaks(dht);
    candidates = std::max(candidates, c);
    inFlight = std::max(inFlight, f);
  }
};

bool allIdle(DHTSimulation& sim) {
  return std::none_of(sim.clients().begin(), sim.clients().end(),
                      [](const auto& c) { return c->dht->isLooking(simulatedNetworkHash); });
}

// Runs one step at a time, noting the clients' peaks after each tick.
bool runNoting(DHTSimulation& sim, Peaks& peaks, double limit) {
  const double end = sim.now + limit;
  while (sim.now < end) {
    sim.step();
    for (const auto& c : sim.clients()) peaks.note(*c->dht);
    if (allIdle(sim)) return true;
  }
  return false;
}

TEST(DHTSimulation, TwentyClientsAnnounceAndFindEachOther) {
  DHTSimulation sim(300, 48);
  for (int i = 0; i < 20; ++i) sim.addClient();
  const double start = sim.now;
  Peaks peaks;
  sim.runUntil([] { return false; }, 1);
  for (auto& c : sim.clients()) c->dht->lookup(simulatedNetworkHash, true);
  ASSERT_TRUE(runNoting(sim, peaks, 26));
  sim.runUntil([] { return false; }, 0.5);  // the announcements land
  for (auto& c : sim.clients()) {
    EXPECT_TRUE(c->dht->stats().bootstrapped);
    EXPECT_GE(c->dht->stats().announces, 1);
    c->found.clear();
    c->dht->lookup(simulatedNetworkHash, false);
  }
  ASSERT_TRUE(runNoting(sim, peaks, 26));
  EXPECT_LE(sim.now - start, 60);

  for (std::size_t i = 0; i < sim.clients().size(); ++i) {
    const auto& found = sim.clients()[i]->found[simulatedNetworkHash];
    for (std::size_t j = 0; j < sim.clients().size(); ++j) {
      if (i == j) continue;
      EXPECT_TRUE(found.contains(sim.clients()[j]->host->endpoint())) << i << " misses " << j;
    }
    EXPECT_EQ(sim.clients()[i]->dht->stats().lookupsDone, 2);
  }
  EXPECT_LE(peaks.table, 600u);
  EXPECT_LE(peaks.lookups, 1u);
  EXPECT_LE(peaks.candidates, 64u);
  EXPECT_LE(peaks.inFlight, 4);
  EXPECT_LE(peaks.pending, 16u + 2u + 8u);
}

// A run of five clients with one full lookup each; `hostile` is called at
// every step to forge whatever it likes towards the clients.
struct TwinOutcome {
  std::vector<MainlineDHT::Stats> stats;
  std::vector<std::vector<Endpoint>> known;
  std::vector<std::set<Endpoint>> found;
  friend bool operator==(const TwinOutcome&, const TwinOutcome&) = default;
};

template <class Hostile>
TwinOutcome twinRun(Hostile hostile) {
  DHTSimulation sim(120, 7);
  for (int i = 0; i < 5; ++i) sim.addClient();
  sim.runUntil([] { return false; }, 1);
  for (auto& c : sim.clients()) c->dht->lookup(simulatedNetworkHash, true);
  for (int i = 0; i < 400; ++i) {
    hostile(sim);
    sim.step();
  }
  TwinOutcome out;
  for (auto& c : sim.clients()) {
    out.stats.push_back(c->dht->stats());
    out.known.push_back(c->dht->knownNodes());
    out.found.push_back(c->found[simulatedNetworkHash]);
  }
  return out;
}

TEST(DHTSimulation, ForgedAnswersAndBombsChangeNothing) {
  const TwinOutcome calm = twinRun([](DHTSimulation&) {});
  ASSERT_GT(calm.stats[0].responses, 0);
  SplitMix64 guesses(99);
  const std::string bomb = "d1:t4:abcd1:y1:r1:r" + std::string(100000, 'l');
  const TwinOutcome attacked = twinRun([&](DHTSimulation& sim) {
    for (auto& c : sim.clients()) {
      const Endpoint target = c->host->endpoint();
      for (const auto& node : sim.nodes()) {
        if (guesses.next() % 8 != 0) continue;
        // A guessed transaction id, claiming a real responder's address
        // from another port.
        Data t;
        appendBE<std::uint32_t>(t, static_cast<std::uint32_t>(guesses.next()));
        Endpoint from = node->endpoint();
        from.port = static_cast<std::uint16_t>(1 + guesses.next() % 6880);
        const Data answer =
            testing::dhtResponse(BValue::bytes(t), {{"id", BValue::bytes(testing::seededID(guesses))},
                                                    {"values", BValue::list({BValue::bytes(from.compact())})},
                                                    {"token", BValue::bytes("x")}});
        sim.net().forge(answer, from, target, sim.now);
      }
      sim.net().forge(toData(bomb), sim.nodes()[0]->endpoint(), target, sim.now);
    }
  });
  EXPECT_EQ(attacked, calm);
}

TEST(DHTSimulation, StuffedAnswersStayWithinTheCaps) {
  DHTSimulation sim(150, 21);
  // A third of the responders answer with 3,000 made-up nodes as well.
  SplitMix64 fake(5);
  Data stuffing;
  for (std::uint32_t i = 0; i < 3000; ++i) {
    const Data info = testing::compactNode(testing::seededID(fake), Endpoint::fromV4(0x2F000000u + i, 6881));
    stuffing.insert(stuffing.end(), info.begin(), info.end());
  }
  for (std::size_t i = 0; i < sim.nodes().size(); i += 3) {
    auto& node = *sim.nodes()[i];
    node.host().setHandler([&node, &stuffing](Data bytes, Endpoint from) {
      const auto query = BValue::decode(bytes);
      if (!query || !(*query)["t"]) return;
      node.host().send(testing::dhtResponse(*(*query)["t"], {{"id", BValue::bytes(node.id())},
                                                             {"nodes", BValue::bytes(stuffing)},
                                                             {"token", BValue::bytes("t")}}),
                       from);
    });
  }
  for (int i = 0; i < 4; ++i) sim.addClient();
  for (auto& c : sim.clients()) c->dht->lookup(simulatedNetworkHash, true);
  std::size_t peakTable = 0, peakCandidates = 0;
  for (int step = 0; step < 1200; ++step) {
    std::vector<std::int64_t> before;
    for (auto& c : sim.clients()) before.push_back(c->dht->stats().responses);
    sim.now += 0.05;
    sim.net().deliver(sim.now);
    for (std::size_t k = 0; k < sim.clients().size(); ++k) {
      const auto& dht = *sim.clients()[k]->dht;
      // Learned nodes stop at 800; only direct answers may pass it.
      const auto answered = static_cast<std::size_t>(dht.stats().responses - before[k]);
      EXPECT_LE(Hooks::tableSize(dht), std::max<std::size_t>(800, peakTable) + answered);
      peakTable = std::max(peakTable, Hooks::tableSize(dht));
      peakCandidates = std::max(peakCandidates, Hooks::lookupPeaks(dht).first);
    }
    for (auto& c : sim.clients()) {
      c->dht->tick();
      EXPECT_LE(Hooks::tableSize(*c->dht), 600u);
    }
    if (step % 520 == 0) {  // a lookup lasts at most 25 s
      for (auto& c : sim.clients()) c->dht->lookup(simulatedNetworkHash, true);
    }
  }
  EXPECT_GE(peakTable, 800u);
  EXPECT_LE(peakTable, 810u);
  EXPECT_EQ(peakCandidates, 64u);
  for (auto& c : sim.clients()) EXPECT_GE(c->dht->stats().lookupsDone, 2);
}

TEST(DHTSimulation, SpoofedPingFloodIsAnsweredWithinTheBudget) {
  DHTSimulation sim(10, 3);
  auto& client = sim.addClient();
  const std::string ping = "d1:ad2:id20:abcdefghij0123456789e1:q4:ping1:t1:a1:y1:qe";
  SplitMix64 spoof(17);
  const double start = sim.now;
  for (int step = 0; step < 100; ++step) {
    for (int i = 0; i < 50; ++i) {
      const Endpoint from =
          Endpoint::fromV4(0x30000000u | static_cast<std::uint32_t>(spoof.next() & 0xFFFFFF),
                           static_cast<std::uint16_t>(1024 + spoof.next() % 60000));
      sim.net().forge(toData(ping), from, client.host->endpoint(), sim.now);
    }
    sim.step();
  }
  // 1,000 pings a second for 5 s: a burst of 40, then 20 a second.
  const auto& answers = client.answerTimes;
  EXPECT_NEAR(static_cast<double>(answers.size()), 40 + 20 * (sim.now - start), 2);
  for (std::size_t i = 0; i < answers.size(); ++i) {
    EXPECT_LE(static_cast<double>(i + 1), 40 + 20 * (answers[i] - start) + 1e-9);
  }
}

}  // namespace
}  // namespace rivok
