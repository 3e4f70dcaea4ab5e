#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MapPackageFixtures.hpp"
#include "RivokCore/Maps/MapFile.hpp"
#include "RivokCore/Maps/MapPackage.hpp"
#include "RivokCore/Maps/MapWad.hpp"
#include "RivokNet/Core/Identity.hpp"
#include "Support/HexData.hpp"

namespace rivok {
namespace {

using testing::hexData;
using testing::mapText;
using testing::signer;
using Signature = MapPackage::Signature;

std::vector<Data> keysOf(const std::vector<Signature>& signatures) {
  std::vector<Data> keys;
  for (const Signature& signature : signatures) keys.push_back(signature.key);
  return keys;
}

std::string signatureRefusal(std::string_view json) {
  try {
    MapPackage::parseSignatures(asBytes(json));
    return "(read)";
  } catch (const MapPackageError& error) {
    return error.message;
  }
}

std::string signatureList(int count, const std::string& key = std::string(64, 'a'),
                          const std::string& signature = std::string(128, 'b')) {
  std::string out = R"({"signatures":[)";
  for (int i = 0; i < count; ++i) {
    if (i > 0) out += ',';
    out += R"({"key":")" + key + R"(","signature":")" + signature + R"("})";
  }
  return out + "]}";
}

// MARK: The signed message and the list

TEST(MapSignatures, SignsTheRfc8032KeysMessageAsPublished) {
  const Identity identity = testing::identityFromSeed(testing::rfc8032Seed);
  const MapPackage package(toData(mapText()), {}, {});
  const std::string hash = "d9fc31d60e0b7053211ebaa4360c8fbb597001c0e8d485e33b521bd8f5873778";
  EXPECT_EQ(package.contentID(), hash);
  EXPECT_EQ(toString(package.signedMessage()), "rivok-map-v1:" + hash);
  EXPECT_EQ(package.signedMessage().size(), 77u);

  // The signature as OpenSSL's command line made it for this message and key.
  const std::string signature =
      "019b5864244f1cc4cd3ff15b198656f50ef4fc8fb05e42b792b7d83d9279535e"
      "65289fa7a166a08a8bf336189a0eef771d9c96179401d3446a3e68523bd3c804";
  const MapPackage signedPackage = package.countersigned(identity);
  ASSERT_EQ(signedPackage.signatures().size(), 1u);
  EXPECT_EQ(hex(signedPackage.signatures()[0].key), testing::rfc8032PublicKey);
  EXPECT_EQ(hex(signedPackage.signatures()[0].signature), signature);
  EXPECT_EQ(toString(signedPackage.signaturesJSON()), R"({"signatures":[{"key":")" +
                                                          std::string(testing::rfc8032PublicKey) +
                                                          R"(","signature":")" + signature + R"("}]})");
  EXPECT_EQ(signedPackage.signatureCheck().good, signedPackage.signatures());
}

TEST(MapSignatures, ReadsTheListAndRefusesWhatBreaksIt) {
  const std::string upper = signatureList(1, "AB" + std::string(62, 'C'), std::string(128, 'F'));
  const std::vector<Signature> read = MapPackage::parseSignatures(asBytes(upper));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(toString(MapPackage::signaturesJSON(read)), R"({"signatures":[{"key":"ab)" +
                                                            std::string(62, 'c') + R"(","signature":")" +
                                                            std::string(128, 'f') + R"("}]})");
  EXPECT_TRUE(MapPackage::parseSignatures(asBytes(R"({"signatures":[],"other":1})")).empty());
  EXPECT_EQ(MapPackage::parseSignatures(asBytes(signatureList(16))).size(), 16u);

  const std::string keyPath = "signatures.json.signatures[0].key";
  struct Case {
    std::string json;
    std::string message;
  };
  const std::vector<Case> cases = {
      {signatureList(17), "signatures.json: more than 16 signatures"},
      {signatureList(1, std::string(63, 'a')), keyPath + ": expected 64 hex characters"},
      {signatureList(1, std::string(65, 'a')), keyPath + ": expected 64 hex characters"},
      {signatureList(1, std::string(62, 'a') + "zz"), keyPath + ": expected 64 hex characters"},
      {signatureList(1, std::string(64, 'a'), std::string(126, 'b')),
       "signatures.json.signatures[0].signature: expected 128 hex characters"},
      {R"({"signatures":[{"key":7,"signature":""}]})", keyPath + ": expected a string, found a number"},
      {R"({"signatures":[{"signature":""}]})", keyPath + ": is missing (it's required)"},
      {R"({})", "signatures.json.signatures: is missing (it's required)"},
      {R"({"signatures":[1]})",
       "signatures.json.signatures[0]: expected an object { \u2026 }, found a number"},
  };
  for (const Case& c : cases) EXPECT_EQ(signatureRefusal(c.json), c.message) << c.json;

  const std::vector<std::string> broken = {"{", R"({"signatures":[{"key":[[[]]]}]})",
                                           R"({"signatures":[{"key":")" + std::string(257, 'a') + R"("}]})"};
  for (const std::string& json : broken) {
    const std::string message = signatureRefusal(json);
    EXPECT_TRUE(message.starts_with("signatures.json isn't valid JSON (line 1, column ")) << message;
  }
}

