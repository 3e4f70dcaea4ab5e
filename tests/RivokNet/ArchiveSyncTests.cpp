#include "RivokNet/Store/ArchiveSync.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <random>

namespace rivok {
namespace {

using Ask = ArchiveSync::Ask;
using Entry = ArchiveStore::Entry;

const Data peerP(32, 0x01), peerQ(32, 0x02), peerR(32, 0x03), peerS(32, 0x04);

ArchiveSlot syncSlot(std::uint32_t leaf, std::uint64_t low) {
  return ArchiveSlot{static_cast<std::uint64_t>(leaf) << 52, low};
}

ArchiveStore::Record syncRecord(std::uint64_t time, std::uint64_t tag = 0) {
  Data raw(40, 0);
  appendBE(raw, time);
  appendBE(raw, tag);
  return ArchiveStore::Record(raw, Data{1}, 1, time);
}

TokenBucket plentyOfTokens() {
  return TokenBucket(1000, 1000, 0);
}

// Sends everything that may go now.
std::vector<ArchiveSync::Send> drain(ArchiveSync& sync, double now, std::int64_t window = 100) {
  TokenBucket intake = plentyOfTokens();
  sync.rate = plentyOfTokens();  // pacing is tested in the simulation
  std::vector<ArchiveSync::Send> sent;
  while (auto send = sync.next(window, intake, now)) sent.push_back(std::move(*send));
  return sent;
}

// Top digests that differ from an empty store's at the given positions.
std::vector<ArchiveStore::Digest> topsDifferingAt(std::initializer_list<int> positions) {
  std::vector<ArchiveStore::Digest> digests(16);
  for (int p : positions) digests[static_cast<std::size_t>(p)] = {1, 99};
  return digests;
}

TEST(ArchiveSyncRound, EqualArchivesEndAfterOneExchange) {
  ArchiveSync sync;
  const ArchiveStore store;
  sync.begin(peerP);
  const auto sent = drain(sync, 1.0);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].ask, (Ask{Ask::Digests{0, 0}}));
  EXPECT_FALSE(sync.finishRound(1.0, 60));  // still in flight
  EXPECT_TRUE(sync.handleDigests(std::vector<ArchiveStore::Digest>(16), 0, 0, peerP, store, {}, 3));
  EXPECT_EQ(sync.queued(), 0);
  EXPECT_TRUE(sync.finishRound(2.0, 60));
  EXPECT_FALSE(sync.differed);
  EXPECT_EQ(sync.nextRound, 62.0);
  EXPECT_EQ(sync.rounds, 1);
  EXPECT_FALSE(sync.running);
}

TEST(ArchiveSyncRound, DifferingTopsAreDealtToRecruits) {
  const ArchiveStore store;
  ArchiveSync one;
  one.begin(peerP);
  drain(one, 0);
  one.handleDigests(topsDifferingAt({4}), 0, 0, peerP, store, {peerQ, peerR}, 3);
  EXPECT_EQ(one.order, std::vector<Data>{peerP});  // one difference: nobody recruited

  ArchiveSync sync;
  sync.begin(peerP);
  drain(sync, 0);
  sync.handleDigests(topsDifferingAt({1, 3, 5, 7, 9}), 0, 0, peerP, store, {peerP, peerQ, peerR, peerS}, 3);
  EXPECT_TRUE(sync.differed);
  EXPECT_EQ(sync.order, (std::vector<Data>{peerP, peerQ, peerR}));
  const auto nodes = [&](const Data& peer) {
    std::vector<int> found;
    for (const auto& pending : sync.sources.at(peer).digests) {
      found.push_back(std::get<Ask::Digests>(pending.ask.value).node);
    }
    return found;
  };
  EXPECT_EQ(nodes(peerP), (std::vector<int>{1, 7}));
  EXPECT_EQ(nodes(peerQ), (std::vector<int>{3, 9}));
  EXPECT_EQ(nodes(peerR), (std::vector<int>{5}));

  // Level 1 and 2 answers descend on the same peer; entries start at zero.
  drain(sync, 0);
  std::vector<ArchiveStore::Digest> mid(16);
  mid[2] = {1, 5};
  EXPECT_TRUE(sync.handleDigests(mid, 1, 7, peerP, store, {}, 3));
  ASSERT_EQ(sync.sources.at(peerP).digests.size(), 1u);
  EXPECT_EQ(sync.sources.at(peerP).digests[0].ask, (Ask{Ask::Digests{2, 7 * 16 + 2}}));
  drain(sync, 0);
  EXPECT_TRUE(sync.handleDigests(mid, 2, 7 * 16 + 2, peerP, store, {}, 3));
  EXPECT_EQ(sync.sources.at(peerP).entries.back().ask,
            (Ask{Ask::Entries{static_cast<std::uint16_t>((7 * 16 + 2) * 16 + 2), ArchiveSlot::zero()}}));
}

