#include "RivokNet/Discovery/MainlineDHT.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "DHTHarness.hpp"
#include "MainlineDHTTestHooks.hpp"
#include "RivokNet/Discovery/BValue.hpp"
#include "Support/NetFixtures.hpp"

namespace rivok {
namespace {

using testing::at;
using testing::compactNode;
using testing::DHTHarness;
using testing::dhtResponse;
using testing::idStarting;
using testing::nowhere;
using testing::packNodes;
using Family = Endpoint::Family;
using Hooks = MainlineDHTTestHooks;

BValue transactionOf(const DHTHarness::Sent& sent) {
  return *sent.message["t"];
}

BValue::Dict withNodes(const Data& id, const Data& nodes, const char* key = "nodes") {
  return {{"id", BValue::bytes(id)}, {key, BValue::bytes(nodes)}};
}

TEST(MainlineDHT, TakesOnlyDHTMessagesOfItsFamily) {
  const std::string ping = "d1:ad2:id20:abcdefghij0123456789e1:q4:ping1:t2:aa1:y1:qe";
  const Endpoint v4 = at("45.1.1.1:6881"), v6 = at("[2001:db8::9]:6881");
  struct Case {
    const char* name;
    std::string datagram;
    Endpoint from;
    bool takenByV4, takenByV6;
  } cases[] = {
      {"IPv4 ping", ping, v4, true, false},
      {"IPv6 ping", ping, v6, false, true},
      {"empty", "", v4, false, false},
      {"not a dictionary", "l1:ye", v4, false, false},
      {"starts with d, does not decode", "d1:y1:r", v4, false, false},
      {"no y", "d1:t2:aae", v4, false, false},
      {"y not a string", "d1:yi1ee", v4, false, false},
      {"y not UTF-8",
       "d1:y1:\xFF"
       "e",
       v4, false, false},
      {"unknown y", "d1:t2:aa1:y1:xe", v4, true, false},
      {"bytes after the value", ping + "junk", v4, true, false},
  };
  DHTHarness four(Family::v4), six(Family::v6);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(four.inject(toData(c.datagram), c.from), c.takenByV4);
    EXPECT_EQ(six.inject(toData(c.datagram), c.from), c.takenByV6);
  }
  EXPECT_EQ(four.dht->stats(), MainlineDHT::Stats{});
}

TEST(MainlineDHT, WritesQueriesAsTheWireExpects) {
  for (const Family family : {Family::v4, Family::v6}) {
    DHTHarness h(family);
    const Endpoint router = family == Family::v4 ? at("45.9.9.9:6881") : at("[2001:db8::99]:6881");
    h.dht->bootstrap({router}, {});
    ASSERT_EQ(h.sent.size(), 1u);
    const auto& query = h.sent[0];
    EXPECT_EQ(query.to, router);
    const Data& t = *transactionOf(query).asBytes();
    ASSERT_EQ(t.size(), 4u);
    const std::string id = toString(h.dht->nodeID());
    const std::string want = family == Family::v4 ? "n4" : "n6";
    EXPECT_EQ(toString(query.bytes), "d1:ad2:id20:" + id + "6:target20:" + id + "4:wantl2:" + want +
                                         "ee1:q9:find_node2:roi1e1:t4:" + toString(t) + "1:y1:qe");
    EXPECT_EQ(query.bytes.size(), 113u);
    EXPECT_EQ(h.dht->stats().queriesSent, 1);
  }
}

TEST(MainlineDHT, MatchesResponsesByTransactionAndExactSource) {
  struct Case {
    const char* name;
    int tLength;  // 4 is the id itself; 3 cuts it, 5 adds a byte
    bool otherPort;
    bool matched;
  } cases[] = {
      {"exact", 4, false, true},
      {"3-byte t", 3, false, false},
      {"5-byte t", 5, false, false},
      {"other port", 4, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DHTHarness h;
    auto& r = h.responder(idStarting(1), [](const BValue&) { return std::nullopt; });
    h.dht->bootstrap({r.ep}, {});
    Data t = *transactionOf(h.sent[0]).asBytes();
    t.resize(static_cast<std::size_t>(c.tLength), 'x');
    Endpoint from = r.ep;
    if (c.otherPort) from.port = 7000;
    h.net().forge(dhtResponse(BValue::bytes(t), {{"id", BValue::bytes(r.id)}}), from, h.self(), h.now);
    h.run(0.05);
    EXPECT_EQ(h.dht->stats().responses, c.matched ? 1 : 0);
    EXPECT_EQ(h.dht->stats().bootstrapped, c.matched);
    EXPECT_EQ(Hooks::entry(*h.dht, r.ep).has_value(), c.matched);
    // An unmatched query waits out its 2.5 s.
    EXPECT_EQ(Hooks::pendingCount(*h.dht), c.matched ? 0u : 1u);
    h.run(2.44);
    EXPECT_EQ(Hooks::pendingCount(*h.dht), c.matched ? 0u : 1u);
    h.run(0.02);
    EXPECT_EQ(Hooks::pendingCount(*h.dht), 0u);
  }
}

TEST(MainlineDHT, ResponseWithShortIDStillYieldsItsNodes) {
  DHTHarness h;
  const Data learned = packNodes({{idStarting(9), nowhere(1)}});
  auto& r = h.responder(idStarting(1),
                        [&](const BValue&) { return std::optional(withNodes(Data(19, 7), learned)); });
  h.dht->bootstrap({r.ep}, {});
  h.run(0.05, false);
  EXPECT_EQ(h.dht->stats().responses, 1);
  EXPECT_FALSE(h.dht->stats().bootstrapped);
  EXPECT_FALSE(Hooks::entry(*h.dht, r.ep));
  const auto entry = Hooks::entry(*h.dht, nowhere(1));
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->first.id, idStarting(9));
  EXPECT_NEAR(entry->second, h.now - 300, 0.05);
}

TEST(MainlineDHT, ReadsOnlyGlobalNodesOfItsFamily) {
  struct Case {
    const char* name;
    Family family;
    const char* key;
    Endpoint node;
    bool kept;
  } cases[] = {
      {"global", Family::v4, "nodes", at("46.0.0.1:6881"), true},
      {"private", Family::v4, "nodes", at("192.168.1.5:6881"), false},
      {"carrier NAT", Family::v4, "nodes", at("100.64.0.1:6881"), false},
      {"loopback", Family::v4, "nodes", at("127.0.0.1:6881"), false},
      {"multicast", Family::v4, "nodes", at("224.0.0.1:6881"), false},
      {"port 0", Family::v4, "nodes", at("46.0.0.1:0"), false},
      {"nodes6 in the IPv4 instance", Family::v4, "nodes6", at("[2001:db8::5]:6881"), false},
      {"global IPv6", Family::v6, "nodes6", at("[2001:db8::5]:6881"), true},
      {"IPv4-mapped in nodes6", Family::v6, "nodes6", at("[::ffff:46.0.0.1]:6881"), false},
      {"link-local IPv6", Family::v6, "nodes6", at("[fe80::1]:6881"), false},
      {"nodes in the IPv6 instance", Family::v6, "nodes", at("46.0.0.1:6881"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DHTHarness h(c.family);
    // The IPv4-mapped node is written in the 38-byte form by hand.
    Data packed = idStarting(5);
    if (std::string(c.key) == "nodes6") {
      const auto bytes = c.node.bytes();
      packed.insert(packed.end(), bytes.begin(), bytes.end());
      appendBE<std::uint16_t>(packed, c.node.port);
    } else {
      const Data compact = c.node.compact();
      packed.insert(packed.end(), compact.begin(), compact.end());
    }
    packed.push_back(0xAB);  // a stray byte short of a stride is ignored
    auto& r = h.responder(
        idStarting(1), [&](const BValue&) { return std::optional(withNodes(idStarting(1), packed, c.key)); });
    h.dht->bootstrap({r.ep}, {});
    h.run(0.05, false);
    EXPECT_EQ(h.dht->stats().responses, 1);
    EXPECT_EQ(Hooks::entry(*h.dht, c.node).has_value(), c.kept);
    EXPECT_EQ(Hooks::tableSize(*h.dht), c.kept ? 2u : 1u);
  }
}

TEST(MainlineDHT, TableTakesLearnedNodesBelow800AndPrunesTo400) {
  DHTHarness h;
  std::vector<MainlineDHT::Node> many;
  for (std::uint32_t i = 1; i <= 900; ++i)
    many.push_back({idStarting(static_cast<std::uint8_t>(i), 1), nowhere(i)});
  const Data packed = packNodes(many);
  auto& a = h.responder(idStarting(1),
                        [&](const BValue&) { return std::optional(withNodes(idStarting(1), packed)); });
  auto& b = h.responder(idStarting(2),
                        [&](const BValue&) { return std::optional(withNodes(idStarting(2), packed)); });
  h.dht->bootstrap({a.ep}, {});
  h.run(0.05, false);
  // A itself, then learned nodes until 800.
  EXPECT_EQ(Hooks::tableSize(*h.dht), 800u);
  EXPECT_TRUE(Hooks::entry(*h.dht, nowhere(799)));
  EXPECT_FALSE(Hooks::entry(*h.dht, nowhere(800)));
  // A direct answer still enters a full table; its nodes do not.
  h.dht->bootstrap({b.ep}, {});
  h.run(0.05, false);
  EXPECT_EQ(Hooks::tableSize(*h.dht), 801u);
  EXPECT_FALSE(Hooks::entry(*h.dht, nowhere(800)));
  h.dht->tick();
  EXPECT_EQ(Hooks::tableSize(*h.dht), 400u);
  // The freshest stay.
  EXPECT_TRUE(Hooks::entry(*h.dht, a.ep));
  EXPECT_TRUE(Hooks::entry(*h.dht, b.ep));
  EXPECT_EQ(h.dht->stats().nodes, 400);
}

TEST(MainlineDHT, TimedOutNodesLeaveOnlyWhenStale) {
  DHTHarness h;
  const Endpoint silent = nowhere(1), privateNode = at("10.0.0.3:6881");
  h.dht->bootstrap({}, {silent, privateNode});
  ASSERT_EQ(h.sentWith("find_node").size(), 2u);
  // Seen 600 s ago when the query times out: kept.
  h.run(2.6);
  EXPECT_EQ(Hooks::pendingCount(*h.dht), 0u);
  ASSERT_TRUE(Hooks::entry(*h.dht, silent));
  EXPECT_NEAR(h.now - Hooks::entry(*h.dht, silent)->second, 602.6, 1e-6);
  // 298.4 s later they are 901 s old; a bootstrap asks them again.
  h.run(298.4, false);
  h.dht->bootstrap({}, {silent, privateNode});
  h.run(2.6);
  EXPECT_FALSE(Hooks::entry(*h.dht, silent));
  EXPECT_TRUE(Hooks::entry(*h.dht, privateNode));  // private entries never time out
}

TEST(MainlineDHT, AnswersPingsNoLargerThanAsked) {
  DHTHarness h;
  const Endpoint asker = at("45.7.7.7:6881");
  const std::string ping = "d1:ad2:id20:abcdefghij0123456789e1:q4:ping1:t1:a1:y1:qe";
  ASSERT_EQ(ping.size(), 55u);
  EXPECT_TRUE(h.inject(toData(ping), asker));
  ASSERT_EQ(h.sent.size(), 1u);
  EXPECT_EQ(h.sent[0].to, asker);
  EXPECT_EQ(toString(h.sent[0].bytes), "d1:rd2:id20:" + toString(h.dht->nodeID()) + "e1:t1:a1:y1:re");
  EXPECT_EQ(h.sent[0].bytes.size(), 46u);

  const std::string bare = "d1:q4:ping1:t1:a1:y1:qe";
  ASSERT_EQ(bare.size(), 23u);
  const std::string noT = "d1:ad2:id20:abcdefghij0123456789e1:q4:ping1:y1:qe";
  const std::string getPeers =
      "d1:ad2:id20:abcdefghij01234567899:info_hash20:mnopqrstuvwxyz123456e1:q9:get_peers1:t2:aa1:y1:qe";
  const std::string findNode =
      "d1:ad2:id20:abcdefghij01234567896:target20:mnopqrstuvwxyz123456e1:q9:find_node1:t2:aa1:y1:qe";
  for (const auto& unanswered : {bare, noT, getPeers, findNode}) {
    EXPECT_TRUE(h.inject(toData(unanswered), asker));
  }
  EXPECT_EQ(h.sent.size(), 1u);
}

TEST(MainlineDHT, PingAnswersKeepToTheBudget) {
  DHTHarness h(Family::v4, 0);
  const std::string ping = "d1:ad2:id20:abcdefghij0123456789e1:q4:ping1:t1:a1:y1:qe";
  for (std::uint32_t i = 0; i < 50; ++i) h.inject(toData(ping), Endpoint::fromV4(0x2D100000u + i, 6881));
  EXPECT_EQ(h.sent.size(), 40u);
  h.now = 0.04;
  h.inject(toData(ping), at("45.7.7.7:6881"));
  EXPECT_EQ(h.sent.size(), 40u);
  h.now = 0.05;
  h.inject(toData(ping), at("45.7.7.7:6881"));
  EXPECT_EQ(h.sent.size(), 41u);
}

TEST(MainlineDHT, ReportsGlobalAddressesSeenByResponders) {
  struct Case {
    const char* name;
    Family family;
    Data ip;
    std::optional<Endpoint> seen;
  } cases[] = {
      {"global IPv4", Family::v4, at("45.200.1.2:4321").compact(), at("45.200.1.2:4321")},
      {"private IPv4", Family::v4, at("10.0.0.7:4321").compact(), std::nullopt},
      {"IPv6 in the IPv4 instance", Family::v4, at("[2001:db8::7]:4321").compact(), std::nullopt},
      {"IPv4 in the IPv6 instance", Family::v6, at("45.200.1.2:4321").compact(), std::nullopt},
      {"global IPv6", Family::v6, at("[2001:db8::7]:4321").compact(), at("[2001:db8::7]:4321")},
      {"wrong length", Family::v4, Data(5, 1), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DHTHarness h(c.family);
    std::vector<std::pair<Endpoint, Endpoint>> reports;
    h.dht->onSeen = [&](const Endpoint& seen, const Endpoint& by) { reports.emplace_back(seen, by); };
    auto& r = h.responder(idStarting(1), [](const BValue&) { return std::nullopt; });
    h.dht->bootstrap({r.ep}, {});
    r.host->send(dhtResponse(transactionOf(h.sent[0]), {{"id", BValue::bytes(r.id)}}, c.ip), h.self());
    h.run(0.05);
    EXPECT_EQ(h.dht->stats().responses, 1);
    if (c.seen) {
      ASSERT_EQ(reports.size(), 1u);
      EXPECT_EQ(reports[0].first, *c.seen);
      EXPECT_EQ(reports[0].second, r.ep);
    } else {
      EXPECT_TRUE(reports.empty());
    }
  }
}

TEST(MainlineDHT, RefreshesAskingFourNodesEvery600Seconds) {
  DHTHarness h;
  h.run(700);
  EXPECT_EQ(h.dht->stats().queriesSent, 0);  // an empty table never refreshes

  std::vector<MainlineDHT::Node> known;
  for (std::uint32_t i = 1; i <= 6; ++i)
    known.push_back({idStarting(static_cast<std::uint8_t>(16 * i)), nowhere(i)});
  const Data packed = packNodes(known);
  auto& r = h.responder(idStarting(1), [&](const BValue& q) -> std::optional<BValue::Dict> {
    if ((*q["a"])["target"] != BValue::bytes(h.dht->nodeID())) return std::nullopt;
    return withNodes(idStarting(1), packed);
  });
  h.dht->bootstrap({r.ep}, {});
  const double bootstrappedAt = h.now;
  h.run(599.99);
  EXPECT_EQ(h.sentWith("find_node").size(), 1u);
  h.run(0.02);
  const auto refresh = h.sentWith("find_node");
  ASSERT_EQ(refresh.size(), 5u);
  EXPECT_GT(h.now - bootstrappedAt, 600);
  const BValue target = *refresh[1].args()["target"];
  EXPECT_NE(target, BValue::bytes(h.dht->nodeID()));
  for (std::size_t i = 1; i < refresh.size(); ++i) EXPECT_EQ(*refresh[i].args()["target"], target);
  h.run(599.9);
  EXPECT_EQ(h.sentWith("find_node").size(), 5u);
}

TEST(MainlineDHT, KnownNodesAreTheFreshest64) {
  DHTHarness h;
  std::vector<MainlineDHT::Node> many;
  for (std::uint32_t i = 1; i <= 70; ++i)
    many.push_back({idStarting(static_cast<std::uint8_t>(i), 2), nowhere(i)});
  const Data packed = packNodes(many);
  auto& r = h.responder(idStarting(1),
                        [&](const BValue&) { return std::optional(withNodes(idStarting(1), packed)); });
  h.dht->bootstrap({r.ep}, {at("46.1.0.1:6881")});  // an unanswered bootstrap node has no id
  h.run(0.05);
  const auto known = h.dht->knownNodes();
  ASSERT_EQ(known.size(), 64u);
  EXPECT_EQ(known[0], r.ep);
  EXPECT_EQ(std::count(known.begin(), known.end(), at("46.1.0.1:6881")), 0);
  EXPECT_EQ(h.dht->stats().nodes, 71);
}

TEST(MainlineDHT, ClosenessPutsUnknownIDsLast) {
  const Data target(20, 0);
  const MainlineDHT::Node near{idStarting(1), nowhere(1)}, far{idStarting(0x80), nowhere(2)},
      empty{{}, nowhere(3)}, shortID{Data(19, 0), nowhere(4)};
  EXPECT_TRUE(MainlineDHT::isCloser(near, far, target));
  EXPECT_FALSE(MainlineDHT::isCloser(far, near, target));
  EXPECT_FALSE(MainlineDHT::isCloser(near, near, target));
  EXPECT_TRUE(MainlineDHT::isCloser(far, empty, target));
  EXPECT_TRUE(MainlineDHT::isCloser(far, shortID, target));
  EXPECT_FALSE(MainlineDHT::isCloser(shortID, empty, target));
  EXPECT_FALSE(MainlineDHT::isCloser(empty, shortID, target));
}

}  // namespace
}  // namespace rivok
