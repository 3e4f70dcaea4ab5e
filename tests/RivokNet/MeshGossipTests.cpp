#include <gtest/gtest.h>

#include <set>

#include "MeshGossipFixtures.hpp"

namespace rivok::testing {
namespace {

const Identity gossipWriter = identityFrom(40);

TEST(MeshGossip, AcceptanceRefusals) {
  struct Row {
    const char* name;
    std::function<Data(GossipNode&)> payload;
    double points;
    std::int64_t refused;
  };
  const auto valid = [](GossipNode& f, Data body = toData("ok")) {
    return itemPacket(gossipWriter, gossipItem(std::move(body)), f.nowMillis());
  };
  const std::vector<Row> rows = {
      {"no bytes", [](GossipNode&) { return Data(); }, 5, 0},
      {"hop count only", [](GossipNode&) { return Data{3}; }, 20, 0},
      {"16385-byte packet",
       [&](GossipNode& f) {
         Data packet = valid(f, Data(16385 - 108 - 3, 1));
         EXPECT_EQ(packet.size(), 16385u);
         return gossipFrame(3, packet);
       },
       0, 0},
      {"16384-byte packet is read (and its body is too long)",
       [&](GossipNode& f) {
         Data packet = valid(f, Data(16384 - 108 - 3, 1));
         EXPECT_EQ(packet.size(), 16384u);
         return gossipFrame(3, packet);
       },
       0, 1},
      {"a hello, not an item",
       [](GossipNode& f) {
         return gossipFrame(3,
                            *Wire::seal(Wire::SignedKind::hello, toData("x"), gossipWriter, f.nowMillis()));
       },
       20, 0},
      {"undecodable item",
       [](GossipNode& f) {
         return gossipFrame(3, *Wire::seal(Wire::SignedKind::item, Data{}, gossipWriter, f.nowMillis()));
       },
       20, 0},
      {"body over the topic's limit", [&](GossipNode& f) { return gossipFrame(3, valid(f, Data(1025, 1))); },
       0, 1},
      {"our own item back",
       [](GossipNode& f) {
         return gossipFrame(3, itemPacket(f.h.node->identity(), gossipItem(toData("mine")), f.nowMillis()));
       },
       0, 0},
      {"bad signature",
       [&](GossipNode& f) {
         Data packet = valid(f);
         packet.back() ^= 1;
         return gossipFrame(3, packet);
       },
       50, 0},
      {"bad signature from a muted writer",
       [&](GossipNode& f) {
         f.h.on([&](MeshNode& n) {
           Hooks::defences(n).muted[gossipWriter.publicKey()] = f.h.clock.uptime() + 10;
           return 0;
         });
         Data packet = valid(f);
         packet.back() ^= 1;
         return gossipFrame(3, packet);
       },
       0, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    GossipNode f;
    const Data peer = f.addPeer(9);
    f.accept(row.payload(f), peer);
    EXPECT_EQ(f.score(peer), row.points);
    EXPECT_EQ(f.stats().itemsRefused, row.refused);
    EXPECT_TRUE(f.items.empty());
    EXPECT_EQ(f.store().count(), 0);
  }
}

TEST(MeshGossip, BudgetsComeBeforeTheSignature) {
  // A peer out of its item budget, the node out of checks, or a writer out
  // of tokens: refused before any signature is looked at, so a forgery
  // costs the peer no strike then.
  const auto forged = [](GossipNode& f) {
    Data packet = itemPacket(gossipWriter, gossipItem(toData("f")), f.nowMillis());
    packet.back() ^= 1;
    return gossipFrame(3, packet);
  };
  constexpr double now = 1000;  // the harness clock's start
  struct Row {
    const char* name;
    std::function<void(MeshNode::Defences&)> drain;
  };
  const std::vector<Row> rows = {
      {"peer", [](MeshNode::Defences& d) { d.linkItems.take(identityFrom(9).publicKey(), 200, now); }},
      {"node", [](MeshNode::Defences& d) { d.itemChecks.take(600, now); }},
      {"writer", [](MeshNode::Defences& d) { d.writers.take(gossipWriter.publicKey(), 40, now); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    GossipNode f;
    const Data peer = f.addPeer(9);
    f.h.on([&](MeshNode& n) {
      row.drain(Hooks::defences(n));
      return 0;
    });
    f.accept(forged(f), peer);
    EXPECT_EQ(f.score(peer), 0);
    EXPECT_EQ(f.stats().itemsRefused, 1);
  }

  // The peer's token is spent even when the node-wide budget then refuses.
  GossipNode f;
  const Data peer = f.addPeer(9);
  f.h.on([&](MeshNode& n) {
    Hooks::defences(n).itemChecks.take(600, now);
    return 0;
  });
  f.accept(gossipFrame(3, itemPacket(gossipWriter, gossipItem(toData("a")), f.nowMillis())), peer);
  f.h.on([&](MeshNode& n) {
    EXPECT_EQ(Hooks::defences(n).linkItems.buckets().at(peer).tokens(), 199);
    return 0;
  });
}

TEST(MeshGossip, ForgeriesStrikeThenBanTheForwardingPeer) {
  GossipNode f;
  const Data peer = f.addPeer(9);
  for (int i = 0; i < 2; ++i) {
    Data packet = itemPacket(gossipWriter, gossipItem(toData(std::to_string(i))), f.nowMillis());
    packet[packet.size() - 10] ^= 0x40;
    f.accept(gossipFrame(3, packet), peer);
  }
  EXPECT_EQ(f.stats().peersBanned, 1);
  f.h.on([&](MeshNode& n) {
    EXPECT_FALSE(Hooks::peers(n).contains(peer));
    EXPECT_TRUE(Hooks::defences(n).banned.contains(peer));
    // The writer is not blamed for what the peer passed on.
    EXPECT_FALSE(Hooks::defences(n).muted.contains(gossipWriter.publicKey()));
    return 0;
  });
  EXPECT_EQ(f.sent(Wire::LinkKind::bye).size(), 1u);
  EXPECT_TRUE(f.items.empty());
}

TEST(MeshGossip, ADuplicateCostsOneHashAndNoCheck) {
  GossipNode f;
  const Data first = f.addPeer(9);
  const Data second = f.addPeer(10);
  const Data packet = itemPacket(gossipWriter, gossipItem(toData("once")), f.nowMillis());
  f.accept(gossipFrame(3, packet), first);
  ASSERT_EQ(f.items.size(), 1u);
  const double checksLeft = f.h.on([](MeshNode& n) { return Hooks::defences(n).itemChecks.tokens(); });

  f.accept(gossipFrame(3, packet), second);
  EXPECT_EQ(f.items.size(), 1u);
  f.h.on([&](MeshNode& n) {
    const auto& d = Hooks::defences(n);
    EXPECT_EQ(d.itemChecks.tokens(), checksLeft);
    EXPECT_FALSE(d.linkItems.buckets().contains(second));
    return 0;
  });

  // Bytes whose id was seen are not even parsed: garbage earns no strike.
  const Data garbage = toData("not a packet at all");
  f.h.on([&](MeshNode& n) {
    Hooks::store(n).seen[GossipStore::id(garbage)] = 0;
    return 0;
  });
  f.accept(gossipFrame(3, garbage), second);
  EXPECT_EQ(f.score(second), 0);
}

TEST(MeshGossip, ReplayedFramesDieAtTheWindow) {
  GossipNode f;
  const Data peer = f.addPeer(9);
  f.h.on([&](MeshNode& n) {
    Hooks::linkIndex(n)[Hooks::ownLinkID(n, peer)] = peer;
    return 0;
  });
  const std::uint32_t link = f.h.on([&](MeshNode& n) { return Hooks::ownLinkID(n, peer); });
  const auto receive = [&](const Data& frame) {
    f.h.on([&](MeshNode& n) {
      Hooks::handleWire(n, frame, gossipPeerAt, std::nullopt);
      return 0;
    });
  };
  // An empty gossip payload strikes 5 points each time it gets through.
  const Data empty = Wire::seal(Wire::LinkKind::gossip, Data(), link, 1, f.secrets.at(peer));
  receive(empty);
  receive(empty);
  EXPECT_EQ(f.score(peer), 5);

  const Data packet = itemPacket(gossipWriter, gossipItem(toData("r")), f.nowMillis());
  const Data frame = Wire::seal(Wire::LinkKind::gossip, gossipFrame(3, packet), link, 2, f.secrets.at(peer));
  receive(frame);
  const double gossipTokens =
      f.h.on([&](MeshNode& n) { return Hooks::defences(n).linkGossip.buckets().at(peer).tokens(); });
  receive(frame);
  EXPECT_EQ(f.items.size(), 1u);
  f.h.on([&](MeshNode& n) {
    EXPECT_EQ(Hooks::defences(n).linkGossip.buckets().at(peer).tokens(), gossipTokens);
    return 0;
  });
}

TEST(MeshGossip, SpreadFollowsHopsAddresseesAndChannels) {
  GossipNode f;
  const Data from = f.addPeer(9);
  const Data same = f.addPeer(10);
  const Data other = f.addPeer(11, 6);
  const Data relay = f.addPeer(12, 6, NodeRole::relay);
  const Data writerPeer = f.addPeer(40);  // the writer itself, linked
  const Data away = identityFrom(13).publicKey();
  f.addPeer(13);
  f.h.on([&](MeshNode& n) {
    Hooks::peers(n).at(away).linked = false;
    return 0;
  });
  ASSERT_EQ(writerPeer, gossipWriter.publicKey());

  const auto deliver = [&](std::uint8_t hops, const GossipItem& item) {
    const Data packet = itemPacket(gossipWriter, item, f.nowMillis());
    f.sent();
    f.accept(gossipFrame(hops, packet), from);
    std::map<Data, std::uint8_t> out;
    for (const auto& frame : f.sent(Wire::LinkKind::gossip)) {
      EXPECT_EQ(Data(frame.payload.begin() + 1, frame.payload.end()), packet);
      out[frame.to] = frame.payload[0];
    }
    return out;
  };
  using Out = std::map<Data, std::uint8_t>;

  // Channel 5, not everywhere: same channel and the relay; never back, never to the writer.
  EXPECT_EQ(deliver(200, gossipItem(toData("a"))), (Out{{same, 2}, {relay, 2}}));
  EXPECT_EQ(deliver(2, gossipItem(toData("b"), 5, GossipItem::Scope::everywhere())),
            (Out{{same, 1}, {other, 1}, {relay, 1}}));
  // Everywhere only when the topic rule agrees.
  const std::size_t before = f.items.size();
  EXPECT_EQ(deliver(0, gossipItem(toData("c"))), Out{});
  EXPECT_EQ(f.items.size(), before + 1);  // reported, not passed on

  // Addressed to us: reported, not passed on. To a linked peer: to it alone,
  // unreported. To a peer not linked: spread as if unaddressed.
  EXPECT_EQ(deliver(3, gossipItem(toData("d"), 5, GossipItem::Scope::none(), f.key())), Out{});
  EXPECT_EQ(f.items.back().item.body, toData("d"));
  const std::size_t reported = f.items.size();
  EXPECT_EQ(deliver(3, gossipItem(toData("e"), 5, GossipItem::Scope::none(), other)), (Out{{other, 2}}));
  EXPECT_EQ(deliver(3, gossipItem(toData("f"), 5, GossipItem::Scope::none(), away)),
            (Out{{same, 2}, {relay, 2}}));
  EXPECT_EQ(f.items.size(), reported);

  // A non-durable item is seen but never held.
  const GossipStore store = f.store();
  EXPECT_EQ(store.count(), 2);  // a and c; b went everywhere but was not durable
  EXPECT_EQ(store.seen.size(), 6u);
}

TEST(MeshGossip, TopicRulesNarrowTheScope) {
  NodeSetup setup = linkSetup();
  setup.config.topicRule = [](std::uint8_t topic) {
    return TopicRule{topic == 2 ? GossipItem::Scope::durable() : GossipItem::Scope::everywhere(), 8};
  };
  GossipNode f(setup);
  const Data from = f.addPeer(9);
  const Data other = f.addPeer(11, 6);
  const auto both = GossipItem::Scope::everywhere() | GossipItem::Scope::durable();
  f.accept(gossipFrame(3, itemPacket(gossipWriter, gossipItem(toData("x"), 5, both, {}, 2), f.nowMillis())),
           from);
  f.accept(gossipFrame(3, itemPacket(gossipWriter, gossipItem(toData("y"), 5, both, {}, 3), f.nowMillis())),
           from);
  const auto out = f.sent(Wire::LinkKind::gossip);
  ASSERT_EQ(out.size(), 1u);  // only topic 3 goes everywhere
  EXPECT_EQ(out[0].to, other);
  EXPECT_EQ(f.store().count(), 1);  // only topic 2 is held
  f.accept(gossipFrame(3, itemPacket(gossipWriter, gossipItem(Data(9, 1), 5, both, {}, 3), f.nowMillis())),
           from);
  EXPECT_EQ(f.stats().itemsRefused, 1);
}

TEST(MeshGossip, PublishingAndForwarding) {
  GossipNode f;
  const Data same = f.addPeer(10);
  const Data other = f.addPeer(11, 6);
  const Data observer = f.addPeer(12, 6, NodeRole::observer);

  f.h.node->publish(1, toData("hello"), GossipItem::Scope::durable(), std::nullopt);
  auto out = f.sent(Wire::LinkKind::gossip);
  ASSERT_EQ(out.size(), 2u);  // same channel and the observer
  EXPECT_EQ(out[0].payload[0], 3);
  const Data packet(out[0].payload.begin() + 1, out[0].payload.end());
  const auto opened = GossipItem::open(packet);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->writer, f.key());
  EXPECT_EQ(opened->item.channel, 5);
  EXPECT_EQ(f.store().raw(GossipStore::id(packet)), packet);

  // Too long a body, or a stopped node: nothing, now or later.
  f.h.node->publish(1, Data(1025, 0), GossipItem::Scope::durable(), std::nullopt);
  EXPECT_TRUE(f.sent(Wire::LinkKind::gossip).empty());

  // Our own signed packet spreads each time; anyone else's is not published.
  const Data mine = itemPacket(f.h.node->identity(), gossipItem(toData("s")), f.nowMillis());
  f.h.node->publish(mine);
  f.h.node->publish(mine);
  f.h.node->publish(itemPacket(gossipWriter, gossipItem(toData("t")), f.nowMillis()));
  Data forgedMine = mine;
  forgedMine.back() ^= 1;
  f.h.node->publish(forgedMine);
  EXPECT_EQ(f.sent(Wire::LinkKind::gossip).size(), 4u);

  // Forwarding: hops capped at 3, to one addressee or to the peers that
  // qualify (observers get every channel, the writer nothing), never stored.
  const Data theirs = itemPacket(identityFrom(11), gossipItem(toData("u")), f.nowMillis());
  f.h.node->forward(theirs, std::nullopt, 9);
  out = f.sent(Wire::LinkKind::gossip);
  std::set<Data> to;
  for (const auto& frame : out) {
    EXPECT_EQ(frame.payload[0], 3);
    to.insert(frame.to);
  }
  EXPECT_EQ(to, (std::set<Data>{same, observer}));
  f.h.node->forward(theirs, other, 1);
  out = f.sent(Wire::LinkKind::gossip);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].to, other);
  EXPECT_EQ(out[0].payload[0], 1);
  EXPECT_FALSE(f.store().contains(GossipStore::id(theirs)));
  Data forged = theirs;
  forged.back() ^= 1;
  f.h.node->forward(forged, other, 1);
  EXPECT_TRUE(f.sent(Wire::LinkKind::gossip).empty());

  f.h.node->stop();
  f.h.node->publish(1, toData("late"), GossipItem::Scope::durable(), std::nullopt);
  f.h.node->start();
  f.h.queue->tick(f.h.clock.uptime());
  EXPECT_TRUE(f.sent(Wire::LinkKind::gossip).empty());
}

TEST(MeshGossip, ThrowawayWritersStayWithinTheBounds) {
  // Ten peers each pass on 60 items a second, every one from a fresh
  // writer, for 20 s: the node checks at most 300 a second (600 at once),
  // a peer gets at most 40 a second through (200 at once), and the store
  // fills to its bound and then refuses, evicting nothing.
  GossipNode f;
  std::vector<Data> peers;
  for (std::uint8_t i = 0; i < 10; ++i) peers.push_back(f.addPeer(static_cast<std::uint8_t>(60 + i)));
  std::uint32_t writer = 0;
  const int seconds = 20;
  for (int s = 0; s < seconds; ++s) {
    for (int k = 0; k < 60; ++k) {
      for (const Data& peer : peers) {
        const Data packet = itemPacket(throwawayWriter(++writer), gossipItem(toData("x")), f.nowMillis());
        f.accept(gossipFrame(0, packet), peer);
      }
    }
    f.h.clock.advance(1);
  }
  const GossipStore full = f.store();
  const auto accepted = static_cast<double>(full.seen.size());
  EXPECT_LE(accepted, 600 + 300.0 * seconds);
  EXPECT_GE(accepted, 300.0 * (seconds - 1));  // the budget, not something else, held it
  EXPECT_EQ(full.count(), 5000);
  EXPECT_LE(full.bytes, 4000000);

  // An honest writer's durable item is reported but not held while full.
  const Data honest = itemPacket(identityFrom(41), gossipItem(toData("h")), f.nowMillis());
  f.accept(gossipFrame(0, honest), peers[0]);
  EXPECT_EQ(f.items.back().raw, honest);
  EXPECT_EQ(f.store().count(), 5000);
  EXPECT_FALSE(f.store().raw(GossipStore::id(honest)));

  // Once `keep` has passed, the prune empties the store and it holds again.
  f.h.tickAfter(1200);
  f.h.tickAfter(31);
  EXPECT_EQ(f.store().count(), 0);
  const Data later = itemPacket(identityFrom(41), gossipItem(toData("h2")), f.nowMillis());
  f.accept(gossipFrame(0, later), peers[0]);
  EXPECT_EQ(f.store().raw(GossipStore::id(later)), later);
}

TEST(MeshGossip, OnePeerStaysWithinItsItemRate) {
  GossipNode f;
  const Data peer = f.addPeer(9);
  std::uint32_t writer = 100000;
  for (int s = 0; s < 5; ++s) {
    for (int k = 0; k < 100; ++k) {
      const Data packet = itemPacket(throwawayWriter(++writer), gossipItem(toData("y")), f.nowMillis());
      f.accept(gossipFrame(0, packet), peer);
    }
    f.h.clock.advance(1);
  }
  // A burst of 200, then 40 a second.
  EXPECT_EQ(f.items.size(), 200u + 4 * 40);
  EXPECT_EQ(f.stats().itemsRefused, 500 - static_cast<std::int64_t>(f.items.size()));
}

}  // namespace
}  // namespace rivok::testing