TEST(ArchiveSyncRound, LateAndDuplicateAnswersMatchOnlyTheirFlight) {
  const ArchiveStore store;
  ArchiveSync sync;
  sync.begin(peerP);
  drain(sync, 0);
  sync.expire(6, 5);  // timed out: queued again with one try
  EXPECT_TRUE(sync.flights.empty());
  ASSERT_EQ(drain(sync, 6).size(), 1u);
  EXPECT_EQ(sync.flights[0].tries, 1);
  const std::vector<ArchiveStore::Digest> equal(16);
  EXPECT_TRUE(sync.handleDigests(equal, 0, 0, peerP, store, {}, 3));   // the late answer
  EXPECT_FALSE(sync.handleDigests(equal, 0, 0, peerP, store, {}, 3));  // its copy
  EXPECT_FALSE(sync.handleDigests(equal, 0, 0, peerQ, store, {}, 3));  // never asked
  EXPECT_FALSE(sync.handleEntries({}, 1, ArchiveSlot::zero(), false, peerP, store, 16, {}));

  // Three sends, three time-outs: dropped.
  ArchiveSync dropped;
  dropped.begin(peerP);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(drain(dropped, 10.0 * i).size(), 1u);
    dropped.expire(10.0 * i + 6, 5);
  }
  EXPECT_TRUE(dropped.flights.empty());
  EXPECT_EQ(dropped.queued(), 0);
}

TEST(ArchiveSyncEntries, CursorsAndGets) {
  ArchiveStore store;
  for (std::uint64_t i = 0; i < 40; ++i) store.insert(syncRecord(1), syncSlot(5, 1000 + i));
  const auto askEntries = [&](ArchiveSync& sync, const ArchiveSlot& cursor) {
    sync.sources.at(peerP).entries.push_back({Ask{Ask::Entries{5, cursor}}, 0});
    drain(sync, 0);
  };

  // More to come: the next ask starts after their last slot; their entries
  // lie below ours, so ours from there on are not offered yet.
  ArchiveSync sync;
  sync.begin(peerP);
  drain(sync, 0);
  askEntries(sync, ArchiveSlot::zero());
  std::vector<Entry> theirs;
  for (std::uint64_t i = 0; i < 40; ++i) theirs.push_back({syncSlot(5, 10 + i), 7});
  const auto offer = sync.handleEntries(theirs, 5, ArchiveSlot::zero(), true, peerP, store, 16, {});
  ASSERT_TRUE(offer);
  EXPECT_TRUE(offer->empty());
  const auto& source = sync.sources.at(peerP);
  EXPECT_EQ(source.entries.back().ask, (Ask{Ask::Entries{5, syncSlot(5, 50)}}));
  // 40 wanted in gets of 16: two gets now, 8 waiting in gather.
  ASSERT_EQ(source.gets.size(), 2u);
  EXPECT_EQ(source.gather.size(), 8u);
  EXPECT_EQ(sync.queued(), 4);

  // Gets go first, last queued first; the gather is packed once nothing
  // else is queued.
  std::vector<std::size_t> sizes;  // 0 for an entries ask
  for (const auto& send : drain(sync, 0)) {
    const auto* get = std::get_if<Ask::Get>(&send.ask.value);
    sizes.push_back(get ? get->slots.size() : 0);
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{16, 16, 0, 8}));

  // More set but nothing listed from the cursor: the leaf ends here, and
  // everything of ours from the cursor is offered.
  const auto rest = sync.handleEntries({}, 5, syncSlot(5, 50), true, peerP, store, 16, {});
  ASSERT_TRUE(rest);
  EXPECT_EQ(rest->size(), 40u);
  EXPECT_EQ(sync.queued(), 0);

  for (const auto& [getSize, expected] : {std::pair{0, 1u}, {500, 70u}}) {
    ArchiveSync other;
    other.begin(peerP);
    drain(other, 0);
    other.sources.at(peerP).entries.push_back({Ask{Ask::Entries{5, ArchiveSlot::zero()}}, 0});
    drain(other, 0);
    std::vector<Entry> many;
    for (std::uint64_t i = 0; i < 140; ++i) many.push_back({syncSlot(5, i), 1});
    other.handleEntries(many, 5, ArchiveSlot::zero(), false, peerP, ArchiveStore(), getSize, {});
    EXPECT_EQ(std::get<Ask::Get>(other.sources.at(peerP).gets[0].ask.value).slots.size(), expected);
  }

  // A version the store refused is not wanted again.
  ArchiveSync refusing;
  refusing.begin(peerP);
  drain(refusing, 0);
  refusing.sources.at(peerP).entries.push_back({Ask{Ask::Entries{5, ArchiveSlot::zero()}}, 0});
  drain(refusing, 0);
  const std::unordered_map<ArchiveSlot, std::uint64_t> refused{{syncSlot(5, 1), 9}};
  refusing.handleEntries({{syncSlot(5, 1), 9}, {syncSlot(5, 2), 9}}, 5, ArchiveSlot::zero(), false, peerP,
                         ArchiveStore(), 16, refused);
  EXPECT_EQ(refusing.sources.at(peerP).gather, std::vector<ArchiveSlot>{syncSlot(5, 2)});
}

