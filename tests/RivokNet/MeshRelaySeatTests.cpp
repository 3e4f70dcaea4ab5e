#include <gtest/gtest.h>

#include "MeshRelayFixtures.hpp"

// The relay's side: seats, carrying, refusals and unwrapping.

namespace rivok::testing {
namespace {

using Kind = Wire::LinkKind;

Data grantOf(std::uint32_t allowance, std::uint16_t seconds) {
  Data out;
  appendBE<std::uint32_t>(out, allowance);
  appendBE<std::uint16_t>(out, seconds);
  return out;
}

Data failureOf(const Data& target, std::uint8_t reason) {
  Data out = target;
  out.push_back(reason);
  return out;
}

/// A link frame of `kind` whose bytes a relay can read the kind of; the rest
/// is filler of `size` bytes in all.
Data innerFrame(Kind kind, std::size_t size) {
  Data out{Wire::magic, Wire::linkLetter, static_cast<std::uint8_t>(kind)};
  out.resize(size, 0x5A);
  return out;
}

TEST(RelaySeat, AFreshSeatHoldsTwoSecondsOfAllowanceAndKeepsAQuarterFromPresence) {
  RelaySeat seat(8000, 10);
  EXPECT_EQ(seat.tokens, 16000);
  EXPECT_EQ(seat.packets, 250);

  // Bytes: important traffic may empty the bucket, presence must leave 4000.
  RelaySeat bytes = seat;
  EXPECT_TRUE(bytes.admit(12000, false, 10));
  EXPECT_FALSE(bytes.admit(1, false, 10));
  EXPECT_TRUE(bytes.admit(4000, true, 10));
  EXPECT_FALSE(bytes.admit(1, true, 10));
  EXPECT_EQ(bytes.carried, 16000);
  EXPECT_EQ(bytes.dropped, 2);

  // Packets: presence stops while 62.5 would not remain, the rest at zero.
  RelaySeat packets = seat;
  int presence = 0, important = 0;
  while (packets.admit(1, false, 10)) ++presence;
  while (packets.admit(1, true, 10)) ++important;
  EXPECT_EQ(presence, 187);
  EXPECT_EQ(presence + important, 250);

  // Refill at the allowance, never above two seconds' worth; a clock that
  // steps back refills nothing.
  EXPECT_TRUE(bytes.admit(4000, true, 10.5));
  EXPECT_FALSE(bytes.admit(1, true, 10.5));
  EXPECT_FALSE(bytes.admit(1, true, 9));
  EXPECT_TRUE(bytes.admit(16000, true, 100));
  EXPECT_FALSE(bytes.admit(1, true, 100));
}

TEST(RelaySeat, RemembersAtMost256RecentTargetsForAMinute) {
  RelaySeat seat(8000, 0);
  for (int i = 0; i < 256; ++i) seat.noteSent(Data(32, static_cast<std::uint8_t>(i)), i < 10 ? 0 : 30);
  const Data late(33, 0xEE);
  const Data latest(31, 0xEF);
  // Full: a new key makes room by dropping the entries a minute old.
  seat.noteSent(late, 59);
  EXPECT_FALSE(seat.hasSent(late, 59));
  seat.noteSent(late, 60);
  EXPECT_TRUE(seat.hasSent(late, 60));
  EXPECT_EQ(seat.sentTo.size(), 247u);
  EXPECT_FALSE(seat.hasSent(Data(32, 0), 60));
  EXPECT_TRUE(seat.hasSent(Data(32, 10), 89.9));
  EXPECT_FALSE(seat.hasSent(Data(32, 10), 90));
  for (int i = 0; i < 9; ++i) seat.noteSent(Data(30, static_cast<std::uint8_t>(i)), 60);
  seat.noteSent(latest, 61);
  EXPECT_FALSE(seat.hasSent(latest, 61));
  EXPECT_EQ(seat.sentTo.size(), 256u);
}

TEST(MeshRelaySeats, FourSeatsAreGrantedRenewedAndRefusedWhenTheBudgetFalls) {
  RelayRig rig;
  std::vector<Data> peers;
  for (std::uint8_t seed = 10; seed < 15; ++seed) peers.push_back(rig.add(seed));
  for (const Data& key : peers) rig.receive(key, Kind::relayRequest, {});
  for (int i = 0; i < 4; ++i) {
    const auto sent = rig.sentTo(peers[static_cast<std::size_t>(i)]);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].kind, Kind::relayGrant);
    EXPECT_EQ(sent[0].payload, grantOf(8000, 90));
  }
  const auto fifth = rig.sentTo(peers[4]);
  ASSERT_EQ(fifth.size(), 1u);
  EXPECT_EQ(fifth[0].kind, Kind::relayDenied);
  EXPECT_EQ(fifth[0].payload, Data{3});
  auto shot = rig.on([&](MeshNode& n) { return Hooks::build(n, rig.now()); });
  EXPECT_EQ(shot.relay.seats, 4);
  EXPECT_EQ(shot.relay.taken, 4);
  EXPECT_EQ(shot.relay.refused, 1);

