#include <gtest/gtest.h>

#include <variant>

#include "ArchiveLinkFixtures.hpp"

namespace rivok::testing {
namespace {

using Kind = Wire::LinkKind;
using Role = ArchiveLinkNode::Role;
using Digests = ArchiveWire::Digests;
using Entries = ArchiveWire::Entries;

const Identity pullWriter = identityFrom(41);

// One tick's pull step; asks leave at 20 a second.
void pullStep(ArchiveLinkNode& node) {
  node.h.clock.advance(0.05);
  node.h.on([&](MeshNode& n) {
    LinkHooks::syncRound(n, node.h.clock.uptime());
    return 0;
  });
}

// 16 zero digests but one.
std::vector<ArchiveStore::Digest> digestsDifferingAt(std::size_t child) {
  std::vector<ArchiveStore::Digest> digests(16);
  digests[child] = {1, 0x1234};
  return digests;
}

Digests::Ask askOf(const ArchiveLinkNode::Sent& sent) {
  EXPECT_EQ(sent.kind, Kind::ledgerDigests);
  const auto read = ArchiveWire::readDigests(sent.payload);
  return std::get<Digests::Ask>(read.value().value);
}

TEST(ArchivePullTest, ServersAnswerAsksFromTheirStoreWithinTheServeBudget) {
  ArchivePolicy policy = archiveTestPolicy();
  policy.budgets.servePerSecond = 2;
  ArchiveLinkNode node(true, policy);
  const Data peer = node.addArchivePeer(2, Role::server);
  const Data raw = archiveRecord(pullWriter, 9, 1, harnessMillis(node.h));
  node.h.on([&](MeshNode& n) {
    ArchiveHooks::archiveOwn(n, raw);
    return 0;
  });
  const ArchiveSlot slot = slotOfRecord(raw);
  const std::uint16_t leaf = static_cast<std::uint16_t>(slot.leaf());
  node.sent();

  node.receive(peer, Kind::ledgerDigests,
               ArchiveWire::digests({Digests::Ask{2, static_cast<std::uint16_t>(leaf / 16)}}));
  auto sent = node.sent();
  ASSERT_EQ(sent.size(), 1u);
  const auto answer = std::get<Digests::Answer>(ArchiveWire::readDigests(sent[0].payload)->value);
  const auto ours = *node.run().store.digests(2, leaf / 16);
  EXPECT_EQ(answer.digests, std::vector<ArchiveStore::Digest>(ours.begin(), ours.end()));
  EXPECT_EQ(answer.digests[leaf % 16].count, 1u);

  node.receive(peer, Kind::ledgerEntries, ArchiveWire::entries({Entries::Ask{leaf, ArchiveSlot::zero()}}));
  sent = node.sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(ArchiveWire::readEntries(sent[0].payload),
            (Entries{Entries::Answer{leaf, ArchiveSlot::zero(), false, {{slot, timeOfRecord(raw)}}}}));
  EXPECT_EQ(node.run().stats.served, 2);

  // The budget is spent: both kinds are turned away for a second.
  node.receive(peer, Kind::ledgerDigests, ArchiveWire::digests({Digests::Ask{0, 0}}));
  node.receive(peer, Kind::ledgerEntries, ArchiveWire::entries({Entries::Ask{leaf, ArchiveSlot::zero()}}));
  sent = node.sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(ArchiveWire::readBusy(sent[0].payload), (ArchiveWire::Busy{23, 1}));
  EXPECT_EQ(ArchiveWire::readBusy(sent[1].payload), (ArchiveWire::Busy{24, 1}));
  EXPECT_EQ(node.run().stats.served, 2);
}

TEST(ArchivePullTest, EqualArchivesEndTheRoundAndWaitAMinute) {
  ArchiveLinkNode node(true);
  const Data peer = node.addArchivePeer(2, Role::server);
  node.sent();
  pullStep(node);
  EXPECT_TRUE(node.sent().empty());  // not before 5 s after the start

  node.h.clock.advance(5);
  pullStep(node);
  const auto sent = node.sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(askOf(sent[0]), (Digests::Ask{0, 0}));

  node.receive(peer, Kind::ledgerDigests, ArchiveWire::digests({Digests::Answer{0, 0, {}}}));
  pullStep(node);
  EXPECT_FALSE(node.run().sync.running);
  EXPECT_EQ(node.run().sync.rounds, 1);
  EXPECT_DOUBLE_EQ(node.run().sync.nextRound, node.h.clock.uptime() + 60);
  EXPECT_TRUE(node.sent().empty());
}

TEST(ArchivePullTest, RoundsBeginWithEachServerInKeyOrder) {
  ArchiveLinkNode node(true);
  std::vector<Data> servers = {node.addArchivePeer(2, Role::server), node.addArchivePeer(3, Role::server),
                               node.addArchivePeer(4, Role::server)};
  node.addArchivePeer(5, Role::client);
  std::sort(servers.begin(), servers.end());
  node.h.clock.advance(5);
  node.sent();
  for (const Data& expected : servers) {
    pullStep(node);
    const auto sent = node.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].to, expected);
    node.receive(expected, Kind::ledgerDigests, ArchiveWire::digests({Digests::Answer{0, 0, {}}}));
    pullStep(node);
    node.h.clock.advance(60);
  }
}

