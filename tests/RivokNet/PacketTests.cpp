#include "RivokNet/Core/Packets.hpp"
#include "Support/NetFixtures.hpp"

#include <gtest/gtest.h>

namespace rivok {
namespace {

using testing::h;
using testing::idA;
using testing::prefix;
using testing::seedA;

// Golden bytes computed at test-writing time with Python's `cryptography`
// (Ed25519, X25519, HKDF) and hmac/hashlib, independently of this code.
// Sender A: RFC 8032 test 1 key. Link: A's X25519 key is RFC 7748's first
// private key, B's a fixed second one (see LinkKeyTests.cpp); A codes with
// direction byte 1.
const char* const linkKey = "ee024fc852508003ad4b25af0cd44fee02bf6cadf0080bc5d901e1d485ff2f8a";

const char* const goldenHello =
    "c44b0201"                                                          // magic, version, hello
    "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a"  // sender
    "0000018c2e3f4a5b"                                                  // time
    "616263"                                                            // payload "abc"
    "5fd6699792291554ed9b2e8f696e254895084f9b74bf8393d458d47d1abab71c"  // signature
    "c1681dec487ce0e4f5ad813a802a059618652a69a18588b944752c73d8853a09";

const char* const goldenPing =
    "c44c01"            // magic, ping
    "948761c5"          // link id
    "00000001"          // counter
    "0001020304050607"  // payload
    "f426fffec59923f69586dbf8";  // code

const char* const goldenCookie =
    "c44302"
    "000102030405060708090a0b0c0d0e0f"
    "0102030405060708";

Identity identityA() { return Identity(*crypto::Ed25519PrivateKey::fromRaw(h(seedA)), 0); }

LinkSecret secret(bool outbound) {
  LinkSecret s;
  s.key = h(linkKey);
  s.outbound = outbound;
  return s;
}

Data iota(std::size_t n) {
  Data out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(i);
  return out;
}

// MARK: Signed packets

TEST(PacketSigned, SealMatchesTheGoldenBytesAndReadsBack) {
  const auto packet = Wire::seal(Wire::SignedKind::hello, toData("abc"), identityA(),
                                 0x0000018C2E3F4A5BULL);
  ASSERT_TRUE(packet);
  EXPECT_EQ(hex(*packet), goldenHello);

  const auto read = Wire::open(*packet);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->kind, Wire::SignedKind::hello);
  EXPECT_EQ(hex(read->sender), idA);
  EXPECT_EQ(read->time, 0x0000018C2E3F4A5BULL);
  EXPECT_EQ(read->payload, toData("abc"));
  EXPECT_EQ(read->raw, *packet);
}

TEST(PacketSigned, EmptyPayloadIsExactly108Bytes) {
  const auto packet = Wire::seal(Wire::SignedKind::item, {}, identityA(), 7);
  ASSERT_TRUE(packet);
  ASSERT_EQ(packet->size(), Wire::signedOverhead);
  const auto read = Wire::open(*packet);
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->payload.empty());
  EXPECT_EQ(read->kind, Wire::SignedKind::item);
}

TEST(PacketSigned, MalformedInputsGiveNothing) {
  const Data good = h(goldenHello);
  // Every truncation below the 108-byte minimum.
  for (std::size_t n = 0; n < Wire::signedOverhead; ++n) {
    EXPECT_FALSE(Wire::peek(prefix(good, n))) << n << " bytes";
  }
  // Longer truncations still read (the payload is simply shorter) but no
  // longer verify.
  for (std::size_t n = Wire::signedOverhead; n < good.size(); ++n) {
    const auto read = Wire::peek(prefix(good, n));
    ASSERT_TRUE(read) << n << " bytes";
    EXPECT_FALSE(Wire::verify(*read)) << n << " bytes";
  }

  struct Damage {
    const char* name;
    std::size_t at;
    std::uint8_t value;
  };
  const Damage cases[] = {
      {"magic byte", 0, 0xC5},   {"kind letter L", 1, 0x4C}, {"kind letter C", 1, 0x43},
      {"DHT message", 0, 0x64},  {"version 1", 2, 1},        {"version 3", 2, 3},
      {"kind 0", 3, 0},          {"kind 4", 3, 4},           {"kind 255", 3, 255},
  };
  for (const auto& c : cases) {
    Data bad = good;
    bad[c.at] = c.value;
    EXPECT_FALSE(Wire::peek(bad)) << c.name;
    EXPECT_FALSE(Wire::open(bad)) << c.name;
  }

  Data largest(Wire::maxRead, 0);
  std::copy(good.begin(), good.begin() + 44, largest.begin());
  EXPECT_TRUE(Wire::peek(largest));
  largest.push_back(0);
  EXPECT_FALSE(Wire::peek(largest)) << "oversize";
}

