#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "MapFolderFixtures.hpp"
#include "RivokCore/Maps/RouteDesign.hpp"
#include "RivokNet/Core/Identity.hpp"
#include "RivokPlatform/Text/GroupedInteger.hpp"

namespace rivok {
namespace {

using testing::checkFolder;
using testing::described;
using testing::folderMap;
using testing::folderOf;
using testing::folderUnsigned;
using testing::issuesUnder;

const std::string missingMapJSON =
    "error at map.json: is missing: every map has one, at the top of its folder (not inside another folder)";

/// The issues before the signature step's author warning: those of the file
/// list and map.json.
std::vector<std::string> beforeSignatures(const MapReport& report) {
  std::vector<std::string> all = described(report.issues);
  const auto end = std::find(all.begin(), all.end(), folderUnsigned("author.key"));
  return {all.begin(), end};
}

// MARK: The file list and map.json

TEST(MapFolderCheck, AnEmptyFolderIsOnlyMissingItsMap) {
  const MapWad empty;
  const MapReport report = checkFolder(empty);
  EXPECT_EQ(described(report.issues), std::vector<std::string>{missingMapJSON});
  EXPECT_EQ(report.contentHash, empty.contentHash());
  EXPECT_EQ(report.wad, empty);
  EXPECT_FALSE(report.file);
  EXPECT_TRUE(report.wadDesigns().empty());
}

TEST(MapFolderCheck, AValidFolderFillsTheReport) {
  const MapWad wad = folderOf(folderMap());
  const MapReport report = checkFolder(wad);
  EXPECT_EQ(described(report.issues), std::vector<std::string>{folderUnsigned("author.key")});
  EXPECT_TRUE(report.ok());
  EXPECT_TRUE(report.canonical);
  EXPECT_EQ(report.file, folderMap());
  EXPECT_EQ(report.contentHash, wad.contentHash());
  EXPECT_FALSE(report.package);
  ASSERT_EQ(report.routes.size(), 1u);
  EXPECT_EQ(report.routes[0].designID, "loop@" + wad.contentID().substr(0, 12));
  const std::vector<RouteDesign> designs = report.wadDesigns();
  ASSERT_EQ(designs.size(), 1u);
  EXPECT_EQ(designs[0].id, report.routes[0].designID);

  // Spaces keep the map readable but not canonical; no warning says so.
  MapWad spaced = wad;
  spaced.files["map.json"].push_back(' ');
  const MapReport respaced = checkFolder(spaced);
  EXPECT_FALSE(respaced.canonical);
  EXPECT_EQ(described(respaced.issues), described(report.issues));

  // The archive of the folder gives the same report.
  const MapReport zipped =
      MapValidation::check(wad.zipped(), MapLimits::standard, MapWadLimits::standard, {});
  EXPECT_EQ(described(zipped.issues), described(report.issues));
  EXPECT_EQ(zipped.contentHash, report.contentHash);
}

TEST(MapFolderCheck, ArchivesThatDontOpenGiveOneErrorAndNoDesigns) {
  const MapReport report =
      MapValidation::check(toData("not a zip"), MapLimits::standard, MapWadLimits::standard, {});
  ASSERT_EQ(report.issues.size(), 1u);
  EXPECT_TRUE(report.issues[0].isError());
  EXPECT_EQ(report.issues[0].path, "");
  EXPECT_FALSE(report.issues[0].message.empty());
  EXPECT_FALSE(report.wad || report.contentHash || report.file);
  EXPECT_TRUE(report.wadDesigns().empty());
}

TEST(MapFolderCheck, CountsNamesAndSizesComeFirst) {
  const Data mapJSON = folderMap().canonicalData();
  MapWadLimits limits;
  limits.zip.files = 3;
  limits.zip.entryBytes = 10;
  // Exactly map.json and the one counted texture: the unknown file's 100
  // bytes would tip it over.
  limits.zip.totalRawBytes = static_cast<std::int64_t>(mapJSON.size()) + 11;
  const MapWad wad = folderOf(folderMap(), {{"notes.txt", Data(100, 'x')},
                                            {"Textures/a.png", Data(100, 'x')},
                                            {"textures/big.png", Data(11, 'x')}});
  const MapReport report = checkFolder(wad, limits);
  EXPECT_EQ(beforeSignatures(report),
            (std::vector<std::string>{"error: the map has 4 files; at most 3",
                                      "error at Textures/a.png: names are lower case: textures/a.png",
                                      "error at notes.txt: " + *MapWad::pathProblem("notes.txt"),
                                      "error at textures/big.png: is 11 bytes; at most 10"}));

  limits.zip.totalRawBytes -= 1;
  EXPECT_EQ(beforeSignatures(checkFolder(wad, limits)).back(),
            "error: the files add up to " + formatGroupedInteger(limits.zip.totalRawBytes + 1) +
                " bytes; at most " + formatGroupedInteger(limits.zip.totalRawBytes));
}

class MapFolderGrouping : public ::testing::Test {
 protected:
  void TearDown() override { setCurrentGroupedIntegerFormatter(nullptr); }
};

TEST_F(MapFolderGrouping, MapJSONMayBeExactlyItsLimitInTheUsersGrouping) {
  MapWad wad = folderOf(folderMap());
  Data& mapJSON = wad.files["map.json"];
  mapJSON.resize(4'194'304, ' ');
  EXPECT_EQ(issuesUnder(checkFolder(wad), "map.json"), std::vector<std::string>{});

  mapJSON.push_back(' ');
  EXPECT_EQ(issuesUnder(checkFolder(wad), "map.json").at(0),
            "error at map.json: is 4,194,305 bytes; at most 4,194,304");
  setCurrentGroupedIntegerFormatter(std::make_shared<PlainGroupedIntegerFormatter>("'"));
  EXPECT_EQ(issuesUnder(checkFolder(wad), "map.json").at(0),
            "error at map.json: is 4'194'305 bytes; at most 4'194'304");
}

TEST(MapFolderCheck, AMapJSONThatCantBeReadEndsTheCheck) {
  for (const std::string text : {"{", R"({"format":2})"}) {
    const MapWad wad{{{"map.json", toData(text)}, {"preview.png", Data{1}}}};
    const MapReport report = checkFolder(wad);
    ASSERT_EQ(report.issues.size(), 1u) << text;
    EXPECT_TRUE(report.issues[0].isError());
    EXPECT_FALSE(report.file);
    EXPECT_FALSE(report.preview);
    EXPECT_EQ(report.contentHash, wad.contentHash());
    EXPECT_EQ(report.wad, wad);
  }
}

TEST(MapFolderCheck, WhatFormatTwoMapsDontCarryYet) {
  MapFile file = folderMap();
  file.format = 1;
  file.world.lumps = {MapLump{"city.json", "city", std::string(64, '0'), 0}};
  file.world.network = MapNetwork{};
  file.world.villages = {MapWorld::Village{"Hamlet", "harbour", {5000, 5000}, 100, std::nullopt}};
  file.world.terrain = MapWorld::Terrain{};
  file.world.terrain->base = -1;
  const std::vector<std::string> issues = beforeSignatures(checkFolder(folderOf(file)));
  EXPECT_EQ(
      issues,
      (std::vector<std::string>{
          "error at format: a .rivokwad's map.json says \"format\": 2 (this one says 1)",
          "error at world.lumps: format 2 maps don't carry data lumps (cities) yet: leave world.lumps out",
          "warning at world.network: road networks aren't drawn from map files yet; the routes' own roads "
          "are",
          "warning at world.villages: villages are built on Rivok's own maps only so far; a map file's are "
          "checked but not built yet",
          "warning at world.terrain.base: this version doesn't raise the plain to a base height yet: the "
          "ground starts at the road's own height"}));

  MapFile flat = folderMap();
  flat.world.terrain = MapWorld::Terrain{};
  EXPECT_EQ(issuesUnder(checkFolder(folderOf(flat)), "world.terrain"), std::vector<std::string>{});
}

TEST(MapFolderCheck, TheRulesLearnLandmarkKindsFromATolerantRead) {
  MapFile file = folderMap();
  file.world.landmarks = {MapWorld::Landmark{"tower", {5000, 5000}, 0}};
  const std::string path = "world.landmarks[0].kind";
  struct Case {
    const char* book;  // nullptr: no landmarks.json
    std::vector<std::string> warnings;
  };
  const std::vector<Case> cases = {
      {nullptr,
       {"warning at " + path + ": \"tower\" isn't drawn: the map has no landmarks.json to draw it from"}},
      {"{", {}},
      {R"({"landmarks": {"tower": {"model": "base:tower"}}})", {}},
      {R"({"landmarks": {"mill": {"model": "base:mill"}}})",
       {"warning at " + path +
        ": \"tower\" isn't a kind of landmark in the map's landmarks.json, so it isn't "
        "drawn"}},
  };
  for (const Case& c : cases) {
    MapWad::Files files;
    if (c.book) files["landmarks.json"] = toData(c.book);
    EXPECT_EQ(issuesUnder(checkFolder(folderOf(file, files)), path), c.warnings)
        << (c.book ? c.book : "none");
  }
}

TEST(MapFolderCheck, DesignsOnlyForCleanReportsAndSummarisedRoutes) {
  MapFile file = folderMap();
  file.routes.push_back(testing::validRoute(file, "second"));
  const MapReport report = checkFolder(folderOf(file));
  ASSERT_TRUE(report.ok());
  ASSERT_EQ(report.wadDesigns().size(), 2u);

  MapReport dropped = report;
  dropped.routes.erase(dropped.routes.begin());
  const std::vector<RouteDesign> designs = dropped.wadDesigns();
  ASSERT_EQ(designs.size(), 1u);
  EXPECT_EQ(designs[0].id, dropped.routes[0].designID);

  MapReport failed = report;
  failed.issues.push_back(MapIssue::error("x", "y"));
  EXPECT_TRUE(failed.wadDesigns().empty());
}

// MARK: Signatures

std::string upperCased(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

/// A folder whose map.json names `author` (in upper-case hexadecimal),
/// signed by each of `signers` in turn.
MapWad signedFolder(const Identity& author, const std::vector<const Identity*>& signers) {
  MapFile file = folderMap();
  file.author.key = upperCased(hex(author.publicKey()));
  MapWad wad = folderOf(file);
  for (const Identity* identity : signers) wad = wad.countersigned(*identity);
  return wad;
}

TEST(MapFolderSignatures, AuthorMaintainerAndEndorsers) {
  const Identity author = Identity::generate(0);
  const Identity maintainer = Identity::generate(0);
  const MapWad wad = signedFolder(author, {&author, &maintainer});

  const MapReport report = checkFolder(wad, MapWadLimits::standard, {"0", hex(maintainer.publicKey())});
  // The description's rules refuse the upper-case key; the signature step
  // reads it as the same bytes.
  EXPECT_EQ(issuesUnder(report, "signatures.json"), std::vector<std::string>{});
  EXPECT_EQ(issuesUnder(report, "author.key").size(), 1u);
  EXPECT_EQ(report.signedBy, author.publicKey());
  EXPECT_EQ(report.endorsedBy, std::vector<Data>{maintainer.publicKey()});
  EXPECT_TRUE(report.checkedByRivok);

  // Keys are compared as texts: an upper-case one never matches.
  EXPECT_FALSE(
      checkFolder(wad, MapWadLimits::standard, {upperCased(hex(maintainer.publicKey()))}).checkedByRivok);

  // Signed by someone else alone: they endorse it, the author hasn't signed.
  const MapReport other = checkFolder(signedFolder(author, {&maintainer}));
  EXPECT_EQ(issuesUnder(other, "signatures.json"),
            std::vector<std::string>{folderUnsigned("signatures.json")});
  EXPECT_FALSE(other.signedBy);
  EXPECT_EQ(other.endorsedBy, std::vector<Data>{maintainer.publicKey()});
  EXPECT_FALSE(other.checkedByRivok);
}

TEST(MapFolderSignatures, AFolderChangedAfterSigning) {
  const Identity author = Identity::generate(0);
  const Identity maintainer = Identity::generate(0);
  MapWad wad = signedFolder(author, {&author, &maintainer});
  wad.files["life.json"] = toData("{}");
  const MapReport report = checkFolder(wad, MapWadLimits::standard, {hex(maintainer.publicKey())});
  const auto changed = [](const Identity& identity) {
    return "error at signatures.json: the signature by " + identity.shortID() +
           " doesn't match this map: it was changed after it was signed";
  };
  EXPECT_EQ(
      issuesUnder(report, "signatures.json"),
      (std::vector<std::string>{changed(author), changed(maintainer), folderUnsigned("signatures.json")}));
  EXPECT_FALSE(report.signedBy);
  EXPECT_TRUE(report.endorsedBy.empty());
  EXPECT_FALSE(report.checkedByRivok);
}

TEST(MapFolderSignatures, ABrokenListCountsAsNone) {
  MapWad wad = signedFolder(Identity::generate(0), {});
  wad.files["signatures.json"] = toData("[");
  const std::vector<std::string> issues = issuesUnder(checkFolder(wad), "signatures.json");
  ASSERT_EQ(issues.size(), 2u);
  EXPECT_TRUE(issues[0].starts_with("error at signatures.json: "));
  EXPECT_EQ(issues[1], folderUnsigned("signatures.json"));

  // An author key that isn't hexadecimal is no key.
  MapFile file = folderMap();
  file.author.key = "not hex";
  EXPECT_EQ(issuesUnder(checkFolder(folderOf(file)), "author.key").at(0), folderUnsigned("author.key"));
}

}  // namespace
}  // namespace rivok
