#include "RivokNet/Core/LinkKeys.hpp"
#include "Support/NetFixtures.hpp"

#include <gtest/gtest.h>

namespace rivok {
namespace {

using testing::h;
using testing::idA;

// Fixed keys; the expected values below were computed at test-writing time
// with Python's `cryptography` package (X25519, HKDF-SHA256) and hmac/hashlib,
// independently of this code and of OpenSSL's C interface.
// Identity keys: RFC 8032 test 1 and test 2 public keys. Node A's id is the
// larger one (d7... > 3d...), so A comes second and codes with direction 1.
const char* const idB = "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c";
// X25519: RFC 7748 section 6.1's first private key, and a fixed second one.
const char* const exchangeA = "77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a";
const char* const exchangeB = "5dab087e624a8a4b79e17f8b83800ee66f3bb1292627184caaa5e0fd9a8f2d0f";
const char* const exchangePublicA = "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a";
const char* const exchangePublicB = "cdceef005e7f6cb1c8583ca27063c97961103e21eab1045d017011ea86f87c25";
// HKDF(shared, salt "rivok-link-2", info idB || idA || pubB || pubA, 32).
const char* const expectedKey = "ee024fc852508003ad4b25af0cd44fee02bf6cadf0080bc5d901e1d485ff2f8a";

LinkExchange exchange(const char* privateHex) {
  return LinkExchange(*crypto::X25519PrivateKey::fromRaw(h(privateHex)));
}

struct FixedLink : ::testing::Test {
  LinkExchange a = exchange(exchangeA);
  LinkExchange b = exchange(exchangeB);
  LinkSecret atA = *LinkSecret::derive(a, b.publicKey(), h(idA), h(idB));
  LinkSecret atB = *LinkSecret::derive(b, a.publicKey(), h(idB), h(idA));
};

TEST(LinkKey, LabelIsFrozen) {
  // Every node must derive with the same 12 ASCII bytes; changing them splits
  // the network.
  EXPECT_EQ(linkLabel, "rivok-link-2");
  EXPECT_EQ(linkLabel.size(), 12u);
}

TEST_F(FixedLink, BothEndsDeriveThePinnedKeyAndOppositeDirections) {
  EXPECT_EQ(hex(a.publicKey()), exchangePublicA);
  EXPECT_EQ(hex(b.publicKey()), exchangePublicB);
  EXPECT_EQ(hex(atA.key), expectedKey);
  EXPECT_EQ(hex(atB.key), expectedKey);
  EXPECT_TRUE(atA.outbound);   // larger id
  EXPECT_FALSE(atB.outbound);  // smaller id
}

TEST_F(FixedLink, CodesMatchTheIndependentHmacAndOnlyThePeerAccepts) {
  const Data covered = toData("covered bytes");
  // Python: hmac.new(key, bytes([d]) + covered, sha256).digest()[:12].
  const Data fromA = atA.code(covered);
  const Data fromB = atB.code(covered);
  EXPECT_EQ(hex(fromA), "db204e3c11352db41391792a");  // direction byte 1
  EXPECT_EQ(hex(fromB), "13237fe6b89283c91c49ed4f");  // direction byte 0

  EXPECT_TRUE(atB.verify(fromA, covered));
  EXPECT_TRUE(atA.verify(fromB, covered));
  // A frame reflected back to its sender fails.
  EXPECT_FALSE(atA.verify(fromA, covered));
  EXPECT_FALSE(atB.verify(fromB, covered));
  EXPECT_FALSE(atB.verify(fromA, toData("covered bytez")));
}

TEST_F(FixedLink, CodesOfTheWrongLengthAreRefused) {
  const Data covered = toData("x");
  Data code = atA.code(covered);
  Data shorter(code.begin(), code.end() - 1);
  Data longer = code;
  longer.push_back(0);
  EXPECT_FALSE(atB.verify(shorter, covered));
  EXPECT_FALSE(atB.verify(longer, covered));
  EXPECT_FALSE(atB.verify({}, covered));
}

TEST_F(FixedLink, SkippedChecksGiveZeroCodesAndAcceptAnything) {
  EXPECT_EQ(atA.code(toData("x"), CryptoChecks::skipped), Data(12, 0));
  EXPECT_TRUE(atB.verify({}, toData("x"), CryptoChecks::skipped));
  EXPECT_TRUE(atB.verify(Data(12, 0xAA), toData("x"), CryptoChecks::skipped));
}

TEST(LinkKey, UnusableExchangeKeysGiveNoSecret) {
  const LinkExchange mine;
  const Data id(32, 1);
  EXPECT_FALSE(LinkSecret::derive(mine, Data(31, 9), id, id));
  EXPECT_FALSE(LinkSecret::derive(mine, {}, id, id));
  // A small-order point (u = 0) gives the all-zero secret.
  EXPECT_FALSE(LinkSecret::derive(mine, Data(32, 0), id, id));
}

TEST(LinkKey, EqualIdsPutThePeerFirstSoBothEndsCodeOutbound) {
  const LinkExchange a;
  const LinkExchange b;
  const Data id(32, 7);
  const auto atA = LinkSecret::derive(a, b.publicKey(), id, id);
  const auto atB = LinkSecret::derive(b, a.publicKey(), id, id);
  ASSERT_TRUE(atA && atB);
  EXPECT_TRUE(atA->outbound);
  EXPECT_TRUE(atB->outbound);
  // The info bytes differ with the order, so the keys do too.
  EXPECT_NE(atA->key, atB->key);
}

TEST(LinkKeyReplayWindow, AcceptsEachCounterOnceWithinSixtyFourBehind) {
  struct Step {
    std::uint32_t counter;
    bool accepted;
  };
  const std::vector<std::vector<Step>> runs = {
      {{100, true}, {100, false}, {37, true}, {36, false}, {37, false}, {101, true},
       {38, true}, {37, false}},
      {{100, true}, {200, true}, {137, true}, {136, false}, {100, false}, {199, true},
       {199, false}},
      {{0, true}, {0, false}, {1, true}},
      // A jump of 64 or more forgets everything below.
      {{10, true}, {74, true}, {11, true}, {10, false}, {1000, true}, {74, false},
       {937, true}},
      // Counters don't wrap: near the top, small counters are too old.
      {{0xFFFFFFFF, true}, {0xFFFFFFC0, true}, {0xFFFFFFBF, false}, {0, false}, {5, false}},
  };
  for (std::size_t r = 0; r < runs.size(); ++r) {
    ReplayWindow window;
    for (const auto& step : runs[r]) {
      EXPECT_EQ(window.accept(step.counter), step.accepted)
          << "run " << r << " counter " << step.counter;
    }
  }
}

TEST(LinkKeyReplayWindow, ShiftsTheSeenBitsWithTheHighestCounter) {
  ReplayWindow window;
  EXPECT_EQ(window, ReplayWindow{});
  window.accept(100);
  window.accept(98);
  window.accept(101);
  EXPECT_EQ(window.highest, 101u);
  EXPECT_EQ(window.seen, 0b1011u);
  EXPECT_TRUE(window.started);
}

}  // namespace
}  // namespace rivok