TEST(PacketSigned, AnyChangeBeforeTheSignatureFailsVerification) {
  const Data good = h(goldenHello);
  for (std::size_t at : {std::size_t{3}, std::size_t{4}, std::size_t{40}, std::size_t{44},
                         std::size_t{46}, std::size_t{50}, good.size() - 1}) {
    Data bad = good;
    bad[at] ^= (at == 3) ? 0x03 : 0x01;  // kind 1 becomes 2, still a kind
    const auto read = Wire::peek(bad);
    ASSERT_TRUE(read) << at;
    EXPECT_FALSE(Wire::verify(*read)) << at;
    EXPECT_FALSE(Wire::open(bad)) << at;
  }
}

TEST(PacketSigned, IsSignedLooksOnlyAtTheFirstTwoBytes) {
  EXPECT_TRUE(Wire::isSigned(h("c44b00")));
  EXPECT_FALSE(Wire::peek(h("c44b00")));
  EXPECT_FALSE(Wire::isSigned(h("c44b")));
  EXPECT_FALSE(Wire::isSigned(h("c44c00")));
  EXPECT_FALSE(Wire::isSigned(h("64313a")));
}

TEST(PacketSigned, SkippedChecksWriteZeroSignaturesAndPassThem) {
  const auto packet =
      Wire::seal(Wire::SignedKind::welcome, toData("x"), identityA(), 1, CryptoChecks::skipped);
  ASSERT_TRUE(packet);
  EXPECT_EQ(Data(packet->end() - 64, packet->end()), Data(64, 0));
  const auto read = Wire::peek(*packet);
  ASSERT_TRUE(read);
  EXPECT_TRUE(Wire::verify(*read, CryptoChecks::skipped));
  // The application's checks refuse the same packet.
  EXPECT_FALSE(Wire::verify(*read));
  EXPECT_FALSE(Wire::open(*packet));
}

// MARK: Link frames

TEST(PacketLink, SealMatchesTheGoldenBytesAndIsGenuineForThePeer) {
  const Data frameBytes =
      Wire::seal(Wire::LinkKind::ping, iota(8), 0x948761C5, 1, secret(true));
  EXPECT_EQ(hex(frameBytes), goldenPing);

  const auto frame = Wire::frame(frameBytes);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->kind, Wire::LinkKind::ping);
  EXPECT_EQ(frame->link, 0x948761C5u);
  EXPECT_EQ(frame->counter, 1u);
  EXPECT_EQ(frame->payload, iota(8));
  Data whole = frame->covered;
  whole.insert(whole.end(), frame->code.begin(), frame->code.end());
  EXPECT_EQ(whole, frameBytes);
  EXPECT_TRUE(frame->isGenuine(secret(false)));
  EXPECT_FALSE(frame->isGenuine(secret(true)));  // reflected back to its sender
}

TEST(PacketLink, ChangingAnyCoveredByteOrTheCodeFailsTheCheck) {
  const Data good = h(goldenPing);
  for (std::size_t at = 0; at < good.size(); ++at) {
    Data bad = good;
    bad[at] ^= 0x01;
    const auto frame = Wire::frame(bad);
    if (!frame) continue;  // the magic or an unknown kind
    EXPECT_FALSE(frame->isGenuine(secret(false))) << at;
  }
}

TEST(PacketLink, MalformedInputsGiveNothing) {
  const Data empty = Wire::seal(Wire::LinkKind::bye, {}, 1, 2, secret(true));
  ASSERT_EQ(empty.size(), Wire::linkOverhead);
  const auto read = Wire::frame(empty);
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->payload.empty());

  for (std::size_t n = 0; n < Wire::linkOverhead; ++n) {
    EXPECT_FALSE(Wire::frame(prefix(empty, n))) << n << " bytes";
  }
  struct Damage {
    const char* name;
    std::size_t at;
    std::uint8_t value;
  };
  const Damage cases[] = {
      {"magic byte", 0, 0x00}, {"kind letter K", 1, 0x4B}, {"kind letter C", 1, 0x43},
      {"kind 0", 2, 0},        {"kind 26", 2, 26},         {"kind 255", 2, 255},
  };
  for (const auto& c : cases) {
    Data bad = empty;
    bad[c.at] = c.value;
    EXPECT_FALSE(Wire::frame(bad)) << c.name;
  }
  Data largest(Wire::maxRead, 0);
  std::copy(empty.begin(), empty.begin() + 11, largest.begin());
  EXPECT_TRUE(Wire::frame(largest));
  largest.push_back(0);
  EXPECT_FALSE(Wire::frame(largest)) << "oversize";
  EXPECT_FALSE(Wire::isLink(h("c44c")));
  EXPECT_TRUE(Wire::isLink(h("c44c00")));
}

