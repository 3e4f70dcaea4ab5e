#include "RivokNet/Core/NodeRecords.hpp"

#include <gtest/gtest.h>

#include "RivokNet/Core/Packets.hpp"
#include "RivokPlatform/Bytes/ByteWriter.hpp"
#include "Support/NetFixtures.hpp"

namespace rivok {
namespace {

using testing::h;
using testing::prefix;

Data filled(std::size_t n, std::uint8_t value) {
  return Data(n, value);
}
Endpoint ep(std::string_view text) { return *Endpoint::parse(text); }

// Written out field by field (Python struct at test-writing time).
const char* const goldenHandshake =
    "02"                                  // role relay
    "0102030405060708"                    // pow
    "0c7269766f6b2d746573742d32"          // "rivok-test-2"
    "097269766f6b2f312e31"                // "rivok/1.1"
    "eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee"  // exchange
    "a1b2c3d4"                            // link salt
    "03"                                  // channel
    "2f"                                  // position, relays, seen, cookie, archives
    "3fc00000"                            // 1.5
    "02"                                  // two addresses
    "04010203041ae1"                      // 1.2.3.4:6881
    "0620010db800000000000000000000000101bb"  // [2001:db8::1]:443
    "1122334455667788"                    // echo
    "040a0000021388"                      // seen 10.0.0.2:5000
    "000370726f"                          // profile "pro"
    "cccccccccccccccccccccccccccccccc";   // cookie

Handshake fullHandshake() {
  Handshake hs;
  hs.card = NodeCard{NodeRole::relay, "rivok-test-2", "rivok/1.1", 0x0102030405060708ULL,
                     toData("pro")};
  hs.exchange = filled(32, 0xEE);
  hs.linkSalt = 0xA1B2C3D4;
  hs.channel = 3;
  hs.position = 1.5f;
  hs.relays = true;
  hs.addresses = {ep("1.2.3.4:6881"), ep("[2001:db8::1]:443")};
  hs.echo = 0x1122334455667788ULL;
  hs.seen = ep("10.0.0.2:5000");
  hs.cookie = filled(16, 0xCC);
  hs.archives = true;
  return hs;
}

Handshake plainHandshake() {
  Handshake hs;
  hs.card = NodeCard{NodeRole::peer, "net", "app", 9, {}};
  hs.exchange = filled(32, 1);
  hs.linkSalt = 1;
  return hs;
}

// MARK: Handshake

TEST(NodeRecordHandshake, EncodesTheGoldenBytesAndDecodesBack) {
  const Handshake hs = fullHandshake();
  EXPECT_EQ(hex(hs.encoded()), goldenHandshake);
  EXPECT_EQ(Handshake::decode(h(goldenHandshake)), hs);
}

TEST(NodeRecordHandshake, MinimalHandshakeHasTheFixedLength) {
  Handshake hs = plainHandshake();
  hs.withheld = true;
  hs.ledgerClient = true;
  const Data bytes = hs.encoded();
  EXPECT_EQ(bytes.size(), 1u + 8 + (1 + 3) + (1 + 3) + 32 + 4 + 1 + 1 + 4 + 1 + 8 + 2);
  EXPECT_EQ(bytes[1 + 8 + 4 + 4 + 32 + 4 + 1], 0x50);  // flags: withheld, ledgerClient
  EXPECT_EQ(Handshake::decode(bytes), hs);
}

TEST(NodeRecordHandshake, WithheldProfileTravelsAsAnEmptyLongString) {
  Handshake hs = fullHandshake();
  hs.card.profile = toData("the rider's card");
  hs.withheld = true;
  const Data bytes = hs.encoded();
  Handshake expected = hs;
  expected.card.profile.clear();
  EXPECT_EQ(Handshake::decode(bytes), expected);
  // The same bytes as a handshake that had no profile at all, but for the flag.
  Handshake empty = expected;
  empty.withheld = false;
  Data other = empty.encoded();
  ASSERT_EQ(other.size(), bytes.size());
  const std::size_t flagsAt = 1 + 8 + 13 + 10 + 32 + 4 + 1;
  EXPECT_EQ(bytes[flagsAt], other[flagsAt] | 0x10);
  other[flagsAt] = bytes[flagsAt];
  EXPECT_EQ(other, bytes);
}

TEST(NodeRecordHandshake, EncoderCutsAndPadsToTheLayout) {
  Handshake hs = plainHandshake();
  hs.exchange = filled(31, 7);
  hs.addresses = {ep("1.1.1.1:1"), ep("2.2.2.2:2"), ep("3.3.3.3:3"),
                  ep("4.4.4.4:4"), ep("5.5.5.5:5"), ep("6.6.6.6:6")};
  hs.cookie = filled(20, 0xAB);
  hs.card.network = std::string(300, 'n');
  const auto back = Handshake::decode(hs.encoded());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->exchange, filled(32, 0));
  EXPECT_EQ(back->addresses,
            (std::vector<Endpoint>{ep("1.1.1.1:1"), ep("2.2.2.2:2"), ep("3.3.3.3:3"),
                                   ep("4.4.4.4:4")}));
  EXPECT_EQ(back->cookie, filled(16, 0xAB));
  EXPECT_EQ(back->card.network, std::string(255, 'n'));
}

TEST(NodeRecordHandshake, DropsUnusableAddressesButKeepsSeenAsRead) {
  Handshake hs = plainHandshake();
  hs.addresses = {ep("10.0.0.1:0"), ep("224.0.0.1:5"), ep("0.1.2.3:5"),
                  ep("[2001:db8::2]:7")};
  hs.seen = ep("10.0.0.1:0");
  const auto back = Handshake::decode(hs.encoded());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->addresses, std::vector<Endpoint>{ep("[2001:db8::2]:7")});
  EXPECT_EQ(back->seen, ep("10.0.0.1:0"));
}

