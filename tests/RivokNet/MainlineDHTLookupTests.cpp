#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "DHTHarness.hpp"
#include "MainlineDHTTestHooks.hpp"
#include "RivokNet/Discovery/BValue.hpp"
#include "RivokNet/Discovery/MainlineDHT.hpp"
#include "Support/NetFixtures.hpp"

namespace rivok {
namespace {

using testing::at;
using testing::DHTHarness;
using testing::idStarting;
using testing::nowhere;
using testing::packNodes;
using Family = Endpoint::Family;
using Hooks = MainlineDHTTestHooks;
using Node = MainlineDHT::Node;

const Data lookupTarget(20, 0);

std::vector<Node> farNodes(std::uint32_t count, std::uint32_t firstAddress, std::uint8_t firstByte) {
  std::vector<Node> out;
  for (std::uint32_t i = 0; i < count; ++i) {
    out.push_back({idStarting(static_cast<std::uint8_t>(firstByte + i), 3), nowhere(firstAddress + i)});
  }
  return out;
}

// A router that answers "find_node" with the given nodes and nothing else.
DHTHarness::Responder& routerWith(DHTHarness& h, const std::vector<Node>& nodes) {
  const Data packed = packNodes(nodes);
  return h.responder(idStarting(0xF0), [packed](const BValue& q) -> std::optional<BValue::Dict> {
    if (q["q"] != BValue::bytes("find_node")) return std::nullopt;
    return BValue::Dict{{"id", BValue::bytes(idStarting(0xF0))}, {"nodes", BValue::bytes(packed)}};
  });
}

std::vector<Endpoint> destinations(const std::vector<DHTHarness::Sent>& sent) {
  std::vector<Endpoint> out;
  for (const auto& s : sent) out.push_back(s.to);
  return out;
}

TEST(MainlineDHTLookup, IgnoresBadHashesAndRunningLookups) {
  DHTHarness h;
  h.dht->lookup(Data(19, 1), false);
  h.dht->lookup(Data(32, 1), false);
  EXPECT_FALSE(h.dht->isLooking(Data(19, 1)));
  EXPECT_FALSE(h.dht->isLooking(Data(32, 1)));
  EXPECT_EQ(h.dht->stats().queriesSent, 0);

  // A second call with announce set keeps the first flag: no announcement.
  auto& holder = h.responder(idStarting(1), [](const BValue&) {
    return std::optional(BValue::Dict{{"id", BValue::bytes(idStarting(1))}, {"token", BValue::bytes("tok")}});
  });
  h.dht->bootstrap({holder.ep}, {});
  h.dht->lookup(lookupTarget, false);
  h.dht->lookup(lookupTarget, true);
  EXPECT_TRUE(h.dht->isLooking(lookupTarget));
  h.run(3);
  EXPECT_FALSE(h.dht->isLooking(lookupTarget));
  EXPECT_EQ(h.dht->stats().lookupsDone, 1);
  EXPECT_TRUE(h.sentWith("announce_peer").empty());
}

TEST(MainlineDHTLookup, StartsFromRoutersAndKeepsFourInFlight) {
  DHTHarness h;
  const auto learned = farNodes(8, 1, 0x10);
  const Data packed = packNodes(learned);
  auto script = [packed](const BValue& q) -> std::optional<BValue::Dict> {
    if (q["q"] != BValue::bytes("get_peers")) return std::nullopt;
    return BValue::Dict{{"id", BValue::bytes(idStarting(0xE0))}, {"nodes", BValue::bytes(packed)}};
  };
  auto& r1 = h.responder(idStarting(0xE0), script);
  auto& r2 = h.responder(idStarting(0xE1), [](const BValue&) { return std::nullopt; });
  h.dht->bootstrap({r1.ep, r2.ep}, {});
  h.dht->lookup(lookupTarget, false);
  EXPECT_EQ(destinations(h.sentWith("get_peers")), (std::vector<Endpoint>{r1.ep, r2.ep}));
  for (const auto& s : h.sentWith("get_peers")) {
    EXPECT_EQ(s.args()["info_hash"], BValue::bytes(lookupTarget));
    EXPECT_EQ(s.args()["want"], BValue::list({BValue::bytes("n4")}));
  }
  h.run(0.05);
  // R2 still out, and three of the eight closest learned nodes.
  EXPECT_EQ(Hooks::inFlight(*h.dht, lookupTarget), 4);
  const auto asked = h.sentWith("get_peers");
  ASSERT_EQ(asked.size(), 5u);
  for (std::size_t i = 2; i < 5; ++i) EXPECT_EQ(asked[i].to, learned[i - 2].ep);
  const auto candidates = Hooks::candidates(*h.dht, lookupTarget);
  EXPECT_EQ(candidates.size(), 10u);
  EXPECT_EQ(candidates.front(), learned[0]);
}

TEST(MainlineDHTLookup, StartsFromTheClosestKnownNodesAndRoutersOnlyWhenFew) {
  struct Case {
    std::uint32_t learned;  // besides the router, which answers with an id
    bool routersJoin;
  } cases[] = {{30, false}, {7, false}, {6, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.learned);
    DHTHarness h;
    // Learned farthest first, so the start must sort them.
    auto nodes = farNodes(c.learned, 1, 0x10);
    std::reverse(nodes.begin(), nodes.end());
    auto& router = routerWith(h, nodes);
    h.dht->bootstrap({router.ep}, {});
    h.run(0.05);
    h.dht->bootstrap({nowhere(501), router.ep, nowhere(502)}, {});
    h.dht->lookup(lookupTarget, false);
    std::vector<Node> expected = farNodes(c.learned, 1, 0x10);
    expected.push_back({idStarting(0xF0), router.ep});
    if (expected.size() > 24) expected.resize(24);
    if (c.routersJoin) {
      // Every router endpoint that no known candidate has, in order.
      expected.push_back({{}, nowhere(501)});
      expected.push_back({{}, nowhere(502)});
    }
    EXPECT_EQ(Hooks::candidates(*h.dht, lookupTarget), expected);
  }
}

TEST(MainlineDHTLookup, ReportsEachGlobalPeerOncePerLookup) {
  DHTHarness h;
  std::vector<std::vector<Endpoint>> reports;
  h.dht->onPeers = [&](const Data& hash, const std::vector<Endpoint>& peers) {
    EXPECT_EQ(hash, lookupTarget);
    reports.push_back(peers);
  };
  const Endpoint good = at("45.50.0.1:7000"), good2 = at("45.50.0.2:7000");
  BValue::List values = {
      BValue::bytes(good.compact()),
      BValue::bytes(at("10.0.0.5:7000").compact()),
      BValue::bytes(at("45.50.0.3:0").compact()),
      BValue::bytes(at("[2001:db8::5]:7000").compact()),
      BValue::bytes(Data(7, 1)),
      BValue::integer(5),
      BValue::bytes(good.compact()),
      BValue::bytes(good2.compact()),
  };
  auto script = [&](const BValue& q) -> std::optional<BValue::Dict> {
    if (q["q"] != BValue::bytes("get_peers")) return std::nullopt;
    return BValue::Dict{{"values", BValue::list(values)}};
  };
  auto& a = h.responder(idStarting(1), script);
  auto& b = h.responder(idStarting(2), script);
  h.dht->bootstrap({a.ep, b.ep}, {});
  h.dht->lookup(lookupTarget, false);
  h.run(0.05);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], (std::vector<Endpoint>{good, good2}));
  EXPECT_EQ(h.dht->stats().peersFound, 2);
  h.run(3);
  EXPECT_FALSE(h.dht->isLooking(lookupTarget));
  h.dht->lookup(lookupTarget, false);
  h.run(0.05);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[1], (std::vector<Endpoint>{good, good2}));
}