  // A renewal moves only the renewal time.
  rig.on([&](MeshNode& n) {
    Hooks::seats(n).at(peers[0]).tokens = 5;
    return 0;
  });
  rig.h.clock.advance(30);
  rig.receive(peers[0], Kind::relayRequest, {});
  EXPECT_EQ(rig.kindsTo(peers[0]), std::vector<Kind>{Kind::relayGrant});
  const RelaySeat renewed = rig.on([&](MeshNode& n) { return Hooks::seats(n).at(peers[0]); });
  EXPECT_EQ(renewed.renewedAt, rig.now());
  EXPECT_EQ(renewed.tokens, 5);

  // No budget: held seats stay until their renewal, which is refused.
  rig.h.node->setRelayBudget(-1);
  rig.h.queue->tick(rig.now());
  EXPECT_EQ(rig.on([](MeshNode& n) { return Hooks::seats(n).size(); }), 4u);
  rig.receive(peers[1], Kind::relayRequest, {});
  rig.receive(peers[4], Kind::relayRequest, {});
  EXPECT_EQ(rig.kindsTo(peers[1]), std::vector<Kind>{Kind::relayDenied});
  EXPECT_EQ(rig.kindsTo(peers[4]), std::vector<Kind>{Kind::relayDenied});
  shot = rig.on([&](MeshNode& n) { return Hooks::build(n, rig.now()); });
  EXPECT_EQ(shot.relay.seats, 0);
  EXPECT_EQ(shot.relay.taken, 3);
  EXPECT_EQ(shot.relay.refused, 3);
}

TEST(MeshRelaySeats, RequestsFromPeersNotReachedDirectlyOrToNodesThatDoNotRelayAreNotGranted) {
  {
    RelayRig rig;
    const Data relay = rig.add(10);
    const Data relayed = rig.add(11, relay);
    rig.receive(relayed, Kind::relayRequest, {}, relay);
    EXPECT_TRUE(rig.on([](MeshNode& n) { return Hooks::seats(n).empty(); }));
    EXPECT_TRUE(rig.h.scripted->sent.empty());
  }
  for (const bool observer : {false, true}) {
    NodeSetup setup = linkSetup(1, observer ? NodeRole::observer : NodeRole::peer);
    if (observer) {
      setup.config.relays = true;
    } else {
      setup.config.relayAllowance = 0;
    }
    RelayRig rig(setup);
    const Data key = rig.add(10);
    rig.receive(key, Kind::relayRequest, {});
    EXPECT_EQ(rig.kindsTo(key), std::vector<Kind>{Kind::relayDenied});
  }
}

/// A relay with a seated sender, an unseated sender and two targets, one of
/// them seated.
struct CarryingRelay {
  CarryingRelay() {
    seated = rig.add(10);
    unseated = rig.add(11);
    target = rig.add(12);
    seatedTarget = rig.add(13);
    rig.receive(seated, Kind::relayRequest, {});
    rig.receive(seatedTarget, Kind::relayRequest, {});
    rig.h.scripted->sent.clear();
  }
  void relay(const Data& from, const Data& to, const Data& inner) {
    rig.receive(from, Kind::relay, keyed(to, inner));
  }
  std::vector<RelayRig::Sent> failures(const Data& to) {
    std::vector<RelayRig::Sent> out;
    for (auto& sent : rig.sentTo(to)) {
      if (sent.kind == Kind::relayFailed) out.push_back(sent);
    }
    return out;
  }
  MeshSnapshot shot() {
    return rig.on([&](MeshNode& n) { return Hooks::build(n, rig.now()); });
  }

