#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ArchiveLinkFixtures.hpp"

namespace rivok::testing {
namespace {

using Kind = Wire::LinkKind;
using Role = ArchiveLinkNode::Role;

const Identity linkOwnWriter = identityFrom(1);  // the node's own identity in linkSetup
const Identity linkOtherWriter = identityFrom(40);

// A signed record of topic 9 about `subject`, dated `ahead` seconds from the
// harness's wall clock.
Data linkRecord(ArchiveLinkNode& node, std::uint8_t subject, double ahead = 0,
                const Identity& writer = linkOtherWriter, std::size_t size = 8) {
  return archiveRecord(writer, 9, subject, harnessMillis(node.h, ahead), size);
}

Data linkBadSignature(Data raw) {
  raw.back() ^= 0x01;
  return raw;
}

void awaitRecords(ArchiveLinkNode& node, const Data& from, const std::vector<Data>& records) {
  for (const Data& raw : records) node.run().awaiting[from][slotOfRecord(raw)] = node.h.clock.uptime();
}

void holdRecord(ArchiveLinkNode& node, const Data& raw) {
  node.h.on([&](MeshNode& n) {
    ArchiveHooks::archiveOwn(n, raw);
    return 0;
  });
}

TEST(ArchiveLinkTest, GreetingsAnnounceTheArchiveRole) {
  const struct {
    bool policy;
    bool server;
    bool archives;
    bool ledgerClient;
  } cases[] = {{false, false, false, false},
               {false, true, false, false},
               {true, false, false, true},
               {true, true, true, false}};
  for (const auto& c : cases) {
    NodeSetup setup = linkSetup();
    if (c.policy) setup.config.archive = archiveTestPolicy();
    setup.config.archives = c.server;
    NodeHarness h(setup);
    h.start();
    const Handshake hello = h.on([](MeshNode& n) { return LinkHooks::ownHandshake(n); });
    EXPECT_EQ(hello.archives, c.archives) << c.policy << c.server;
    EXPECT_EQ(hello.ledgerClient, c.ledgerClient) << c.policy << c.server;
  }
}

TEST(ArchiveLinkTest, DispatchChecksTheSenderThenThePayloadThenTheRole) {
  const Data digestsAsk = ArchiveWire::digests({ArchiveWire::Digests::Ask{0, 0}});
  const struct {
    const char* name;
    bool server;  // the node's role
    Role sender;
    Kind kind;
    Data payload;
    double points;
  } cases[] = {
      {"garbage from a peer without an archive", true, Role::none, Kind::ledgerRecords, Data{9, 9}, 0},
      {"a malformed digests payload at a client", false, Role::server, Kind::ledgerDigests, Data{7}, 10},
      {"a digests ask at a client", false, Role::server, Kind::ledgerDigests, digestsAsk, 0},
      {"a malformed ack from a client, which a server ignores", true, Role::client, Kind::ledgerAck, Data{},
       10},
      {"a malformed offer", true, Role::client, Kind::ledgerOffer, Data{41}, 10},
      {"a malformed want", false, Role::server, Kind::ledgerWant, Data{71}, 10},
      {"a malformed entries payload", true, Role::server, Kind::ledgerEntries, Data{1, 0x10, 0}, 10},
      {"a short busy notice", true, Role::server, Kind::ledgerBusy, Data{20, 0}, 10},
      {"an offer to a client from another client", false, Role::client, Kind::ledgerOffer, Data{0}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ArchiveLinkNode node(c.server);
    const Data peer = node.addArchivePeer(2, c.sender);
    node.sent();
    node.receive(peer, c.kind, c.payload);
    EXPECT_DOUBLE_EQ(node.score(peer), c.points);
    EXPECT_TRUE(node.sent().empty());
    EXPECT_EQ(node.run().stats, ArchiveStatus());
  }
}

TEST(ArchiveLinkTest, ServerTakesOnlyRecordsItAskedTheSenderFor) {
  ArchiveLinkNode node(true);
  const Data client = node.addArchivePeer(2, Role::client);
  const Data first = linkRecord(node, 1), unsolicited = linkRecord(node, 2), third = linkRecord(node, 3);
  awaitRecords(node, client, {first, third});
  node.sent();
  node.receive(client, Kind::ledgerRecords, ArchiveWire::records({first, unsolicited, third}).data);

  EXPECT_EQ(node.run().stats.received, 2);
  EXPECT_EQ(node.run().stats.refused, 0);
  EXPECT_TRUE(node.run().store.record(slotOfRecord(first)));
  EXPECT_FALSE(node.run().store.record(slotOfRecord(unsolicited)));
  EXPECT_TRUE(node.run().awaiting.empty());
  EXPECT_EQ(node.events.size(), 2u);
  EXPECT_EQ(node.run().fresh.size(), 2u);
  const auto acks = node.sent(Kind::ledgerAck);
  ASSERT_EQ(acks.size(), 1u);
  EXPECT_EQ(ArchiveWire::readAck(acks[0].payload),
            (std::vector<Data>{node.run().store.record(slotOfRecord(first))->id,
                               node.run().store.record(slotOfRecord(third))->id}));

  // A replay of the same records is no longer awaited: dropped, uncounted.
  node.receive(client, Kind::ledgerRecords, ArchiveWire::records({first}).data);
  EXPECT_EQ(node.run().stats.received, 2);
  EXPECT_TRUE(node.sent(Kind::ledgerAck).empty());
  EXPECT_DOUBLE_EQ(node.score(client), 0);
}

TEST(ArchiveLinkTest, RecordsBetweenServersAreNotAcknowledged) {
  ArchiveLinkNode node(true);
  const Data server = node.addArchivePeer(2, Role::server);
  const Data record = linkRecord(node, 1);
  awaitRecords(node, server, {record});
  node.receive(server, Kind::ledgerRecords, ArchiveWire::records({record}).data);
  EXPECT_EQ(node.run().stats.received, 1);
  EXPECT_TRUE(node.sent(Kind::ledgerAck).empty());
}

TEST(ArchiveLinkTest, BadSignaturesCostFiftyPointsAndEndTheFrameOnceTheSenderIsDropped) {
  ArchiveLinkNode node(true);
  const Data client = node.addArchivePeer(2, Role::client);
  const Data a = linkBadSignature(linkRecord(node, 1)), b = linkBadSignature(linkRecord(node, 2));
  const Data good = linkRecord(node, 3);
  awaitRecords(node, client, {a, b, good});
  node.sent();
  node.receive(client, Kind::ledgerRecords, ArchiveWire::records({a, b, good}).data);
  EXPECT_FALSE(node.linked(client));
  EXPECT_EQ(node.run().stats.refused, 2);
  EXPECT_FALSE(node.run().store.record(slotOfRecord(good)));
  EXPECT_TRUE(node.sent(Kind::ledgerAck).empty());
}

TEST(ArchiveLinkTest, RecordsRefusedWithoutAStrike) {
  ArchiveLinkNode node(true);
  const Data client = node.addArchivePeer(2, Role::client);
  const Data ahead = linkRecord(node, 1, 601), inTime = linkRecord(node, 2, 599);
  // Over the policy's 1,100 bytes, yet small enough to be packed.
  const std::size_t overhead = linkRecord(node, 3).size() - 8;
  const Data oversize = linkRecord(node, 3, 0, linkOtherWriter, 1150 - overhead);
  const Data offTopic = archiveRecord(linkOtherWriter, 4, 5, harnessMillis(node.h));
  awaitRecords(node, client, {ahead, inTime});
  node.receive(client, Kind::ledgerRecords, ArchiveWire::records({ahead, inTime, offTopic}).data);
  EXPECT_EQ(node.run().stats.refused, 2);  // the record from the future and the topic not kept
  EXPECT_EQ(node.run().stats.received, 1);
  EXPECT_TRUE(node.run().awaiting.empty());
  EXPECT_DOUBLE_EQ(node.score(client), 0);

  // Oversize records do cost the sender.
  node.receive(client, Kind::ledgerRecords, ArchiveWire::records({oversize}).data);
  EXPECT_EQ(node.run().stats.refused, 3);
  EXPECT_DOUBLE_EQ(node.score(client), 10);
}

TEST(ArchiveLinkTest, ServerRefusesAnAskedForRecordItsPolicyNoLongerKeepsOnlyWhenOneSlotMatches) {
  ArchiveLinkNode node(true);
  const Data server = node.addArchivePeer(2, Role::server);
  const Data offTopic = archiveRecord(linkOtherWriter, 4, 5, harnessMillis(node.h));
  const std::uint64_t time = Wire::peek(offTopic)->time;
  const ArchiveSlot asked{7, 7};
  node.run().awaiting[server][asked] = 0;
  node.run().expected[asked] = time;
  node.receive(server, Kind::ledgerRecords, ArchiveWire::records({offTopic}).data);
  EXPECT_EQ(node.run().refused.at(asked), time);
  EXPECT_FALSE(node.run().expected.contains(asked));
  EXPECT_TRUE(node.run().awaiting.empty());

  // Two awaited slots expecting that time: which one it was stays unknown.
  const ArchiveSlot other{8, 8}, another{9, 9};
  for (const ArchiveSlot& slot : {other, another}) {
    node.run().awaiting[server][slot] = 0;
    node.run().expected[slot] = time;
  }
  node.receive(server, Kind::ledgerRecords, ArchiveWire::records({offTopic}).data);
  EXPECT_FALSE(node.run().refused.contains(other));
  EXPECT_EQ(node.run().awaiting.at(server).size(), 2u);
}

TEST(ArchiveLinkTest, ServerAnswersOffersWithAcksCounterOffersAndQueuedWants) {
  ArchiveLinkNode node(true);
  const Data client = node.addArchivePeer(2, Role::client);
  const Data server = node.addArchivePeer(3, Role::server);
  const Data same = linkRecord(node, 1), newer = linkRecord(node, 2, 10);
  holdRecord(node, same);
  holdRecord(node, newer);
  const ArchiveSlot lacking{0xFFFF, 1}, lackingToo{0x0001, 2}, refused{5, 5};
  node.run().refused[refused] = 77;
  const std::vector<ArchiveStore::Entry> offer = {{slotOfRecord(same), timeOfRecord(same)},
                                                  {slotOfRecord(newer), timeOfRecord(newer) - 1000},
                                                  {lacking, 500},
                                                  {refused, 77},
                                                  {lackingToo, 600}};
  node.sent();
  node.receive(client, Kind::ledgerOffer, ArchiveWire::offer(offer));
  const auto sent = node.sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].kind, Kind::ledgerAck);
  EXPECT_EQ(ArchiveWire::readAck(sent[0].payload),
            std::vector<Data>{node.run().store.record(slotOfRecord(same))->id});
  EXPECT_EQ(sent[1].kind, Kind::ledgerOffer);
  EXPECT_EQ(ArchiveWire::readOffer(sent[1].payload),
            (std::vector<ArchiveStore::Entry>{{slotOfRecord(newer), timeOfRecord(newer)}}));
  ASSERT_EQ(node.run().waiting.size(), 1u);
  EXPECT_EQ(node.run().waiting[0].slots, (std::vector<ArchiveSlot>{lackingToo, lacking}));  // slot order
  EXPECT_EQ(node.run().expected.at(lacking), 500u);