TEST(NodeRecordHandshake, TrailingPaddingIsIgnored) {
  Data bytes = h(goldenHandshake);
  bytes.resize(bytes.size() + 500, 0);
  EXPECT_EQ(Handshake::decode(bytes), fullHandshake());
}

TEST(NodeRecordHandshake, MalformedInputsGiveNothing) {
  const Data good = h(goldenHandshake);
  // The cookie is the last field, so every truncation is missing a byte.
  for (std::size_t n = 0; n < good.size(); ++n) {
    EXPECT_FALSE(Handshake::decode(prefix(good, n))) << n << " bytes";
  }

  const std::size_t flagsAt = 1 + 8 + 13 + 10 + 32 + 4 + 1;
  const std::size_t countAt = flagsAt + 1 + 4;
  const std::size_t seenAt = countAt + 1 + 7 + 19 + 8;
  struct Damage {
    const char* name;
    std::size_t at;
    std::vector<std::uint8_t> bytes;
  };
  const Damage cases[] = {
      {"role 3", 0, {3}},
      {"network not UTF-8", 10, {0xFF}},
      {"NaN position", flagsAt + 1, {0x7F, 0xC0, 0, 0}},
      {"infinite position", flagsAt + 1, {0x7F, 0x80, 0, 0}},
      {"NaN position with the flag clear", flagsAt, {0x2E, 0x7F, 0xC0, 0, 0}},
      {"five addresses", countAt, {5}},
      {"address tag 5", countAt + 1, {5}},
      {"seen tag 5", seenAt, {5}},
      {"profile longer than what is left", seenAt + 7, {0x00, 0x20}},
  };
  for (const auto& c : cases) {
    Data bad = good;
    std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + static_cast<std::ptrdiff_t>(c.at));
    EXPECT_FALSE(Handshake::decode(bad)) << c.name;
  }

  // A cookie flag with 15 bytes left after the profile.
  Data shortCookie(good.begin(), good.end() - 1);
  EXPECT_FALSE(Handshake::decode(shortCookie));
  // Without the cookie flag those bytes are trailing and ignored.
  shortCookie[flagsAt] &= static_cast<std::uint8_t>(~0x08);
  EXPECT_TRUE(Handshake::decode(shortCookie));
}

// MARK: Peers list

PeerEntry entry(std::uint8_t keyByte, std::vector<Endpoint> endpoints = {ep("1.2.3.4:6881")}) {
  return PeerEntry{filled(32, keyByte), NodeRole::relay, true, 4, 2.0f, std::move(endpoints)};
}