TEST(MainlineDHTLookup, IPv6LookupTakesOnlyIPv6Peers) {
  DHTHarness h(Family::v6);
  std::vector<Endpoint> found;
  h.dht->onPeers = [&](const Data&, const std::vector<Endpoint>& peers) {
    found.insert(found.end(), peers.begin(), peers.end());
  };
  const Endpoint six = at("[2001:db8::50]:7000");
  auto& a = h.responder(idStarting(1), [&](const BValue&) {
    return std::optional(BValue::Dict{{"values", BValue::list({BValue::bytes(at("45.50.0.1:7000").compact()),
                                                               BValue::bytes(six.compact())})}});
  });
  h.dht->bootstrap({a.ep}, {});
  h.dht->lookup(lookupTarget, false);
  h.run(0.05);
  EXPECT_EQ(found, std::vector<Endpoint>{six});
}

TEST(MainlineDHTLookup, AnnouncesToTheEightClosestTokenHolders) {
  DHTHarness h;
  h.dht->announcePort = 6881;
  // Nine holders at 0x11..0x19, plus one that gives a token without an id.
  const auto holders = farNodes(9, 1, 0x11);
  std::vector<Endpoint> holderEndpoints;
  std::vector<Node> listed;
  for (const auto& node : holders) {
    auto& r = h.responder(node.id, [id = node.id](const BValue& q) -> std::optional<BValue::Dict> {
      if (q["q"] == BValue::bytes("get_peers")) {
        return BValue::Dict{{"id", BValue::bytes(id)},
                            {"token", BValue::bytes(Data(id.begin(), id.begin() + 2))}};
      }
      return BValue::Dict{{"id", BValue::bytes(id)}};
    });
    listed.push_back({node.id, r.ep});
  }
  auto& anonymous = h.responder(idStarting(0x10), [](const BValue& q) -> std::optional<BValue::Dict> {
    if (q["q"] == BValue::bytes("get_peers")) return BValue::Dict{{"token", BValue::bytes("anon")}};
    return BValue::Dict{{"id", BValue::bytes(idStarting(0x10))}};
  });
  listed.push_back({idStarting(0x10), anonymous.ep});
  auto& router = routerWith(h, listed);
  h.dht->bootstrap({router.ep}, {});
  h.run(0.05);
  h.dht->lookup(lookupTarget, true);
  h.run(5);
  EXPECT_FALSE(h.dht->isLooking(lookupTarget));
  const auto announces = h.sentWith("announce_peer");
  ASSERT_EQ(announces.size(), 8u);
  std::set<Endpoint> to;
  for (const auto& a : announces) {
    to.insert(a.to);
    EXPECT_EQ(a.args()["info_hash"], BValue::bytes(lookupTarget));
    EXPECT_EQ(a.args()["port"], BValue::integer(6881));
    EXPECT_EQ(a.args()["implied_port"], BValue::integer(1));
    const auto holder =
        std::find_if(listed.begin(), listed.end(), [&](const Node& n) { return n.ep == a.to; });
    ASSERT_NE(holder, listed.end());
    EXPECT_EQ(a.args()["token"], BValue::bytes(Data(holder->id.begin(), holder->id.begin() + 2)));
  }
  EXPECT_FALSE(to.contains(listed[8].ep));  // the farthest holder
  EXPECT_FALSE(to.contains(anonymous.ep));  // its token sits under an empty id
  h.run(0.05);
  EXPECT_EQ(h.dht->stats().announces, 8);
}