  // The same offer from a server: no acknowledgement, still the counter-offer.
  node.receive(server, Kind::ledgerOffer, ArchiveWire::offer(offer));
  const auto toServer = node.sent();
  ASSERT_EQ(toServer.size(), 1u);
  EXPECT_EQ(toServer[0].kind, Kind::ledgerOffer);
}

TEST(ArchiveLinkTest, OfferQueueStaysBoundedAndTurnsAwayNewSendersWithBusy) {
  ArchiveLinkNode node(true);
  const Data client = node.addArchivePeer(2, Role::client);
  const Data late = node.addArchivePeer(3, Role::client);
  for (std::uint8_t i = 0; i < 64; ++i) node.run().waiting.push_back({Data(32, i), {ArchiveSlot{i, 0}}, {}});
  const auto entries = [](std::uint64_t from, std::uint64_t n) {
    std::vector<ArchiveStore::Entry> list;
    for (std::uint64_t i = 0; i < n; ++i) list.push_back({ArchiveSlot{1000 + from + i, 0}, 1});
    return list;
  };
  node.sent();
  node.receive(late, Kind::ledgerOffer, ArchiveWire::offer(entries(0, 40)));
  const auto busy = node.sent(Kind::ledgerBusy);
  ASSERT_EQ(busy.size(), 1u);
  // 64 queued slots at 200 a second: 1 s, plus 1.
  EXPECT_EQ(ArchiveWire::readBusy(busy[0].payload), (ArchiveWire::Busy{19, 2}));
  EXPECT_EQ(node.run().stats.busySent, 1);

  // A sender already queued is merged into its entry, up to 160 slots.
  node.run().waiting.back().from = client;
  for (std::uint64_t round = 0; round < 6; ++round) {
    node.receive(client, Kind::ledgerOffer, ArchiveWire::offer(entries(round * 40, 40)));
  }
  EXPECT_EQ(node.run().waiting.size(), 64u);
  EXPECT_EQ(node.run().waiting.back().slots.size(), 160u);
  EXPECT_EQ(node.run().waiting.back().versions.size(), 159u);  // the slot it came with had none
  EXPECT_TRUE(node.sent(Kind::ledgerBusy).empty());
}

TEST(ArchiveLinkTest, WantsAreServedWithinTheServeBudget) {
  ArchivePolicy policy = archiveTestPolicy();
  policy.budgets.servePerSecond = 1;  // a burst of one frame
  ArchiveLinkNode node(true, policy);
  const Data client = node.addArchivePeer(2, Role::client);
  std::vector<ArchiveSlot> wanted;
  for (std::uint8_t subject = 1; subject <= 3; ++subject) {
    const Data raw = linkRecord(node, subject, 0, linkOtherWriter, 600);  // one per frame
    holdRecord(node, raw);
    wanted.push_back(slotOfRecord(raw));
  }
  node.sent();

  std::vector<ArchiveSlot> notHeld;
  for (std::uint64_t i = 0; i < 70; ++i) notHeld.push_back({0xABC, i});
  node.receive(client, Kind::ledgerWant, ArchiveWire::want(notHeld));
  EXPECT_TRUE(node.sent().empty());

  node.receive(client, Kind::ledgerWant, ArchiveWire::want(wanted));
  const auto sent = node.sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].kind, Kind::ledgerRecords);
  EXPECT_LE(sent[0].payload.size(), ArchiveWire::room);
  EXPECT_EQ(ArchiveWire::readRecords(sent[0].payload)->size(), 1u);
  EXPECT_EQ(sent[1].kind, Kind::ledgerBusy);
  EXPECT_EQ(ArchiveWire::readBusy(sent[1].payload), (ArchiveWire::Busy{20, 1}));
  EXPECT_EQ(node.run().stats.served, 1);
}