// MARK: Containers

TEST(MapSignatures, CountersigningReplacesOnlyTheSignersOwn) {
  const Identity a = signer(1);
  const Identity b = signer(2);
  const MapPackage plain(toData(mapText()), {}, {});
  EXPECT_EQ(plain.signatureCheck(), MapPackage::SignatureCheck{});

  const MapPackage once = plain.countersigned(a);
  EXPECT_EQ(keysOf(once.countersigned(a).signatures()), std::vector<Data>{a.publicKey()});
  const MapPackage both = once.countersigned(b);
  EXPECT_EQ(keysOf(both.signatures()), (std::vector<Data>{a.publicKey(), b.publicKey()}));
  const MapPackage again = both.countersigned(a);
  EXPECT_EQ(keysOf(again.signatures()), (std::vector<Data>{b.publicKey(), a.publicKey()}));
  EXPECT_EQ(again.signatureCheck().good.size(), 2u);
  EXPECT_EQ(again.mapJSON(), plain.mapJSON());

  // A signature survives a container's round trip.
  EXPECT_EQ(MapPackage::decode(again.encoded(true), MapLimits::standard), again);
}

TEST(MapSignatures, ChecksWhatIsSignedAndNothingElse) {
  const Identity a = signer(1);
  const MapPackage package = MapPackage(toData(mapText()), {{"a", toData("lump")}}, {}).countersigned(a);
  const Signature& signature = package.signatures().front();

  // Other spacing is other bytes: every signature turns bad.
  std::string spaced = mapText();
  spaced.insert(1, " ");
  const MapPackage rewritten(toData(spaced), package.lumps(), package.signatures());
  EXPECT_EQ(rewritten.signatureCheck().bad, package.signatures());
  // Lumps are covered through map.json's digests, not by the signature.
  const MapPackage lumpChanged(package.mapJSON(), {{"a", toData("other")}}, package.signatures());
  EXPECT_EQ(lumpChanged.signatureCheck().good, package.signatures());

  // Over the raw hash, or without the prefix, a signature is bad.
  const Signature overRaw{a.publicKey(), a.sign(package.contentHash()).value()};
  const Signature noPrefix{a.publicKey(), a.sign(asBytes(package.contentID())).value()};
  const Signature shortKey{Data(31, 1), signature.signature};
  const MapPackage mixed(package.mapJSON(), {}, {overRaw, signature, noPrefix, shortKey, signature});
  const MapPackage::SignatureCheck check = mixed.signatureCheck();
  EXPECT_EQ(check.good, (std::vector<Signature>{signature, signature}));
  EXPECT_EQ(check.bad, (std::vector<Signature>{overRaw, noPrefix, shortKey}));
}

TEST(MapSignatures, SigningAsAuthorRewritesOnlyAnotherKey) {
  const Identity a = signer(1);
  const Identity c = signer(3);
  const std::string key = hex(a.publicKey());
  const auto withAuthorKey = [](const std::string& author) {
    std::string text = mapText("m", testing::lumpList({"city.json"}));
    const std::string from = R"("author":{"name":"A"})";
    text.replace(text.find(from), from.size(), R"("author":{"key":")" + author + R"(","name":"A"})");
    return text;
  };
  const MapPackage::Lumps lumps{{"city.json", toData("{}")}};

  // Another key: a new map.json with the signer's key and one good signature.
  const MapPackage others = MapPackage(toData(withAuthorKey(hex(c.publicKey()))), lumps, {}).countersigned(c);
  const MapPackage mine = others.signedBy(a);
  EXPECT_EQ(mine.file().file.author.key, key);
  EXPECT_EQ(mine.file().file.world.lumps[0].bytes, 2);
  EXPECT_EQ(mine.lumps(), lumps);
  EXPECT_EQ(keysOf(mine.signatureCheck().good), std::vector<Data>{a.publicKey()});
  EXPECT_TRUE(mine.signatureCheck().bad.empty());

  // The signer's own key: map.json stays byte for byte, others' signatures stay.
  const MapPackage already = MapPackage(toData(withAuthorKey(key)), lumps, {}).countersigned(c);
  const MapPackage resigned = already.signedBy(a);
  EXPECT_EQ(resigned.mapJSON(), already.mapJSON());
  EXPECT_EQ(keysOf(resigned.signatures()), (std::vector<Data>{c.publicKey(), a.publicKey()}));

  // Upper-case hexadecimal is another key: rewritten, the old signatures dropped.
  std::string upper = key;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  const MapPackage shouted = MapPackage(toData(withAuthorKey(upper)), lumps, {}).countersigned(c).signedBy(a);
  EXPECT_EQ(shouted.file().file.author.key, key);
  EXPECT_EQ(keysOf(shouted.signatures()), std::vector<Data>{a.publicKey()});

  // A lump the map doesn't name can't be rebuilt.
  const MapPackage stray(toData(withAuthorKey(upper)), {{"city.json", {}}, {"x", {}}}, {});
  EXPECT_THROW(stray.signedBy(a), MapDecodeError);
  EXPECT_THROW(MapPackage(toData("{"), {}, {}).signedBy(a), MapDecodeError);
}

