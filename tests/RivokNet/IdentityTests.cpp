#include "RivokNet/Core/Identity.hpp"

#include <gtest/gtest.h>

#include <cctype>

#include "Support/NetFixtures.hpp"

namespace rivok {
namespace {

using testing::idA;
using testing::seedA;

Identity identityA(std::uint64_t nonce) {
  return Identity(*crypto::Ed25519PrivateKey::fromRaw(*dataFromHex(seedA)), nonce);
}

TEST(Identity, ExportedFormIsKeyThenBigEndianNonce) {
  const Identity id = identityA(1);
  const Data exported = id.exported();
  ASSERT_EQ(exported.size(), 40u);
  EXPECT_EQ(hex(ByteView(exported).first(32)), seedA);
  EXPECT_EQ(hex(ByteView(exported).subspan(32)), "0000000000000001");
  const auto back = Identity::fromExported(exported);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, id);
  EXPECT_EQ(hex(back->publicKey()), idA);

  const Data shorter(exported.begin(), exported.end() - 1);
  Data longer = exported;
  longer.push_back(0);
  EXPECT_FALSE(Identity::fromExported(shorter));
  EXPECT_FALSE(Identity::fromExported(longer));
  EXPECT_FALSE(Identity::fromExported({}));
}

TEST(Identity, WorkCheckAgreesWithAnIndependentSearch) {
  // Python: the first nonce from 0 whose SHA-256(key || nonce BE) begins with
  // 16 zero bits for RFC 8032 key 1 is 5822 (digest 0000bc1b...).
  const Data key = *dataFromHex(idA);
  EXPECT_TRUE(Identity::checkWork(key, 5822, 16));
  EXPECT_FALSE(Identity::checkWork(key, 5822, 17));  // the next bit of 0xbc is set
  for (std::uint64_t nonce = 0; nonce < 5822; ++nonce) {
    ASSERT_FALSE(Identity::checkWork(key, nonce, 16)) << nonce;
  }
  EXPECT_TRUE(Identity::checkWork(key, 12345, 0));
  EXPECT_TRUE(Identity::checkWork(key, 12345, -3));
  EXPECT_FALSE(Identity::checkWork(key, 5822, 257));
}

TEST(Identity, LeadingZeroBitsCountFromTheTopOfByteZero) {
  struct Case {
    const char* digest;
    int bits;
    bool meets;
  };
  const Case cases[] = {
      {"00000f", 20, true},  {"00001f", 20, false}, {"000080", 16, true},
      {"000080", 17, false}, {"7f", 1, true},       {"80", 1, false},
      {"00", 8, true},       {"00", 9, false},      {"ff", 0, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Identity::hasLeadingZeroBits(*dataFromHex(c.digest), c.bits), c.meets)
        << c.digest << " " << c.bits;
  }
}

TEST(Identity, GeneratedIdentitiesMeetTheirWork) {
  const Identity id = Identity::generate(8);
  EXPECT_TRUE(id.meetsWork(8));
  EXPECT_TRUE(Identity::checkWork(id.publicKey(), id.nonce(), 8));
  EXPECT_NE(Identity::generate(8).publicKey(), id.publicKey());
}

TEST(Identity, MeetingWorkKeepsTheKeyAndOnlyChangesAFailingNonce) {
  const Identity good = identityA(5822);
  EXPECT_EQ(good.meetingWork(16).nonce(), 5822u);

  const Identity bad = identityA(0);
  ASSERT_FALSE(bad.meetsWork(10));
  const Identity repaired = bad.meetingWork(10);
  EXPECT_TRUE(repaired.meetsWork(10));
  EXPECT_EQ(repaired.publicKey(), bad.publicKey());
  EXPECT_EQ(repaired.privateKey().rawRepresentation(), bad.privateKey().rawRepresentation());
}

TEST(Identity, SignsAsRfc8032AndVerifiesStrictly) {
  const Identity id = identityA(0);
  const auto signature = id.sign({});
  ASSERT_TRUE(signature);
  // RFC 8032 section 7.1, test 1: the signature of the empty message.
  EXPECT_EQ(hex(*signature),
            "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e06522490155"
            "5fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b");
  const Data key = id.publicKey();
  EXPECT_TRUE(Identity::verify(*signature, {}, key));

  const Data message = toData("ride");
  const Data signed_ = *id.sign(message);
  EXPECT_TRUE(Identity::verify(signed_, message, key));
  EXPECT_FALSE(Identity::verify(signed_, toData("ridf"), key));
  EXPECT_FALSE(Identity::verify(signed_, message, ByteView(key).first(31)));
  EXPECT_FALSE(Identity::verify(ByteView(signed_).first(63), message, key));
  EXPECT_FALSE(Identity::verify(Data(64, 0), message, key));
}

TEST(Identity, ShortIdIsFourUpperCaseDigitsWithLeadingZeros) {
  // Python: hashlib.sha256(key).hexdigest()[:4].upper()
  EXPECT_EQ(Identity::shortID(*dataFromHex(idA)), "21FE");
  EXPECT_EQ(identityA(0).shortID(), "21FE");
  // A key whose digest begins with a zero byte keeps its leading zeros.
  for (int i = 0; i < 4096; ++i) {
    Data key{static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i)};
    if (sha256(key)[0] != 0) continue;
    const std::string id = Identity::shortID(key);
    ASSERT_EQ(id.size(), 4u);
    EXPECT_EQ(id.substr(0, 2), "00");
    for (char c : id) EXPECT_TRUE(std::isdigit(c) || (c >= 'A' && c <= 'F')) << id;
    return;
  }
  FAIL() << "no key with a zero first digest byte in the search range";
}

}  // namespace
}  // namespace rivok