TEST(ArchiveLinkTest, ClientQueuesWantsOnlyForASessionAndNotesAcksOnce) {
  ArchiveLinkNode node(false);
  const Data server = node.addArchivePeer(2, Role::server);
  const Data own = linkRecord(node, 1, 0, linkOwnWriter);
  holdRecord(node, own);
  const ArchiveSlot slot = slotOfRecord(own);

  node.receive(server, Kind::ledgerWant, ArchiveWire::want({slot}));
  EXPECT_TRUE(node.run().sessions.empty());
  node.run().sessions[server] = {};
  node.receive(server, Kind::ledgerWant, ArchiveWire::want({slot, slot, ArchiveSlot{1, 1}}));
  EXPECT_EQ(node.run().sessions.at(server).sending, std::vector<ArchiveSlot>{slot});

  const Data id = node.run().store.record(slot)->id;
  node.run().acksDirty = false;
  node.receive(server, Kind::ledgerAck, ArchiveWire::ack({Data(8, 0x42)}));
  EXPECT_FALSE(node.run().acksDirty);
  node.receive(server, Kind::ledgerAck, ArchiveWire::ack({id}));
  EXPECT_TRUE(node.run().acksDirty);
  ASSERT_EQ(node.events.size(), 1u);
  EXPECT_EQ(node.events[0], (ArchiveEvent{ArchiveEvent::Delivered{{id}, server}}));
  node.run().acksDirty = false;
  node.receive(server, Kind::ledgerAck, ArchiveWire::ack({id}));
  EXPECT_FALSE(node.run().acksDirty);
  EXPECT_EQ(node.events.size(), 1u);
}