TEST(NodeRecordPeers, EntryHasTheGoldenLayout) {
  ByteWriter w;
  entry(0x11).write(w);
  EXPECT_EQ(hex(w.data),
            "1111111111111111111111111111111111111111111111111111111111111111"
            "82"               // relays + role relay
            "04"               // channel
            "40000000"         // 2.0
            "01"               // one endpoint
            "04010203041ae1");  // 1.2.3.4:6881
  EXPECT_EQ(w.data.size(), 46u);

  PeerEntry longest = entry(0x22, {ep("[2001:db8::1]:1"), ep("[2001:db8::2]:2"),
                                   ep("[2001:db8::3]:3"), ep("[2001:db8::4]:4")});
  ByteWriter w2;
  longest.write(w2);
  EXPECT_EQ(w2.data.size(), 96u);  // three endpoints at most
}

TEST(NodeRecordPeers, EncodeStopsAtTheLimitAndAt255) {
  const std::vector<PeerEntry> one{entry(1)};
  EXPECT_EQ(PeerEntry::encode(one, 1).data, Data{0});
  EXPECT_EQ(PeerEntry::encode(one, 46).count, 0u);
  EXPECT_EQ(PeerEntry::encode(one, 46).data, Data{0});
  const auto fits = PeerEntry::encode(one, 47);
  EXPECT_EQ(fits.count, 1u);
  EXPECT_EQ(fits.data.size(), 47u);
  EXPECT_EQ(fits.data[0], 1);

  // A large entry that doesn't fit ends the list even though a smaller one
  // behind it would.
  const std::vector<PeerEntry> mixed{
      entry(1), entry(2, {ep("[2001:db8::1]:1"), ep("[2001:db8::2]:2")}), entry(3)};
  const auto cut = PeerEntry::encode(mixed, 1 + 46 + 50);
  EXPECT_EQ(cut.count, 1u);
  EXPECT_EQ(PeerEntry::decode(cut.data), std::vector<PeerEntry>{entry(1)});

  const std::vector<PeerEntry> many(300, entry(5, {}));
  const auto full = PeerEntry::encode(many, 100000);
  EXPECT_EQ(full.count, 255u);
  EXPECT_EQ(full.data[0], 255);
  EXPECT_EQ(PeerEntry::decode(full.data).size(), 255u);
}

TEST(NodeRecordPeers, DecodeKeepsTheEntriesBeforeDamage) {
  const std::vector<PeerEntry> two{entry(1), entry(2, {ep("[2001:db8::9]:9")})};
  const Data good = PeerEntry::encode(two, 1000).data;
  ASSERT_EQ(good.size(), 1u + 46 + 58);
  EXPECT_EQ(PeerEntry::decode(good), two);
  EXPECT_TRUE(PeerEntry::decode({}).empty());

  // Every truncation gives the entries wholly inside it.
  for (std::size_t n = 0; n < good.size(); ++n) {
    const std::size_t whole = n >= 47 ? 1 : 0;
    EXPECT_EQ(PeerEntry::decode(prefix(good, n)).size(), whole) << n << " bytes";
  }

  struct Damage {
    const char* name;
    std::size_t at;
    std::vector<std::uint8_t> bytes;
    std::size_t kept;
  };
  // The first entry starts at 1: key, role 33, channel 34, position 35-38,
  // endpoint count 39, first tag 40.
  const std::size_t second = 47;
  const Damage cases[] = {
      {"role 3 in the second entry", second + 32, {0x03}, 1},
      {"role 0x83 in the first entry", 33, {0x83}, 0},
      {"infinite position", 35, {0x7F, 0x80}, 0},
      {"four endpoints", 39, {4}, 0},
      {"endpoint tag 5", 40, {5}, 0},
      {"count says three", 0, {3}, 2},
  };
  for (const auto& c : cases) {
    Data bad = good;
    std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + static_cast<std::ptrdiff_t>(c.at));
    EXPECT_EQ(PeerEntry::decode(bad).size(), c.kept) << c.name;
  }

  // Bytes after the counted entries are ignored.
  Data trailing = good;
  trailing.push_back(0xFF);
  EXPECT_EQ(PeerEntry::decode(trailing), two);
}

TEST(NodeRecordPeers, UnusableEndpointsAreSkippedNotFatal) {
  const std::vector<PeerEntry> list{entry(1, {ep("224.0.0.1:5"), ep("9.9.9.9:0")})};
  const auto back = PeerEntry::decode(PeerEntry::encode(list, 1000).data);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_TRUE(back[0].endpoints.empty());
  EXPECT_EQ(back[0].key, filled(32, 1));
}