TEST(ArchiveSyncGets, ArrivalsTimeOutsAndBusyNotices) {
  ArchiveSync sync;
  sync.begin(peerP);
  drain(sync, 0);
  sync.flights.clear();
  auto& source = sync.sources.at(peerP);
  source.gets.push_back({Ask{Ask::Get{{syncSlot(1, 1), syncSlot(1, 2), syncSlot(1, 3)}}}, 0});
  ASSERT_EQ(drain(sync, 10).size(), 1u);

  // A get that keeps delivering does not time out.
  EXPECT_TRUE(sync.arrived(syncSlot(1, 1), peerP, true, 14));
  sync.expire(18, 5);
  ASSERT_EQ(sync.flights.size(), 1u);
  EXPECT_EQ(sync.pulled, 1);
  // One that stops is sent again with only the missing slots.
  sync.expire(20, 5);
  ASSERT_TRUE(sync.flights.empty());
  EXPECT_EQ(source.gets.back().ask, (Ask{Ask::Get{{syncSlot(1, 2), syncSlot(1, 3)}}}));
  EXPECT_EQ(source.gets.back().tries, 1);
  // A record that comes before its get was sent is struck from the get.
  EXPECT_FALSE(sync.arrived(syncSlot(1, 2), peerP, true, 21));
  EXPECT_EQ(source.gets.back().ask, (Ask{Ask::Get{{syncSlot(1, 3)}}}));
  drain(sync, 21);
  EXPECT_TRUE(sync.arrived(syncSlot(1, 3), peerP, false, 22));
  EXPECT_TRUE(sync.flights.empty());
  EXPECT_EQ(sync.pulled, 2);  // a record the store did not take is not pulled

  // Busy: an unknown code only moves busyUntil; 23 brings digests asks back.
  sync.sources.at(peerP).digests.push_back({Ask{Ask::Digests{1, 3}}, 1});
  drain(sync, 30);
  ASSERT_EQ(sync.flights.size(), 1u);
  sync.busy(22, peerP, 40);
  EXPECT_EQ(sync.flights.size(), 1u);
  EXPECT_EQ(sync.sources.at(peerP).busyUntil, 40);
  EXPECT_TRUE(drain(sync, 35).empty());
  sync.busy(23, peerP, 38);
  EXPECT_TRUE(sync.flights.empty());
  EXPECT_EQ(sync.sources.at(peerP).busyUntil, 40);
  EXPECT_EQ(sync.sources.at(peerP).digests.back().tries, 1);
  EXPECT_EQ(drain(sync, 40).size(), 1u);
}

