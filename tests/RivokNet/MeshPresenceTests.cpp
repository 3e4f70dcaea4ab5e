#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "MeshLinkFixtures.hpp"

namespace rivok::testing {
namespace {

const Endpoint presencePeerAt = Endpoint::fromV4(0x2E000404, 7000);

/// A node on channel 5 at 1000 m (a 1000 m loop on channel 7) with linked
/// peers added by hand.
struct PresenceNode {
  PresenceNode() : h(setup()) {
    h.start();
    h.on([](MeshNode& n) {
      Hooks::setPresence(n, 5, 1000, toData("me"));
      return 0;
    });
  }
  static NodeSetup setup() {
    NodeSetup s = linkSetup();
    s.config.loopLength = [](std::uint8_t channel) -> std::optional<float> {
      if (channel == 7) return 1000.0f;
      return std::nullopt;
    };
    return s;
  }
  /// A linked peer made from a seed byte; `change` shapes its record.
  template <class Change>
  Data addPeer(std::uint8_t seed, Change&& change) {
    const Identity them = identityFrom(seed);
    const Data key = them.publicKey();
    h.on([&](MeshNode& n) {
      const LinkPair keys = linkPair(n.identity(), them);
      secrets.insert_or_assign(key, keys.theirs);
      MeshNode::Peer& peer = Hooks::link(n, key, keys.mine, 1, presencePeerAt);
      peer.channel = 5;
      change(peer);
      return 0;
    });
    return key;
  }
  std::optional<double> interval(const Data& key) {
    return h.on([&](MeshNode& n) { return Hooks::presenceInterval(n, Hooks::peers(n).at(key)); });
  }
  MeshNode::Peer peer(const Data& key) {
    return h.on([&](MeshNode& n) { return Hooks::peers(n).at(key); });
  }
  void receive(const Data& payload, std::uint32_t counter, const Data& from) {
    h.on([&](MeshNode& n) {
      Hooks::handlePresence(n, payload, counter, from);
      return 0;
    });
  }