  RelayRig rig;
  Data seated, unseated, target, seatedTarget;
};

TEST(MeshRelaySeats, ASeatedSendersPacketsAreCarriedAndTheirRepliesRideTheSameSeat) {
  CarryingRelay r;
  // 44 bytes is the least carried: a 12-byte inner packet.
  const Data inner(12, 0x42);
  r.relay(r.seated, r.target, inner);
  auto out = r.rig.sentTo(r.target);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].kind, Kind::relayed);
  EXPECT_EQ(out[0].payload, keyed(r.seated, inner));
  auto shot = r.shot();
  EXPECT_EQ(shot.relayedBytes, 12);
  EXPECT_EQ(shot.relay.carriedBy.at(r.seated), 12);
  EXPECT_TRUE(shot.health.relaying);

  // The target's replies within a minute go on the sender's seat.
  r.rig.h.clock.advance(59);
  r.relay(r.target, r.seated, Data(100, 1));
  EXPECT_EQ(r.rig.kindsTo(r.seated), std::vector<Kind>{Kind::relayed});
  EXPECT_EQ(r.shot().relay.carriedBy.at(r.seated), 112);
  // The sender's last packet was 60 s ago: refused, a seat being free.
  r.rig.h.clock.advance(1);
  r.relay(r.target, r.seated, Data(100, 1));
  const auto refused = r.failures(r.target);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].payload, failureOf(r.seated, 2));
  EXPECT_TRUE(r.rig.sentTo(r.seated).empty());
}

TEST(MeshRelaySeats, MalformedAndRelayedRelayFramesGetNoAnswer) {
  CarryingRelay r;
  for (const std::size_t size : {std::size_t{43}, std::size_t{1401}}) {
    r.rig.receive(r.seated, Kind::relay, keyed(r.target, Data(size - 32, 1)));
  }
  // One carried to us by another relay: one hop only.
  r.rig.receive(r.seated, Kind::relay, keyed(r.target, Data(20, 1)), r.unseated);
  EXPECT_TRUE(r.rig.sentTo(r.seated).empty());
  EXPECT_TRUE(r.rig.sentTo(r.target).empty());
  EXPECT_EQ(r.shot().relayedBytes, 0);
  // The largest carried packet: 1368 bytes.
  r.rig.receive(r.seated, Kind::relay, keyed(r.target, Data(1368, 1)), std::nullopt);
  EXPECT_EQ(r.rig.kindsTo(r.target), std::vector<Kind>{Kind::relayed});
}