TEST(ArchiveLinkTest, ClientTakesOnlyFetchedRecordsAndStoresNothing) {
  ArchiveLinkNode node(false);
  const Data server = node.addArchivePeer(2, Role::server);
  const Data fetched = linkRecord(node, 1), unfetched = linkRecord(node, 2);
  awaitRecords(node, server, {fetched, unfetched});
  node.run().fetches[slotOfRecord(fetched)] = {1, server, 0};
  node.receive(server, Kind::ledgerRecords, ArchiveWire::records({fetched, unfetched}).data);
  EXPECT_TRUE(node.run().fetches.empty());
  EXPECT_TRUE(node.run().store.isEmpty());
  ASSERT_EQ(node.events.size(), 1u);
  EXPECT_EQ(std::get<ArchiveEvent::Archived>(node.events[0].value).raw, fetched);
  EXPECT_EQ(node.run().stats, ArchiveStatus());
}

TEST(ArchiveLinkTest, BusyNoticesMarkThePeerAndReleaseItsFetches) {
  ArchiveLinkNode node(false);
  const Data server = node.addArchivePeer(2, Role::server);
  const double now = node.h.clock.uptime();
  node.run().fetches[ArchiveSlot{1, 1}] = {2, server, now};
  node.run().sessions[server] = {INFINITY, -1e9, {{ArchiveSlot{3, 3}, now}}, {}};

  node.receive(server, Kind::ledgerBusy, ArchiveWire::busy(Kind::ledgerWant, 10));
  const double until = node.run().busyFrom.at(server).at(20);
  EXPECT_GE(until, now + 10);
  EXPECT_LE(until, now + 15);
  EXPECT_EQ(node.run().fetches.at(ArchiveSlot{1, 1}), (ArchiveRun::Fetch{2, std::nullopt, until}));
  EXPECT_TRUE(
      node.h.on([&](MeshNode& n) { return LinkHooks::isArchiveBusy(n, server, Kind::ledgerWant, now); }));

  node.receive(server, Kind::ledgerBusy, ArchiveWire::busy(Kind::ledgerOffer, 4));
  const ArchiveRun::Session& session = node.run().sessions.at(server);
  EXPECT_TRUE(session.offered.empty());
  EXPECT_EQ(session.busyUntil, node.run().busyFrom.at(server).at(19));
  EXPECT_EQ(session.nextOffer, session.busyUntil);  // an infinite next offer counts as the wait
  EXPECT_EQ(node.run().stats.busyReceived, 2);

  // A notice of 0 seconds (only a hand-made one carries it) is over at once.
  node.receive(server, Kind::ledgerBusy, Data{24, 0, 0});
  EXPECT_FALSE(
      node.h.on([&](MeshNode& n) { return LinkHooks::isArchiveBusy(n, server, Kind::ledgerEntries, now); }));
}

