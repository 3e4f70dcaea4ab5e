#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "RivokNet/Core/Identity.hpp"
#include "RivokWire/Messages/HideList.hpp"
#include "Support/NetFixtures.hpp"

namespace rivok {
namespace {

using Action = HideList::Entry::Action;
using testing::idA;
using testing::seedA;

// RFC 8032 test keys 2 and 3: riders on the list.
const std::string kRiderB = "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c";
const std::string kRiderC = "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025";

// Signatures by the key of seedA, made independently with Python's
// `cryptography` (Ed25519PrivateKey.from_private_bytes(seed).sign(text)).
const std::string kEmptyListSignature =
    "461de4fd8aa049983aef138d20ee17704e4683cb5353137035965328baa99e0b"
    "01e2c9b35b1d4858bfb6c562c6f4d18576b9e79b6491b5925a2b18d6856d6104";
const std::string kEntriesSignature =
    "ad46aeb94f32a8dbf78794cecc46d2aa5f44c587c35a3fe24c604c990f55648d"
    "6271b25c8659db22ec5bde807f24f06d36c0a8a86416fbe1fddff176b4583703";
const std::string kMapsSignature =
    "d645cb585948aac3bc2482ed67e31c4ff214421c414fb584d6977f540f6d395d"
    "4e662db5ea9589119af321ba01e39b19eae54302f13f16ef52b39a21edb18503";

Identity maintainerA() {
  return Identity(*crypto::Ed25519PrivateKey::fromRaw(*dataFromHex(seedA)), 0);
}

const std::vector<std::string> kTrusted = {kRiderC, idA};

/// Version 3 with two riders and two maps, signed by maintainer A.
HideList signedList() {
  HideList list;
  list.version = 3;
  list.issued = 1700000123;
  list.entries = {{kRiderB, "0123456789abcdef", Action::hideName, "rude name"},
                  {kRiderC, std::nullopt, Action::bar, std::nullopt}};
  list.maps = std::vector<std::string>{"hills", "m2"};
  EXPECT_TRUE(list.sign(maintainerA()));
  return list;
}

TEST(HideListTest, SignedTextsAndSignaturesMatchAnIndependentSigner) {
  const HideList list = signedList();
  EXPECT_EQ(toString(list.signedBytes()),
            "rivok-hidelist|3|1700000123|" + kRiderB + ":0123456789abcdef:hideName|" + kRiderC + "::bar");
  EXPECT_EQ(toString(list.mapsSignedBytes()), "rivok-hidelist-maps|3|1700000123|hills|m2");
  EXPECT_EQ(list.maintainer, idA);
  EXPECT_EQ(list.signature, kEntriesSignature);
  EXPECT_EQ(list.mapsSignature, kMapsSignature);
  EXPECT_TRUE(list.isValid(kTrusted));
  EXPECT_TRUE(list.mapsAreSigned());

  // The wire form carries the signatures as they are.
  EXPECT_EQ(JSONWire::decode<HideList>(JSONWire::encode(list)), list);
}

TEST(HideListTest, AListWithoutEntriesOrMapsSignsTheHeadAloneWithWholeSeconds) {
  HideList list;
  list.version = 1;
  list.issued = 1700000000.75;
  list.maps = std::vector<std::string>{};
  list.mapsSignature = "stale";
  EXPECT_EQ(toString(list.signedBytes()), "rivok-hidelist|1|1700000000");
  EXPECT_EQ(toString(list.mapsSignedBytes()), "rivok-hidelist-maps|1|1700000000");
  EXPECT_TRUE(list.sign(maintainerA()));
  EXPECT_EQ(list.signature, kEmptyListSignature);
  EXPECT_EQ(list.maps, std::nullopt);
  EXPECT_EQ(list.mapsSignature, std::nullopt);
  EXPECT_EQ(toString(JSONWire::encode(list)).find("maps"), std::string::npos);
  EXPECT_TRUE(list.isValid(kTrusted));

  list.issued = -1.5;  // towards zero
  EXPECT_EQ(toString(list.signedBytes()), "rivok-hidelist|1|-1");
}

struct ValidityRow {
  std::string what;
  std::function<void(HideList&)> change;
  bool valid;
  bool mapsSigned;
  std::vector<std::string> trusted = kTrusted;
};

TEST(HideListTest, OnlyTheSignedPartsAndTrustedKeysDecideValidity) {
  const std::vector<ValidityRow> rows = {
      {"as signed", [](HideList&) {}, true, true},
      {"note changed", [](HideList& l) { l.entries[0].note = "other"; }, true, true},
      {"note dropped", [](HideList& l) { l.entries[0].note.reset(); }, true, true},
      {"action changed", [](HideList& l) { l.entries[1].action = Action::hideName; }, false, true},
      {"name hash dropped", [](HideList& l) { l.entries[0].nameHash.reset(); }, false, true},
      {"version changed", [](HideList& l) { l.version = 4; }, false, false},
      {"fraction added", [](HideList& l) { l.issued += 0.9; }, true, true},
      {"second changed", [](HideList& l) { l.issued += 1; }, false, false},
      {"map added", [](HideList& l) { l.maps->push_back("m3"); }, true, false},
      {"maps dropped", [](HideList& l) { l.maps.reset(); }, true, false},
      {"maps signature dropped", [](HideList& l) { l.mapsSignature.reset(); }, true, false},
      {"signatures swapped", [](HideList& l) { std::swap(l.signature, *l.mapsSignature); }, false, false},
      {"signature not hex", [](HideList& l) { l.signature[0] = 'x'; }, false, true},
      // The map part does not ask for trust; the key's bytes are the same.
      {"maintainer upper case", [](HideList& l) { l.maintainer = l.maintainer.substr(0, 63) + "A"; }, false,
       true},
      {"untrusted maintainer", [](HideList&) {}, false, true, {kRiderB}},
      {"trusted key in upper case",
       [](HideList&) {},
       false,
       true,
       {"D75A980182B10AB7D54BFED3C964073A0EE172F3DAA62325AF021A68F707511A"}},
      {"no trusted keys", [](HideList&) {}, false, true, {}},
      {"issued NaN", [](HideList& l) { l.issued = std::nan(""); }, false, false},
      {"issued 1e15", [](HideList& l) { l.issued = 1e15; }, false, false},
      {"issued infinite", [](HideList& l) { l.issued = std::numeric_limits<double>::infinity(); }, false,
       false},
  };
  for (const ValidityRow& row : rows) {
    SCOPED_TRACE(row.what);
    HideList list = signedList();
    row.change(list);
    EXPECT_EQ(list.isValid(row.trusted), row.valid);
    EXPECT_EQ(list.mapsAreSigned(), row.mapsSigned);
  }
}

TEST(HideListTest, AListRecutUnderTheSameSignatureIsRefused) {
  const HideList genuine = signedList();

  // One entry whose name hash swallows the ":hideName|<key>:" seam reads as
  // the same signed text as the two genuine entries.
  HideList recut = genuine;
  recut.entries = {{kRiderB, "0123456789abcdef:hideName|" + kRiderC + ":", Action::bar, std::nullopt}};
  ASSERT_EQ(recut.signedBytes(), genuine.signedBytes());
  EXPECT_FALSE(recut.isValid(kTrusted));

  HideList badKey = genuine;
  badKey.entries = {
      {kRiderB + ":0123456789abcdef:hideName|" + kRiderC, std::nullopt, Action::bar, std::nullopt}};
  ASSERT_EQ(badKey.signedBytes(), genuine.signedBytes());
  EXPECT_FALSE(badKey.isValid(kTrusted));

  HideList joinedMaps = genuine;
  joinedMaps.maps = std::vector<std::string>{"hills|m2"};
  ASSERT_EQ(joinedMaps.mapsSignedBytes(), genuine.mapsSignedBytes());
  EXPECT_TRUE(joinedMaps.isValid(kTrusted));
  EXPECT_FALSE(joinedMaps.mapsAreSigned());

  // Upper-case hexadecimal in a key is refused too: lists are lower case.
  HideList upper = genuine;
  upper.entries[1].key = "FC51CD8E6218A1A38DA47ED00230F0580816ED13BA3303AC5DEB911548908025";
  EXPECT_TRUE(upper.sign(maintainerA()));
  EXPECT_FALSE(upper.isValid(kTrusted));
}

TEST(HideListTest, NextReplacesARidersEntriesAppendsNewMapsAndSignsAgain) {
  HideList list = signedList();
  list.entries.push_back({kRiderB, std::nullopt, Action::bar, std::nullopt});  // B twice now
  const HideList::Entry update{kRiderB, "fedcba9876543210", Action::bar, "again"};

  const HideList next = list.next(update, {"m2", "coast", "coast"}, Date{1700000200.5}, maintainerA());
  EXPECT_EQ(next.version, 4);
  EXPECT_EQ(next.issued, 1700000201);  // half a second rounds up
  ASSERT_EQ(next.entries.size(), 2u);
  EXPECT_EQ(next.entries[0].key, kRiderC);
  EXPECT_EQ(next.entries[1], update);
  EXPECT_EQ(next.maps, (std::vector<std::string>{"hills", "m2", "coast"}));
  EXPECT_TRUE(next.isValid(kTrusted));
  EXPECT_TRUE(next.mapsAreSigned());
  EXPECT_EQ(list.version, 3);  // the current list is left as it was

  HideList bare;
  const HideList first = bare.next(std::nullopt, {}, Date{-0.5}, maintainerA());
  EXPECT_EQ(first.issued, -1);
  EXPECT_EQ(first.version, 1);
  EXPECT_EQ(first.maps, std::nullopt);
  EXPECT_TRUE(first.entries.empty());
  EXPECT_TRUE(first.isValid(kTrusted));
}

TEST(HideListTest, SigningWithoutASignedTextGivesZeroSignatures) {
  HideList list = signedList();
  list.issued = std::numeric_limits<double>::infinity();
  EXPECT_TRUE(list.signedBytes().empty());
  EXPECT_FALSE(list.sign(maintainerA()));
  EXPECT_EQ(list.signature, std::string(128, '0'));
  EXPECT_EQ(list.mapsSignature, std::string(128, '0'));
  EXPECT_EQ(list.maintainer, idA);
}

}  // namespace
}  // namespace rivok