TEST(MainlineDHTLookup, AnnouncingLookupWithoutTokensSendsNothing) {
  DHTHarness h;
  h.dht->bootstrap({nowhere(1), nowhere(2)}, {});
  h.dht->lookup(lookupTarget, true);
  h.run(30);
  EXPECT_EQ(h.dht->stats().lookupsDone, 1);
  EXPECT_TRUE(h.sentWith("announce_peer").empty());
}

TEST(MainlineDHTLookup, EndsIdleWhenItsClosestAreAskedOrAt25Seconds) {
  {
    // Nobody answers: the end comes at the first tick after the 2.5 s
    // time-outs, when nothing is in flight and the closest are all asked.
    DHTHarness h;
    h.dht->bootstrap({nowhere(1), nowhere(2), nowhere(3)}, {});
    h.dht->lookup(lookupTarget, false);
    const double start = h.now;
    h.run(2.5);
    EXPECT_TRUE(h.dht->isLooking(lookupTarget));
    h.run(0.02);
    EXPECT_FALSE(h.dht->isLooking(lookupTarget));
    EXPECT_LT(h.now - start, 2.53);
  }
  {
    // No candidates at all: ends at the first tick past 1 s.
    DHTHarness h;
    h.dht->lookup(lookupTarget, false);
    h.run(1);
    EXPECT_TRUE(h.dht->isLooking(lookupTarget));
    h.run(0.02);
    EXPECT_FALSE(h.dht->isLooking(lookupTarget));
  }
  {
    // Every answer names new, ever closer nodes: the time limit ends it.
    DHTHarness h;
    std::uint16_t distance = 0xFFFF;
    auto idAt = [](std::uint16_t d) {
      Data id(20, 0xFF);
      id[0] = static_cast<std::uint8_t>(d >> 8);
      id[1] = static_cast<std::uint8_t>(d);
      return id;
    };
    std::uint32_t next = 1;
    std::function<std::optional<BValue::Dict>(const BValue&)> closer;
    auto& seed = h.responder(idAt(distance));
    // Each responder, asked, hands out one fresh responder a little closer.
    closer = [&](const BValue&) -> std::optional<BValue::Dict> {
      const Data own = idAt(distance);
      --distance;
      auto& fresh = h.responder(idAt(distance), closer);
      ++next;
      return BValue::Dict{{"id", BValue::bytes(own)},
                          {"nodes", BValue::bytes(packNodes({{fresh.id, fresh.ep}}))}};
    };
    seed.script = closer;
    h.dht->bootstrap({}, {});
    h.dht->bootstrap({seed.ep}, {});
    h.dht->lookup(lookupTarget, false);
    h.run(25);
    EXPECT_TRUE(h.dht->isLooking(lookupTarget));
    h.run(0.02);
    EXPECT_FALSE(h.dht->isLooking(lookupTarget));
    EXPECT_GT(next, 100u);
  }
}

TEST(MainlineDHTLookup, KeepsTheClosest64Candidates) {
  DHTHarness h;
  std::vector<Node> many;
  for (std::uint32_t i = 0; i < 70; ++i)
    many.push_back({idStarting(static_cast<std::uint8_t>(0x80 - i), 4), nowhere(10 + i)});
  const Data packed = packNodes(many);
  auto& a = h.responder(idStarting(0xF1), [&](const BValue& q) -> std::optional<BValue::Dict> {
    if (q["q"] != BValue::bytes("get_peers")) return std::nullopt;
    return BValue::Dict{{"id", BValue::bytes(idStarting(0xF1))}, {"nodes", BValue::bytes(packed)}};
  });
  h.dht->bootstrap({a.ep}, {});
  h.dht->lookup(lookupTarget, false);
  h.run(0.05);
  const auto candidates = Hooks::candidates(*h.dht, lookupTarget);
  ASSERT_EQ(candidates.size(), 64u);
  // The six farthest learned nodes are gone; the router (empty id) with them.
  std::vector<Node> closest(many.rbegin(), many.rbegin() + 64);
  EXPECT_EQ(candidates, closest);
}

}  // namespace
}  // namespace rivok