TEST(ArchiveLinkTest, BusyWaitsAreWholeSecondsWithinAnHour) {
  ArchiveLinkNode node(true);
  const Data client = node.addArchivePeer(2, Role::client);
  const struct {
    double asked;
    std::uint16_t sent;
  } cases[] = {{NAN, 60}, {INFINITY, 60}, {-5, 1}, {0.2, 1}, {1.5, 2}, {3600.5, 3600}, {1e12, 3600}};
  node.sent();
  for (const auto& c : cases) {
    node.h.on([&](MeshNode& n) {
      LinkHooks::sendBusy(n, Kind::ledgerWant, client, c.asked);
      return 0;
    });
    const auto busy = node.sent(Kind::ledgerBusy);
    ASSERT_EQ(busy.size(), 1u) << c.asked;
    EXPECT_EQ(ArchiveWire::readBusy(busy[0].payload)->seconds, c.sent) << c.asked;
  }
}

TEST(ArchiveLinkTest, WantsMarkSlotsAwaitedEvenWhenThePeerIsGone) {
  ArchiveLinkNode node(true);
  const Data client = node.addArchivePeer(2, Role::client);
  const Data stranger(32, 0x99);
  node.sent();
  node.h.on([&](MeshNode& n) {
    LinkHooks::sendWant(n, {ArchiveSlot{1, 1}, ArchiveSlot{2, 2}}, client, 3);
    LinkHooks::sendWant(n, {ArchiveSlot{4, 4}}, stranger, 3);
    LinkHooks::sendWant(n, {}, client, 3);
    return 0;
  });
  const auto wants = node.sent(Kind::ledgerWant);
  ASSERT_EQ(wants.size(), 1u);
  EXPECT_EQ(ArchiveWire::readWant(wants[0].payload), (std::vector<ArchiveSlot>{{1, 1}, {2, 2}}));
  EXPECT_EQ(node.run().awaiting.at(client).size(), 2u);
  EXPECT_EQ(node.run().awaiting.at(stranger).size(), 1u);
  EXPECT_EQ(node.run().stats.wanted, 3);
}

}  // namespace
}  // namespace rivok::testing