  NodeHarness h;
  std::map<Data, LinkSecret> secrets;
};

Data presencePayload(std::uint8_t channel, std::uint32_t positionBits, const Data& bytes) {
  Data out{channel};
  appendBE<std::uint32_t>(out, positionBits);
  out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

Data presencePayload(std::uint8_t channel, float position, const Data& bytes) {
  return presencePayload(channel, std::bit_cast<std::uint32_t>(position), bytes);
}

TEST(MeshPresence, IntervalTable) {
  using Peer = MeshNode::Peer;
  const Data relayKey(32, 0xEE);
  struct Row {
    const char* name;
    std::function<void(Peer&)> shape;
    std::optional<double> interval;
  };
  const auto card = [](NodeRole role) { return NodeCard{role, "test", "tests", 0, {}}; };
  const std::vector<Row> rows = {
      {"not linked", [](Peer& p) { p.linked = false; }, std::nullopt},
      {"observer", [&](Peer& p) { p.card = card(NodeRole::observer); }, 2.0},
      {"relay 5 m away",
       [&](Peer& p) {
         p.card = card(NodeRole::relay);
         p.position = 1005;
       },
       10.0},
      {"peer card falls through",
       [&](Peer& p) {
         p.card = card(NodeRole::peer);
         p.position = 1010;
       },
       0.25},
      {"direct, other channel",
       [](Peer& p) {
         p.channel = 6;
         p.position = 1000;
       },
       6.0},
      {"direct, 59.9 m", [](Peer& p) { p.position = 1059.9f; }, 0.25},
      {"direct, 60 m", [](Peer& p) { p.position = 940; }, 0.5},
      {"direct, 399 m", [](Peer& p) { p.position = 1399; }, 0.5},
      {"direct, 400 m", [](Peer& p) { p.position = 1400; }, 1.5},
      {"relayed, other channel",
       [&](Peer& p) {
         p.relay = relayKey;
         p.channel = 9;
       },
       12.0},
      {"relayed, 30 m, not near",
       [&](Peer& p) {
         p.relay = relayKey;
         p.position = 1030;
       },
       3.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PresenceNode f;
    const Data key = f.addPeer(9, row.shape);
    EXPECT_EQ(f.interval(key), row.interval);
  }

  // Relayed peers the relay upkeep counts as near.
  PresenceNode f;
  const Data nearKey = f.addPeer(9, [&](Peer& p) {
    p.relay = relayKey;
    p.position = 1030;
  });
  const Data farKey = f.addPeer(10, [&](Peer& p) {
    p.relay = relayKey;
    p.position = 1300;
  });
  f.h.on([&](MeshNode& n) {
    Hooks::nearRelayed(n) = {nearKey, farKey};
    return 0;
  });
  EXPECT_EQ(f.interval(nearKey), 0.5);
  EXPECT_EQ(f.interval(farKey), 1.0);

  // No presence, or channel 0: nobody gets any.
  f.h.on([](MeshNode& n) {
    Hooks::setPresence(n, 0, 1000, toData("me"));
    return 0;
  });
  EXPECT_EQ(f.interval(nearKey), std::nullopt);
  f.h.on([](MeshNode& n) {
    Hooks::setPresence(n, 5, 1000, std::nullopt);
    return 0;
  });
  EXPECT_EQ(f.interval(nearKey), std::nullopt);
}

TEST(MeshPresence, RingDistanceFoldsOnALoop) {
  PresenceNode f;
  f.h.on([](MeshNode& n) {
    Hooks::setPresence(n, 7, 10, toData("me"));
    return 0;
  });
  const Data across = f.addPeer(9, [](MeshNode::Peer& p) {
    p.channel = 7;
    p.position = 990;  // 20 m back over the line
  });
  const Data laps = f.addPeer(10, [](MeshNode::Peer& p) {
    p.channel = 7;
    p.position = 2510;  // two and a half laps on: 500 m either way
  });
  EXPECT_EQ(f.interval(across), 0.25);
  EXPECT_EQ(f.interval(laps), 1.5);
}

TEST(MeshPresence, SetLocalNeedsPresenceForAChannel) {
  PresenceNode f;
  f.h.node->setLocal(4, 12.5f, std::nullopt);
  f.h.on([](MeshNode& n) {
    EXPECT_EQ(Hooks::channel(n), 0);
    EXPECT_EQ(Hooks::presence(n), std::nullopt);
    return 0;
  });
  f.h.node->setLocal(4, 12.5f, toData("x"));
  f.h.on([](MeshNode& n) {
    EXPECT_EQ(Hooks::channel(n), 4);
    return 0;
  });
}

TEST(MeshPresence, SendsAtEachPeersRateWithOnePayload) {
  PresenceNode f;
  const Data nearKey = f.addPeer(9, [](MeshNode::Peer& p) { p.position = 1010; });
  const Data otherKey = f.addPeer(10, [](MeshNode::Peer& p) { p.channel = 6; });
  const Data unlinked = f.addPeer(11, [](MeshNode::Peer& p) { p.linked = false; });
  f.h.scripted->sent.clear();

  std::map<Data, std::vector<double>> times;
  std::vector<Data> payloads;
  const auto collect = [&] {
    for (const auto& sent : f.h.scripted->sent) {
      const auto frame = Wire::frame(sent.bytes);
      if (!frame || frame->kind != Wire::LinkKind::presence) continue;
      for (const auto& [key, secret] : f.secrets) {
        if (frame->isGenuine(secret)) times[key].push_back(f.h.clock.uptime());
      }
      payloads.push_back(frame->payload);
    }
    f.h.scripted->sent.clear();
  };
  for (int i = 0; i < 120; ++i) {  // 6 s of ticks
    f.h.tickAfter(0.05);
    collect();
  }
  EXPECT_FALSE(times.contains(unlinked));
  ASSERT_EQ(times[otherKey].size(), 1u);  // every 6 s from the first tick
  const auto& near = times[nearKey];
  ASSERT_GE(near.size(), 20u);
  for (std::size_t i = 1; i < near.size(); ++i) {
    const double gap = near[i] - near[i - 1];
    EXPECT_GE(gap, 0.25 - 1e-9);
    EXPECT_LE(gap, 0.3 + 1e-9);
  }
  ASSERT_FALSE(payloads.empty());
  EXPECT_EQ(payloads.front(), presencePayload(5, 1000.0f, toData("me")));

  // No presence: nothing leaves, however long.
  f.h.on([](MeshNode& n) {
    Hooks::setPresence(n, 5, 1000, std::nullopt);
    return 0;
  });
  for (int i = 0; i < 40; ++i) f.h.tickAfter(0.05);
  times.clear();
  collect();
  EXPECT_TRUE(times.empty());
}

TEST(MeshPresence, ReceivingKeepsOnlyNewerFiniteFrames) {
  PresenceNode f;
  const Data key = f.addPeer(9, [](MeshNode::Peer&) {});
  const float inf = std::numeric_limits<float>::infinity();

  f.receive(presencePayload(3, -12.5f, {}), 9, key);
  auto peer = f.peer(key);
  ASSERT_TRUE(peer.presence.has_value());  // empty, not absent
  EXPECT_TRUE(peer.presence->empty());
  EXPECT_EQ(peer.channel, 3);
  EXPECT_EQ(peer.position, -12.5f);
  EXPECT_EQ(peer.presenceCounter, 9u);
  EXPECT_EQ(peer.presenceAt, f.h.clock.uptime());

  struct Refused {
    const char* name;
    Data payload;
    std::uint32_t counter;
  };
  const std::vector<Refused> refused = {
      {"older counter", presencePayload(4, 1.0f, toData("a")), 7},
      {"same counter", presencePayload(4, 1.0f, toData("a")), 9},
      {"four bytes", Data{4, 0, 0, 0}, 20},
      {"infinity", presencePayload(4, std::uint32_t{0x7F800000}, toData("a")), 21},
      {"minus infinity", presencePayload(4, std::bit_cast<std::uint32_t>(-inf), toData("a")), 22},
      {"not a number", presencePayload(4, std::uint32_t{0x7FC00000}, toData("a")), 23},
  };
  for (const Refused& row : refused) {
    SCOPED_TRACE(row.name);
    f.receive(row.payload, row.counter, key);
    EXPECT_EQ(f.peer(key).channel, 3);
    EXPECT_EQ(f.peer(key).presenceCounter, 9u);
  }
  f.receive(presencePayload(4, 1.0f, toData("a")), 10, key);
  EXPECT_EQ(f.peer(key).presence, toData("a"));

  // A stranger's frame changes nothing and adds no record.
  const Data stranger(32, 0x55);
  f.receive(presencePayload(4, 1.0f, {}), 50, stranger);
  f.h.on([&](MeshNode& n) {
    EXPECT_FALSE(Hooks::peers(n).contains(stranger));
    return 0;
  });

  // A new link counts afresh: a lower counter is taken.
  f.h.on([&](MeshNode& n) {
    Hooks::dropLink(n, key, true);
    return 0;
  });
  EXPECT_EQ(f.peer(key).presence, std::nullopt);
  f.receive(presencePayload(4, 2.0f, toData("b")), 1, key);
  EXPECT_EQ(f.peer(key).presence, toData("b"));
  EXPECT_EQ(f.peer(key).presenceCounter, 1u);
}

TEST(MeshPresence, ArrivesThroughTheLinkFrameCounter) {
  PresenceNode f;
  const Data key = f.addPeer(9, [](MeshNode::Peer& p) { p.cardSent = true; });
  f.h.on([&](MeshNode& n) {
    Hooks::linkIndex(n)[Hooks::ownLinkID(n, key)] = key;
    return 0;
  });
  const std::uint32_t link = f.h.on([&](MeshNode& n) { return Hooks::ownLinkID(n, key); });
  const auto send = [&](std::uint32_t counter, float position) {
    const Data frame = Wire::seal(Wire::LinkKind::presence, presencePayload(2, position, toData("p")), link,
                                  counter, f.secrets.at(key));
    f.h.on([&](MeshNode& n) {
      Hooks::handleWire(n, frame, presencePeerAt, std::nullopt);
      return 0;
    });
  };
  send(40, 5.0f);
  send(39, 6.0f);  // within the replay window but older than what is held
  EXPECT_EQ(f.peer(key).position, 5.0f);
  EXPECT_EQ(f.peer(key).presenceCounter, 40u);
}

}  // namespace
}  // namespace rivok::testing