TEST(ArchiveSyncGets, DroppingTheSourceAtTheTurnKeepsTheTurnInRange) {
  ArchiveSync sync;
  sync.begin(peerP);
  sync.addSource(peerQ);
  sync.addSource(peerR);
  sync.turn = 2;
  sync.drop(peerR);
  EXPECT_LT(sync.turn, sync.order.size());
  sync.drop(peerP);
  sync.drop(peerQ);
  EXPECT_EQ(sync.turn, 0u);
  TokenBucket intake = plentyOfTokens();
  EXPECT_FALSE(sync.next(4, intake, 0));
}

TEST(ArchiveSyncGets, AFloodOfWantedSlotsStopsEntriesAsksButNotGets) {
  ArchiveSync sync;
  sync.begin(peerP);
  drain(sync, 0);
  sync.flights.clear();
  auto& source = sync.sources.at(peerP);
  for (int i = 0; i < 256; ++i) {
    std::vector<ArchiveSlot> slots;
    for (int j = 0; j < 16; ++j) slots.push_back(syncSlot(9, static_cast<std::uint64_t>(i * 16 + j)));
    source.gets.push_back({Ask{Ask::Get{slots}}, 0});
  }
  source.entries.push_back({Ask{Ask::Entries{9, syncSlot(9, 5000)}}, 0});
  ASSERT_EQ(source.wantedSlots(), ArchiveSync::maxWantedPerSource);

  TokenBucket empty(0, 16, 0);
  empty.take(16, 0);
  EXPECT_FALSE(sync.next(4, empty, 0));  // gets wait for tokens; entries wait for the gets
  TokenBucket intake = plentyOfTokens();
  const auto send = sync.next(4, intake, 0);
  ASSERT_TRUE(send);
  EXPECT_TRUE(std::holds_alternative<Ask::Get>(send->ask.value));
  // Below the cap again: the entries ask may go.
  sync.flights.clear();
  source.gets.clear();
  const auto entries = sync.next(4, intake, 1);
  ASSERT_TRUE(entries);
  EXPECT_TRUE(std::holds_alternative<Ask::Entries>(entries->ask.value));
}

// Archive servers joined by a scripted exchange on a virtual clock: seeded
// latency, loss, busy notices and duplicate answers. Each node runs the
// owner's upkeep every 50 ms and answers its peers from its store.
class SyncNetwork {
 public:
  struct Node {
    Data key;
    ArchiveStore store;
    ArchiveSync sync;
    TokenBucket intake{200, 200, 0};
    std::unordered_map<ArchiveSlot, std::uint64_t> refused;
    std::vector<double> sendTimes;
    std::size_t mostInFlight = 0;
    bool hostile = false;  // answers every entries ask with fresh slots and `more`, and serves them
  };

  SyncNetwork(std::size_t count, std::uint64_t seed, double loss, double busy, double duplicate)
      : random_(seed), loss_(loss), busy_(busy), duplicate_(duplicate) {
    for (std::size_t i = 0; i < count; ++i) {
      Node node;
      node.key = Data(32, static_cast<std::uint8_t>(0x10 + i));
      node.sync.rate = TokenBucket(20, 4, 0);
      node.sync.nextRound = 5;
      nodes.push_back(std::move(node));
    }
  }

  void runUntil(double end) {
    for (; now_ < end; now_ += 0.05) {
      deliverDue();
      for (std::size_t i = 0; i < nodes.size(); ++i) upkeep(i);
    }
    deliverDue();
  }

  bool rootsEqual() const {
    for (const Node& node : nodes) {
      if (!node.hostile && !(node.store.root() == nodes[0].store.root())) return false;
    }
    return true;
  }

  double now() const { return now_; }
  std::vector<Node> nodes;