// MARK: Gossip items

TEST(NodeRecordGossip, GoldenBytesAndRoundTrip) {
  GossipItem item{7, GossipItem::Scope::everywhere() | GossipItem::Scope::durable(), 2,
                  filled(32, 0x22), toData("hi")};
  EXPECT_EQ(hex(item.encoded()),
            "070702"
            "2222222222222222222222222222222222222222222222222222222222222222"
            "6869");
  EXPECT_EQ(GossipItem::decode(item.encoded()), item);

  GossipItem plain{9, GossipItem::Scope::none(), 4, std::nullopt, {}};
  EXPECT_EQ(hex(plain.encoded()), "090004");
  EXPECT_EQ(GossipItem::decode(h("090004")), plain);
}

TEST(NodeRecordGossip, DecodingRulesForFlagsAndAddressees) {
  // Flags 0x07: scope 0x05 and an addressee.
  Data bytes = h("0107ff");
  bytes.resize(3 + 32, 0x33);
  const auto item = GossipItem::decode(bytes);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->scope.rawValue, 0x05);
  EXPECT_TRUE(item->scope.contains(GossipItem::Scope::durable()));
  EXPECT_EQ(item->to, filled(32, 0x33));
  EXPECT_TRUE(item->body.empty());
  // Unknown bits stay in the scope.
  EXPECT_EQ(GossipItem::decode(h("01f800"))->scope.rawValue, 0xF8);

  // Every truncation of an addressed item short of its key fails.
  for (std::size_t n = 0; n < 3 + 32; ++n) {
    EXPECT_FALSE(GossipItem::decode(prefix(bytes, n))) << n << " bytes";
  }
  EXPECT_FALSE(GossipItem::decode(h("0100")));

  // An addressee of the wrong length is written as 32 zero bytes.
  GossipItem odd{1, GossipItem::Scope::none(), 0, filled(31, 9), toData("b")};
  const auto back = GossipItem::decode(odd.encoded());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->to, filled(32, 0));
  EXPECT_EQ(back->body, toData("b"));
}

TEST(NodeRecordGossip, OpenNeedsAnItemPacketWithAGoodSignature) {
  const Identity writer = Identity::generate(0);
  const GossipItem item{3, GossipItem::Scope::durable(), 1, std::nullopt, toData("body")};
  const Data packet = *Wire::seal(Wire::SignedKind::item, item.encoded(), writer, 42);

  const auto opened = GossipItem::open(packet);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->writer, writer.publicKey());
  EXPECT_EQ(opened->time, 42u);
  EXPECT_EQ(opened->item, item);

  Data damaged = packet;
  damaged.back() ^= 1;
  EXPECT_FALSE(GossipItem::open(damaged));
  ASSERT_TRUE(GossipItem::peek(damaged));
  EXPECT_EQ(GossipItem::peek(damaged)->item, item);
  EXPECT_TRUE(GossipItem::open(damaged, CryptoChecks::skipped));

  const Data hello = *Wire::seal(Wire::SignedKind::hello, item.encoded(), writer, 42);
  EXPECT_FALSE(GossipItem::open(hello));
  EXPECT_FALSE(GossipItem::peek(hello));

  const Data tooShort = *Wire::seal(Wire::SignedKind::item, h("0102"), writer, 42);
  EXPECT_FALSE(GossipItem::open(tooShort));
}

// MARK: Link ids and roles

TEST(NodeRecordLinkId, MatchesAnIndependentDigestAndDependsOnOrder) {
  const Data a = h("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
  const Data b = h("3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c");
  // Python: sha256(struct.pack(">I", salt) + first + second)[:4].
  EXPECT_EQ(linkID(0x01020304, a, b), 0x948761C5u);
  EXPECT_EQ(linkID(0x01020304, b, a), 0x800E3FA7u);
}

TEST(NodeRecordRole, RawValuesAboveTwoAreNoRole) {
  EXPECT_EQ(nodeRoleFrom(0), NodeRole::peer);
  EXPECT_EQ(nodeRoleFrom(1), NodeRole::observer);
  EXPECT_EQ(nodeRoleFrom(2), NodeRole::relay);
  EXPECT_FALSE(nodeRoleFrom(3));
  EXPECT_FALSE(nodeRoleFrom(0x80));
}

}  // namespace
}  // namespace rivok