TEST(PacketLink, KindsAndLedgerKinds) {
  for (int raw = 0; raw <= 255; ++raw) {
    const auto kind = Wire::linkKind(static_cast<std::uint8_t>(raw));
    EXPECT_EQ(kind.has_value(), raw >= 1 && raw <= 25) << raw;
    if (kind) {
      EXPECT_EQ(static_cast<int>(*kind), raw);
      EXPECT_EQ(Wire::isLedger(*kind), raw >= 19) << raw;
    }
  }
  EXPECT_EQ(static_cast<int>(Wire::LinkKind::gossip), 11);
  EXPECT_EQ(static_cast<int>(Wire::LinkKind::relayDenied), 18);
  EXPECT_EQ(static_cast<int>(Wire::LinkKind::ledgerOffer), 19);
}

TEST(PacketLink, SkippedChecksWriteZeroCodes) {
  const Data bytes =
      Wire::seal(Wire::LinkKind::presence, toData("p"), 5, 6, secret(true), CryptoChecks::skipped);
  EXPECT_EQ(Data(bytes.end() - 12, bytes.end()), Data(12, 0));
  const auto frame = Wire::frame(bytes);
  ASSERT_TRUE(frame);
  EXPECT_TRUE(frame->isGenuine(secret(false), CryptoChecks::skipped));
  EXPECT_FALSE(frame->isGenuine(secret(false)));
}

// MARK: Cookie packets

TEST(PacketCookie, GoldenBytesAndReadBack) {
  const Data packet = Wire::cookie(iota(16), 0x0102030405060708ULL);
  EXPECT_EQ(hex(packet), goldenCookie);
  const auto read = Wire::readCookie(packet);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->cookie, iota(16));
  EXPECT_EQ(read->echo, 0x0102030405060708ULL);
  EXPECT_TRUE(Wire::isCookie(packet));
  // A longer cookie is cut to 16 bytes.
  EXPECT_EQ(Wire::cookie(iota(20), 0x0102030405060708ULL), packet);
}

TEST(PacketCookie, MalformedInputsGiveNothing) {
  const Data good = h(goldenCookie);
  for (std::size_t n = 0; n < good.size(); ++n) {
    EXPECT_FALSE(Wire::readCookie(prefix(good, n))) << n << " bytes";
  }
  Data longer = good;
  longer.push_back(0);
  EXPECT_FALSE(Wire::readCookie(longer)) << "28 bytes";
  EXPECT_FALSE(Wire::readCookie(Data(Wire::maxRead + 1, 0xC4))) << "oversize";
  const std::pair<std::size_t, std::uint8_t> cases[] = {
      {0, 0xC5}, {1, 0x4B}, {1, 0x4C}, {2, 1}, {2, 3}};
  for (const auto& [at, value] : cases) {
    Data bad = good;
    bad[at] = value;
    EXPECT_FALSE(Wire::readCookie(bad)) << "byte " << at << " = " << int(value);
  }
}

TEST(PacketFormats, TellDatagramsApartByTheirFirstTwoBytes) {
  const Data datagrams[] = {h(goldenHello), h(goldenPing), h(goldenCookie), toData("d1:ad2:id")};
  const bool expected[][3] = {{true, false, false}, {false, true, false}, {false, false, true},
                              {false, false, false}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(Wire::isSigned(datagrams[i]), expected[i][0]) << i;
    EXPECT_EQ(Wire::isLink(datagrams[i]), expected[i][1]) << i;
    EXPECT_EQ(Wire::isCookie(datagrams[i]), expected[i][2]) << i;
    EXPECT_EQ(Wire::peek(datagrams[i]).has_value(), expected[i][0]) << i;
    EXPECT_EQ(Wire::frame(datagrams[i]).has_value(), expected[i][1]) << i;
    EXPECT_EQ(Wire::readCookie(datagrams[i]).has_value(), expected[i][2]) << i;
  }
}

}  // namespace
}  // namespace rivok
