#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MapCheckFixtures.hpp"
#include "MapPackageFixtures.hpp"
#include "RivokCore/Validation/MapValidation.hpp"
#include "RivokNet/Core/Identity.hpp"

namespace rivok {
namespace {

using testing::described;
using testing::signer;
using testing::validMap;

const std::string noAuthorKey =
    "warning at author.key: unsigned: no author key. Fine for trying it on your own device; sign it (`rivok "
    "map "
    "sign`) before sharing.";

/// Sets the maintainers' key for one test and clears it after.
class MaintainerKey {
 public:
  explicit MaintainerKey(const Data& key) { MapValidation::setMaintainerKey(hex(key)); }
  ~MaintainerKey() { MapValidation::setMaintainerKey(std::nullopt); }
  MaintainerKey(const MaintainerKey&) = delete;
  MaintainerKey& operator=(const MaintainerKey&) = delete;
};

MapPackage::Signature signature(const Identity& identity, const Data& mapJSON) {
  return {identity.publicKey(), signMapMessage(identity, MapPackage::signedMessage(sha256(mapJSON)))};
}

MapReport check(const MapPackage& package) {
  return MapValidation::check(package, MapLimits::standard, false);
}

TEST(MapPackageCheck, CanonicalBytesAndTheMapID) {
  const MapFile file = validMap();
  const Data canonical = file.canonicalData();
  const MapReport report = check(MapPackage(canonical, {}, {}));
  EXPECT_TRUE(report.canonical);
  EXPECT_EQ(report.contentHash, sha256(canonical));
  EXPECT_EQ(report.file, file);
  EXPECT_EQ(described(report.issues), std::vector<std::string>{noAuthorKey});
  ASSERT_EQ(report.routes.size(), 1u);
  EXPECT_EQ(report.routes[0].designID, "loop@" + hex(sha256(canonical)).substr(0, 12));
  EXPECT_TRUE(report.package);
  EXPECT_FALSE(report.wad);

  Data spaced = canonical;
  spaced.insert(spaced.begin() + 1, ' ');
  const MapReport respaced = check(MapPackage(spaced, {}, {}));
  EXPECT_FALSE(respaced.canonical);
  EXPECT_EQ(respaced.file, file);
  EXPECT_EQ(respaced.contentHash, sha256(spaced));
  EXPECT_NE(respaced.contentHash, report.contentHash);
  EXPECT_EQ(described(respaced.issues),
            (std::vector<std::string>{
                "warning at map.json: isn't in canonical form (RFC 8785). That's allowed, and "
                "the map's ID is the hash of the bytes as they are; but `rivok map pack` "
                "would re-save it, with a new ID.",
                noAuthorKey}));
}

TEST(MapPackageCheck, DescriptionsItCantReadOrOfFormatTwo) {
  const MapReport unreadable = check(MapPackage(toData("{"), {}, {}));
  ASSERT_EQ(unreadable.issues.size(), 1u);
  EXPECT_EQ(unreadable.issues[0].path, "map.json");
  EXPECT_FALSE(unreadable.file);
  EXPECT_EQ(unreadable.contentHash, sha256(toData("{")));

  std::string text = toString(validMap().canonicalData());
  text.replace(text.find(R"("format":1)"), 10, R"("format":2,"colour":"red")");
  const MapReport second = check(MapPackage(toData(text), {{"stray", Data{1}}}, {}));
  EXPECT_EQ(
      described(second.issues),
      (std::vector<std::string>{"warning at colour: isn't a field this version of Rivok knows; it's ignored",
                                "error at format: a .rivokmap package holds a format 1 map; format 2 maps "
                                "are .rivokwad files (a zip "
                                "of the map's folder: AGENTS.md)"}));
  EXPECT_FALSE(second.canonical);
  EXPECT_TRUE(second.routes.empty());
}

TEST(MapPackageCheck, LumpsMustBeNamedPresentAndUnchanged) {
  const Data goodCity = toData(R"({"lap":1})");
  const Data town = toData("town data");
  MapFile file = validMap();
  file.world.lumps = {
      MapLump{"city.json", "city", hex(sha256(goodCity)), static_cast<std::int64_t>(goodCity.size())},
      MapLump{"gone", "data", std::string(64, '0'), 0},
      MapLump{"town", "city", hex(sha256(town)), 10},
      MapLump{"upper", "data", "", 0},
  };
  // Upper-case hexadecimal in map.json is the same digest.
  std::string upper = hex(sha256(Data{}));
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  file.world.lumps[3].sha256 = upper;
  file.routes[0].city = "city.json";
  const MapReport report =
      check(MapPackage(file.canonicalData(),
                       {{"city.json", goodCity}, {"extra", Data{1}}, {"town", town}, {"upper", Data{}}}, {}));
  const std::vector<std::string> issues = described(report.issues);
  ASSERT_GE(issues.size(), 5u);
  EXPECT_EQ(
      std::vector<std::string>(issues.begin(), issues.begin() + 5),
      (std::vector<std::string>{
          "error at extra: is in the package but not named in world.lumps, so the map's ID doesn't cover it",
          "error at city.json.route: is missing or isn't a list",
          "error at city.json.thames: is missing or isn't a list",
          "error at city.json.thamesCentre: is missing or isn't a list",
          "error at city.json.lakes: is missing or isn't a list"}));
  EXPECT_EQ(std::vector<std::string>(issues.begin() + 11, issues.begin() + 14),
            (std::vector<std::string>{"error at world.lumps[1]: the package has no gone",
                                      "error at world.lumps[2]: town has been changed or damaged: its size "
                                      "or SHA-256 isn't what map.json "
                                      "says",
                                      noAuthorKey}));
}

TEST(MapPackageCheck, SignaturesSignerAndEndorsers) {
  const Identity author = signer(1);
  const Identity other = signer(2);
  MapFile file = validMap();
  file.author.key = hex(author.publicKey());
  const Data mapJSON = file.canonicalData();
  MapPackage::Signature forged = signature(other, toData("another map"));
  const MapReport report = check(MapPackage(
      mapJSON, {},
      {signature(author, mapJSON), forged, signature(author, mapJSON), signature(signer(3), mapJSON)}));
  EXPECT_EQ(described(report.issues),
            std::vector<std::string>{"error at signatures.json: the signature by " +
                                     Identity::shortID(other.publicKey()) +
                                     " doesn't match this map: it was changed after it was signed"});
  EXPECT_EQ(report.signedBy, author.publicKey());
  EXPECT_EQ(report.endorsedBy, std::vector<Data>{signer(3).publicKey()});
  EXPECT_FALSE(report.checkedByRivok);

  const MapReport unsignedByAuthor = check(MapPackage(mapJSON, {}, {signature(other, mapJSON)}));
  EXPECT_EQ(
      described(unsignedByAuthor.issues),
      std::vector<std::string>{"warning at signatures.json: unsigned: map.json names the author's key, but "
                               "there's no signature from it. Fine for trying it on your own device; sign it "
                               "(`rivok map sign`) before sharing."});
  EXPECT_FALSE(unsignedByAuthor.signedBy);
  EXPECT_EQ(unsignedByAuthor.endorsedBy, std::vector<Data>{other.publicKey()});
}

TEST(MapPackageCheck, AnAuthorKeyThatIsntHexIsNoKeyHere) {
  MapFile file = validMap();
  file.author.key = "not a key";
  const MapReport report = check(MapPackage(file.canonicalData(), {}, {}));
  EXPECT_EQ(described(report.issues),
            (std::vector<std::string>{
                noAuthorKey,
                "error at author.key: expected 64 lower-case hex characters (an Ed25519 public key)"}));
}

TEST(MapPackageCheck, MaintainerSignatureOnly) {
  const Identity maintainer = signer(9);
  MapFile file = validMap();
  file.author.name = "Admin";
  const Data mapJSON = file.canonicalData();
  const MapPackage package(mapJSON, {}, {signature(maintainer, mapJSON)});
  const std::string reserved =
      "warning at author.name: “Admin” is reserved for the app's own maps, and this one isn't signed by a "
      "maintainer: show it as unverified";
  // With no key set, no package counts as a maintainer's.
  EXPECT_EQ(described(check(package).issues), (std::vector<std::string>{noAuthorKey, reserved}));

  const MaintainerKey key(maintainer.publicKey());
  const MapReport report = check(package);
  EXPECT_TRUE(report.checkedByRivok);
  EXPECT_FALSE(report.signedBy);
  EXPECT_EQ(report.endorsedBy, std::vector<Data>{maintainer.publicKey()});
  EXPECT_EQ(described(report.issues), std::vector<std::string>{noAuthorKey});
}

TEST(MapPackageCheck, BytesThatAreNoPackage) {
  const MapReport report = MapValidation::check(asBytes("not a package"), MapLimits::standard, false);
  ASSERT_EQ(report.issues.size(), 1u);
  EXPECT_TRUE(report.issues[0].isError());
  EXPECT_EQ(report.issues[0].path, "");
  EXPECT_FALSE(report.issues[0].message.empty());
  EXPECT_FALSE(report.package || report.file || report.contentHash || report.signedBy || report.wad ||
               report.theme || report.preview || report.heights);
  EXPECT_TRUE(report.endorsedBy.empty() && report.routes.empty() && report.models.empty() &&
              report.skins.empty());
  EXPECT_FALSE(report.canonical || report.checkedByRivok);

  const MapPackage package = MapPackage::fromFile(validMap(), {});
  const MapReport read = MapValidation::check(package.encoded(true), MapLimits::standard, false);
  EXPECT_EQ(described(read.issues), std::vector<std::string>{noAuthorKey});
  EXPECT_TRUE(read.canonical);
}

}  // namespace
}  // namespace rivok