TEST(MeshRelaySeats, RefusalsNameTheirReasonAtMostOnceASecondPerSender) {
  // Reason 1: a target that is no peer, or not reached directly.
  {
    CarryingRelay r;
    const Data stranger(32, 0x77);
    const Data relayed = r.rig.add(20, r.target);
    r.relay(r.seated, stranger, Data(20, 1));
    r.rig.h.clock.advance(1.01);
    r.relay(r.seated, relayed, Data(20, 1));
    const auto sent = r.failures(r.seated);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].payload, failureOf(stranger, 1));
    EXPECT_EQ(sent[1].payload, failureOf(relayed, 1));
  }
  // Reason 2 while a seat is free, 3 once none is; one notice a second.
  {
    CarryingRelay r;
    r.relay(r.unseated, r.target, Data(20, 1));
    r.rig.h.clock.advance(0.5);
    r.relay(r.unseated, r.target, Data(20, 1));
    EXPECT_EQ(r.failures(r.unseated).size(), 1u);
    r.rig.add(30);
    r.rig.add(31);
    r.rig.on([&](MeshNode& n) {
      for (std::uint8_t seed : {30, 31}) {
        Hooks::seats(n).emplace(identityFrom(seed).publicKey(), RelaySeat(8000, r.rig.now()));
      }
      return 0;
    });
    r.rig.h.clock.advance(0.6);
    r.relay(r.unseated, r.target, Data(20, 1));
    const auto sent = r.failures(r.unseated);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].payload, failureOf(r.target, 3));
    EXPECT_EQ(r.shot().relay.dropped, 0);
  }
  // A node that does not relay refuses everything with reason 1.
  {
    NodeSetup setup = linkSetup();
    setup.config.relays = false;
    RelayRig rig(setup);
    const Data from = rig.add(10);
    const Data to = rig.add(11);
    rig.receive(from, Kind::relay, keyed(to, Data(20, 1)));
    const auto sent = rig.sentTo(from);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].payload, failureOf(to, 1));
  }
  // With allowance 0 no seat is ever free: reason 3.
  {
    NodeSetup setup = linkSetup();
    setup.config.relayAllowance = 0;
    RelayRig rig(setup);
    const Data from = rig.add(10);
    const Data to = rig.add(11);
    rig.receive(from, Kind::relay, keyed(to, Data(20, 1)));
    const auto sent = rig.sentTo(from);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].payload, failureOf(to, 3));
  }
}

TEST(MeshRelaySeats, AnUnseatedNodesGreetingsRideTheTargetsSeatWhileTheTablesAllow) {
  CarryingRelay r;
  const Greeter stranger(50);
  const Data hello = stranger.hello(1);
  // The pair's greeting table holds three, then one a second.
  for (int i = 0; i < 4; ++i) r.relay(r.unseated, r.seatedTarget, hello);
  EXPECT_EQ(r.rig.kindsTo(r.seatedTarget).size(), 3u);
  auto sent = r.failures(r.unseated);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].payload, failureOf(r.seatedTarget, 2));
  EXPECT_EQ(r.shot().relay.carriedBy.at(r.seatedTarget), static_cast<std::int64_t>(3 * hello.size()));
  // A link frame from an unseated sender the target never wrote to is refused.
  r.rig.h.clock.advance(1.1);
  r.relay(r.unseated, r.seatedTarget, innerFrame(Kind::ping, 30));
  EXPECT_TRUE(r.rig.sentTo(r.seatedTarget).empty());
  sent = r.failures(r.unseated);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].payload, failureOf(r.seatedTarget, 2));

  // The replies table: a sender past its 400 is dropped silently.
  r.rig.on([&](MeshNode& n) {
    Hooks::defences(n).relayReplies = RateTable<Data, DataHash>(200, 0.5, 8192);
    return 0;
  });
  r.rig.h.clock.advance(1.1);
  r.relay(r.unseated, r.seatedTarget, hello);
  EXPECT_TRUE(r.rig.sentTo(r.seatedTarget).empty());
  EXPECT_TRUE(r.failures(r.unseated).empty());
  EXPECT_EQ(r.shot().relay.dropped, 1);
}

TEST(MeshRelaySeats, FloodsStayWithinTheSeatsAllowance) {
  CarryingRelay r;
  const double start = r.rig.now();
  std::int64_t presenceOut = 0;
  // Ten seconds of 1000-byte frames, 150 a second (within the sender's link
  // budget), half of them presence.
  for (int step = 0; step < 100; ++step) {
    for (int i = 0; i < 15; ++i) {
      r.relay(r.seated, r.target, innerFrame(i % 2 ? Kind::presence : Kind::gossip, 1000));
    }
    for (const auto& sent : r.rig.sentTo(r.target)) {
      if (sent.payload.size() > 34 && sent.payload[34] == static_cast<std::uint8_t>(Kind::presence)) {
        ++presenceOut;
      }
    }
    r.rig.h.clock.advance(0.1);
  }
  const double elapsed = r.rig.now() - start;
  const MeshSnapshot shot = r.shot();
  // Two seconds' burst and the allowance since.
  EXPECT_LE(shot.relayedBytes, 16000 + 8000 * elapsed);
  EXPECT_GE(shot.relayedBytes, 8000 * (elapsed - 0.1));
  EXPECT_GT(presenceOut, 0);
  EXPECT_EQ(shot.relay.dropped + shot.relayedBytes / 1000, 1500);
  // No refusal notices: the sender holds a seat.
  EXPECT_TRUE(r.failures(r.seated).empty());
}