 private:
  struct Message {
    double at;
    std::size_t from, to;
    std::variant<Ask, std::vector<ArchiveStore::Digest>, ArchiveStore::EntryList,
                 std::pair<ArchiveSlot, ArchiveStore::Record>, std::pair<std::uint8_t, double>>
        body;
    Ask answering;  // what an answer answers
  };

  void post(Message message, bool mayDuplicate) {
    std::uniform_real_distribution<double> chance(0, 1), latency(0.02, 0.3);
    if (chance(random_) < loss_) return;
    message.at = now_ + latency(random_);
    if (mayDuplicate && chance(random_) < duplicate_) {
      Message copy = message;
      copy.at += latency(random_) * 10;  // late, after a time-out perhaps
      queue_.push_back(copy);
    }
    queue_.push_back(std::move(message));
  }

  std::vector<Data> others(std::size_t self) const {
    std::vector<Data> keys;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      if (i != self) keys.push_back(nodes[i].key);
    }
    return keys;
  }

  std::size_t indexOf(const Data& key) const {
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      if (nodes[i].key == key) return i;
    }
    return 0;
  }

  void upkeep(std::size_t i) {
    Node& node = nodes[i];
    if (node.hostile) return;
    if (!node.sync.running && now_ >= node.sync.nextRound) {
      auto peers = others(i);
      std::sort(peers.begin(), peers.end());
      node.sync.begin(peers[static_cast<std::size_t>(node.sync.rounds) % peers.size()]);
    }
    node.sync.expire(now_, 5);
    while (auto send = node.sync.next(4, node.intake, now_)) {
      node.sendTimes.push_back(now_);
      node.mostInFlight = std::max(node.mostInFlight, node.sync.flights.size());
      post(Message{0, i, indexOf(send->peer), send->ask, Ask{Ask::Digests{}}}, false);
    }
    node.sync.finishRound(now_, 60);
  }

  void deliverDue() {
    std::stable_sort(queue_.begin(), queue_.end(),
                     [](const Message& a, const Message& b) { return a.at < b.at; });
    while (!queue_.empty() && queue_.front().at <= now_) {
      Message message = std::move(queue_.front());
      queue_.pop_front();
      deliver(message);
    }
  }

  void answer(std::size_t from, std::size_t to, const Ask& ask) {
    Node& server = nodes[from];
    std::uniform_real_distribution<double> chance(0, 1);
    if (const auto* digests = std::get_if<Ask::Digests>(&ask.value)) {
      if (chance(random_) < busy_) {
        post(Message{0, from, to, std::pair<std::uint8_t, double>{23, 1.0}, ask}, false);
        return;
      }
      std::vector<ArchiveStore::Digest> list(16);
      if (server.hostile) {
        for (auto& d : list) d = {1, random_()};
      } else if (const auto found = server.store.digests(digests->level, digests->node)) {
        list.assign(found->begin(), found->end());
      } else {
        return;
      }
      post(Message{0, from, to, list, ask}, true);
    } else if (const auto* entries = std::get_if<Ask::Entries>(&ask.value)) {
      if (chance(random_) < busy_) {
        post(Message{0, from, to, std::pair<std::uint8_t, double>{24, 1.0}, ask}, false);
        return;
      }
      ArchiveStore::EntryList list;
      if (server.hostile) {
        ArchiveSlot slot = std::max(entries->cursor, syncSlot(entries->leaf, 0));
        for (int k = 0; k < 40; ++k) {
          list.entries.push_back({slot, 1});
          slot = slot.next().value_or(slot);
        }
        list.more = true;
      } else {
        list = server.store.entries(entries->leaf, entries->cursor, 40);
      }
      post(Message{0, from, to, list, ask}, true);
    } else {
      for (const ArchiveSlot& slot : std::get<Ask::Get>(ask.value).slots) {
        if (server.hostile) {
          post(Message{0, from, to, std::pair{slot, syncRecord(1, slot.lo)}, ask}, false);
        } else if (const auto* record = server.store.record(slot)) {
          post(Message{0, from, to, std::pair{slot, *record}, ask}, true);
        }
      }
    }
  }

  void deliver(const Message& message) {
    Node& node = nodes[message.to];
    const Data& from = nodes[message.from].key;
    if (const auto* ask = std::get_if<Ask>(&message.body)) {
      answer(message.to, message.from, *ask);
    } else if (const auto* digests = std::get_if<std::vector<ArchiveStore::Digest>>(&message.body)) {
      const auto& asked = std::get<Ask::Digests>(message.answering.value);
      auto candidates = others(message.to);
      std::erase(candidates, from);
      std::shuffle(candidates.begin(), candidates.end(), random_);
      node.sync.handleDigests(*digests, asked.level, asked.node, from, node.store, candidates, 3);
    } else if (const auto* list = std::get_if<ArchiveStore::EntryList>(&message.body)) {
      const auto& asked = std::get<Ask::Entries>(message.answering.value);
      node.sync.handleEntries(list->entries, asked.leaf, asked.cursor, list->more, from, node.store, 16,
                              node.refused);
    } else if (const auto* record =
                   std::get_if<std::pair<ArchiveSlot, ArchiveStore::Record>>(&message.body)) {
      const auto outcome = node.store.insert(record->second, record->first);
      node.sync.arrived(record->first, from, outcome.isStored(), now_);
    } else if (const auto* busy = std::get_if<std::pair<std::uint8_t, double>>(&message.body)) {
      node.sync.busy(busy->first, from, now_ + busy->second * 1.25);
    }
  }

  std::mt19937_64 random_;
  double loss_, busy_, duplicate_;
  double now_ = 0;
  std::deque<Message> queue_;
};