// MARK: Folders

TEST(MapSignatures, FolderSignaturesCoverEveryFileButTheirOwn) {
  const Identity a = signer(1);
  const MapWad wad{{{"map.json", toData(mapText())}, {"theme.json", toData("{}")}}};
  const MapWad signedWad = wad.countersigned(a);
  EXPECT_EQ(signedWad.contentID(), wad.contentID());
  EXPECT_EQ(keysOf(signedWad.signatureCheck().good), std::vector<Data>{a.publicKey()});
  EXPECT_EQ(signedWad.signatures(), signedWad.signatureCheck().good);

  // Only signatures.json changed: still good.
  MapWad resaved = signedWad;
  resaved.files["signatures.json"] = MapPackage::signaturesJSON(signedWad.signatures());
  EXPECT_EQ(resaved.signatureCheck().good.size(), 1u);
  // A file added, removed, renamed or changed by one byte: bad.
  const auto changed = [&](auto change) {
    MapWad copy = signedWad;
    change(copy.files);
    return copy.signatureCheck();
  };
  using Files = MapWad::Files;
  EXPECT_EQ(changed([](Files& f) { f["cast.json"] = {}; }).bad.size(), 1u);
  EXPECT_EQ(changed([](Files& f) { f.erase("theme.json"); }).bad.size(), 1u);
  EXPECT_EQ(changed([](Files& f) { f["props.json"] = f.extract("theme.json").mapped(); }).bad.size(), 1u);
  EXPECT_EQ(changed([](Files& f) { f["theme.json"].push_back(' '); }).bad.size(), 1u);

  // replacing() drops the list that the change would break.
  EXPECT_FALSE(signedWad.replacing("theme.json", toData("[]")).files.contains("signatures.json"));
  EXPECT_FALSE(signedWad.replacing("signatures.json", toData("{}")).files.contains("signatures.json"));
  EXPECT_EQ(signedWad.replacing("theme.json", toData("[]")).files.at("theme.json"), toData("[]"));
}

TEST(MapSignatures, BadSignaturesStayOnAContainerButLeaveAFolder) {
  const Identity a = signer(1);
  const Identity b = signer(2);
  const Identity c = signer(3);
  const Signature badByC{c.publicKey(), Data(64, 0)};

  const MapPackage package = MapPackage(toData(mapText()), {}, {badByC}).countersigned(a).countersigned(b);
  EXPECT_EQ(keysOf(package.signatures()), (std::vector<Data>{c.publicKey(), a.publicKey(), b.publicKey()}));

  MapWad wad{{{"map.json", toData(mapText())}}};
  wad = wad.countersigned(a);
  std::vector<Signature> list = wad.signatures();
  list.insert(list.begin(), badByC);
  wad.files["signatures.json"] = MapPackage::signaturesJSON(list);
  EXPECT_EQ(keysOf(wad.countersigned(b).signatures()), (std::vector<Data>{a.publicKey(), b.publicKey()}));

  // A list that can't be read counts as none: the check says so, the reader throws.
  wad.files["signatures.json"] = toData("not json");
  EXPECT_EQ(wad.signatureCheck(), MapPackage::SignatureCheck{});
  EXPECT_THROW(wad.signatures(), MapPackageError);
  EXPECT_EQ(keysOf(wad.countersigned(b).signatures()), std::vector<Data>{b.publicKey()});
}

}  // namespace
}  // namespace rivok