TEST(MeshRelaySeats, RelayedFramesAreUnwrappedOnTheRelaysWordWithinTheirTables) {
  RelayRig rig;
  const Data relay = rig.add(10);
  const Data origin = rig.add(11, relay);
  std::map<Hooks::Route, int> routes;
  rig.on([&](MeshNode& n) {
    Hooks::peers(n).at(origin).via = {Data(32, 1), Data(32, 2), Data(32, 3), relay};
    Hooks::watchIntake(n, [&](Hooks::Route route) { ++routes[route]; });
    return 0;
  });
  // A link frame from a known origin: the relay goes to the front of `via`
  // and the frame is heard as carried by it.
  rig.receive(relay, Kind::relayed, keyed(origin, rig.frame(origin, Kind::ping, Data(8, 0))));
  const MeshNode::Peer heard = rig.peer(origin);
  EXPECT_EQ(heard.via, (std::vector<Data>{relay, Data(32, 1), Data(32, 2), Data(32, 3)}));
  EXPECT_EQ(heard.relay, relay);
  EXPECT_EQ(heard.window.highest, 1u);
  EXPECT_EQ(routes[Hooks::Route::linkFrame], 2);
  // The pong to the origin goes back through the relay.
  const auto back = rig.sentTo(relay);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].kind, Kind::relay);
  EXPECT_EQ(Data(back[0].payload.begin(), back[0].payload.begin() + 32), origin);

  // A stranger's greeting is still handed to intake; our own origin, a short
  // payload and a relayed frame carried by a relay are not.
  const Greeter stranger(60);
  rig.receive(relay, Kind::relayed, keyed(stranger.key(), stranger.hello(1)));
  EXPECT_EQ(routes[Hooks::Route::greeting], 1);
  const Data self = rig.h.node->identity().publicKey();
  rig.receive(relay, Kind::relayed, keyed(self, stranger.hello(2)));
  rig.receive(relay, Kind::relayed, Data(32, 9));
  rig.receive(relay, Kind::relayed, keyed(stranger.key(), stranger.hello(3)), origin);
  EXPECT_EQ(routes[Hooks::Route::greeting], 1);
  EXPECT_EQ(routes[Hooks::Route::linkFrame], 6);

  // A flood from one relay naming one origin passes the origin's 400 and no more.
  routes.clear();
  for (int i = 0; i < 1000; ++i) {
    rig.receive(relay, Kind::relayed, keyed(Data(32, 0x33), innerFrame(Kind::ping, 40)));
  }
  EXPECT_EQ(routes[Hooks::Route::linkFrame], 1000 + 400);
}

TEST(MeshRelaySeats, UpkeepEndsLapsedSeatsAndSeatsOfPeersNoLongerDirect) {
  RelayRig rig;
  const Data fresh = rig.add(10);
  const Data lapsed = rig.add(11);
  const Data gone = rig.add(12);
  const Data banned = rig.add(13);
  const double now = rig.now();
  rig.on([&](MeshNode& n) {
    auto& seats = Hooks::seats(n);
    seats.emplace(fresh, RelaySeat(8000, now - 89));
    seats.emplace(lapsed, RelaySeat(8000, now - 91));
    seats.emplace(gone, RelaySeat(8000, now));
    seats.emplace(banned, RelaySeat(8000, now));
    Hooks::dropLink(n, gone, false);
    // A ban frees its seat at once.
    Hooks::strike(n, banned, 100, now);
    EXPECT_FALSE(Hooks::seats(n).contains(banned));
    Hooks::relayUpkeep(n, now);
    EXPECT_EQ(Hooks::seats(n).size(), 1u);
    EXPECT_TRUE(Hooks::seats(n).contains(fresh));
    return 0;
  });
}

}  // namespace
}  // namespace rivok::testing