// Fills the nodes with overlapping contents: shared records, records of one
// node only, and shared slots held at different versions.
void fillArchives(SyncNetwork& network, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  for (int i = 0; i < 400; ++i) {
    const ArchiveSlot slot{random(), random()};
    const auto time = 1000 + random() % 100;
    for (auto& node : network.nodes) {
      const int roll = static_cast<int>(random() % 4);
      if (roll == 0) continue;
      node.store.insert(syncRecord(time + (roll == 3 ? 5 : 0), slot.lo), slot);
    }
  }
}

void expectPaced(const SyncNetwork::Node& node) {
  EXPECT_LE(node.mostInFlight, 4u);
  // Never more than the burst plus the rate over any stretch of time.
  for (std::size_t j = 0, i = 0; j < node.sendTimes.size(); ++j) {
    while (node.sendTimes[j] - node.sendTimes[i] > 1.0) ++i;
    ASSERT_LE(j - i + 1, 4u + 20u + 1u) << "at " << node.sendTimes[j];
  }
}

TEST(ArchiveSyncSimulation, TwoAndThreeServersConverge) {
  for (const std::size_t count : {2u, 3u}) {
    for (const std::uint64_t seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(::testing::Message() << count << " servers, seed " << seed);
      SyncNetwork network(count, seed, /*loss*/ 0.05, /*busy*/ 0.05, /*duplicate*/ 0.05);
      fillArchives(network, seed);
      ASSERT_FALSE(network.rootsEqual());
      // Rounds that pull go on at once, quiet ones every 60 s; lost and
      // dropped asks are made good by later rounds.
      network.runUntil(400);
      EXPECT_TRUE(network.rootsEqual());

      for (const auto& node : network.nodes) {
        expectPaced(node);
        EXPECT_GT(node.sync.totalPulled, 0);
      }
    }
  }
}

TEST(ArchiveSyncSimulation, AHostileAnswererIsHeldAtTheCap) {
  SyncNetwork network(2, 9, 0, 0, 0);
  network.nodes[1].hostile = true;
  // Live traffic has spent the intake: one get a second can go.
  network.nodes[0].intake = TokenBucket(16, 16, 0);
  network.runUntil(120);
  const auto& node = network.nodes[0];
  ASSERT_TRUE(node.sync.sources.contains(network.nodes[1].key));
  const auto& source = node.sync.sources.at(network.nodes[1].key);
  // At most one answer's worth above the cap for each ask in flight, and
  // the gets went on: what the peer served was taken.
  EXPECT_LE(source.wantedSlots(), ArchiveSync::maxWantedPerSource + 4 * 40);
  EXPECT_GT(node.sync.totalPulled, 1000);
  expectPaced(node);
}

}  // namespace
}  // namespace rivok