TEST(ArchivePullTest, ARoundFollowsTheDifferenceDownAndPullsTheRecord) {
  ArchiveLinkNode node(true);
  const Data peer = node.addArchivePeer(2, Role::server);
  const Data raw = archiveRecord(pullWriter, 9, 1, harnessMillis(node.h));
  const ArchiveSlot slot = slotOfRecord(raw);
  const std::uint32_t leaf = slot.leaf();
  node.h.clock.advance(5);
  node.sent();

  pullStep(node);
  EXPECT_EQ(askOf(node.sent().at(0)), (Digests::Ask{0, 0}));
  node.receive(peer, Kind::ledgerDigests,
               ArchiveWire::digests({Digests::Answer{0, 0, digestsDifferingAt(leaf / 256)}}));
  pullStep(node);
  const std::uint16_t top = static_cast<std::uint16_t>(leaf / 256),
                      mid = static_cast<std::uint16_t>(leaf / 16);
  EXPECT_EQ(askOf(node.sent().at(0)), (Digests::Ask{1, top}));
  node.receive(peer, Kind::ledgerDigests,
               ArchiveWire::digests({Digests::Answer{1, top, digestsDifferingAt(mid % 16)}}));
  pullStep(node);
  EXPECT_EQ(askOf(node.sent().at(0)), (Digests::Ask{2, mid}));
  node.receive(peer, Kind::ledgerDigests,
               ArchiveWire::digests({Digests::Answer{2, mid, digestsDifferingAt(leaf % 16)}}));
  pullStep(node);
  auto sent = node.sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(ArchiveWire::readEntries(sent[0].payload),
            (Entries{Entries::Ask{static_cast<std::uint16_t>(leaf), ArchiveSlot::zero()}}));

  node.receive(
      peer, Kind::ledgerEntries,
      ArchiveWire::entries({Entries::Answer{
          static_cast<std::uint16_t>(leaf), ArchiveSlot::zero(), false, {{slot, timeOfRecord(raw)}}}}));
  EXPECT_EQ(node.run().expected.at(slot), timeOfRecord(raw));
  pullStep(node);
  sent = node.sent(Kind::ledgerWant);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(ArchiveWire::readWant(sent[0].payload), std::vector<ArchiveSlot>{slot});

  node.receive(peer, Kind::ledgerRecords, ArchiveWire::records({raw}).data);
  EXPECT_TRUE(node.run().store.record(slot));
  EXPECT_TRUE(node.sent(Kind::ledgerAck).empty());  // servers do not acknowledge each other
  pullStep(node);
  EXPECT_FALSE(node.run().sync.running);
  EXPECT_EQ(node.run().sync.totalPulled, 1);
  // It found something where the roots differed: the next round may start at once.
  EXPECT_DOUBLE_EQ(node.run().sync.nextRound, node.h.clock.uptime());
}

TEST(ArchivePullTest, EntriesAnswersSkipRefusedVersionsAndOfferWhatThePeerLacks) {
  ArchiveLinkNode node(true);
  const Data peer = node.addArchivePeer(2, Role::server);
  const Data ours = archiveRecord(pullWriter, 9, 1, harnessMillis(node.h));
  node.h.on([&](MeshNode& n) {
    ArchiveHooks::archiveOwn(n, ours);
    return 0;
  });
  const ArchiveSlot held = slotOfRecord(ours);
  const std::uint16_t leaf = static_cast<std::uint16_t>(held.leaf());
  const ArchiveSlot refused{held.hi, held.lo + 1};
  node.run().refused[refused] = 900;
  node.run().sync.begin(peer);
  node.run().sync.flights.push_back({peer, {ArchiveSync::Ask::Entries{leaf, ArchiveSlot::zero()}}, 0, {}, 0});
  node.run().sync.sources.at(peer).digests.clear();
  node.sent();

  node.receive(peer, Kind::ledgerEntries,
               ArchiveWire::entries({Entries::Answer{leaf, ArchiveSlot::zero(), false, {{refused, 900}}}}));
  EXPECT_FALSE(node.run().expected.contains(refused));
  const auto offers = node.sent(Kind::ledgerOffer);
  ASSERT_EQ(offers.size(), 1u);
  EXPECT_EQ(ArchiveWire::readOffer(offers[0].payload),
            (std::vector<ArchiveStore::Entry>{{held, timeOfRecord(ours)}}));
  pullStep(node);
  EXPECT_TRUE(node.sent(Kind::ledgerWant).empty());
}

}  // namespace
}  // namespace rivok::testing
