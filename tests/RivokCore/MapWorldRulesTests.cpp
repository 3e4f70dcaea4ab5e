#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "MapCheckFixtures.hpp"
#include "RivokCore/Validation/MapValidation.hpp"

namespace rivok {
namespace {

using testing::described;
using testing::validMap;

/// The issues whose path is in the world, for the given book kinds.
std::vector<std::string> worldIssues(
    const MapFile& file, const std::optional<std::set<std::string>>& landmarkKinds = std::nullopt,
    const std::optional<std::set<std::string>>& villageKinds = std::nullopt) {
  std::vector<MapIssue> issues = MapValidation::validate(file, std::nullopt, MapLimits::standard, false,
                                                         false, landmarkKinds, villageKinds)
                                     .issues;
  std::erase_if(issues, [](const MapIssue& issue) { return !issue.path.starts_with("world"); });
  return described(issues);
}

TEST(MapWorldRules, BoxSizeAndOrigin) {
  MapFile file = validMap();
  file.world.box.size = 199.9;
  file.world.box.origin = {10'000'000, -10'000'001};
  file.world.geo = MapGeo{{85.5, 0}};
  EXPECT_EQ(worldIssues(file), (std::vector<std::string>{
                                   "error at world.box.size: 199 m: a world's box is 200 m to 200 km across",
                                   "error at world.box.origin: is more than 10,000 km away",
                                   "error at world.geo.origin: expected [latitude, longitude] in degrees"}));
  file.world.box = MapBox{{10'000'000, -10'000'000}, 200'000};
  file.world.geo = MapGeo{{-85, 180}};
  EXPECT_EQ(worldIssues(file), std::vector<std::string>{});
}

TEST(MapWorldRules, HillsAreCountedFirstAndEachStillExamined) {
  MapFile file = validMap();
  file.world.terrain = MapWorld::Terrain{};
  MapWorld::Hill hill{{5000, 5000}, {1, 100'000}, 0, 100};
  file.world.terrain->hills.assign(257, hill);
  file.world.terrain->hills[3].sigma = {0.5, 10};
  file.world.terrain->hills[256].height = 9001;
  EXPECT_EQ(worldIssues(file),
            (std::vector<std::string>{"error at world.terrain.hills: at most 256 hills",
                                      "error at world.terrain.hills[3].sigma: each from 1 m to 100 km",
                                      "error at world.terrain.hills[256].height: from -3,000 to 9,000 m"}));
}

TEST(MapWorldRules, LakesGridIsletsAndRocks) {
  MapFile file = validMap();
  MapWorld::Terrain terrain;
  terrain.base = -501;
  const std::vector<Double2> outline{{1000, 1000}, {2000, 1000}, {1500, 2000}};
  terrain.lakes = {MapWorld::Lake{std::nullopt, outline, 10, std::nullopt, std::nullopt, std::nullopt},
                   MapWorld::Lake{"Mere", outline, 10, 1, 0.2, "#12AbEf"},
                   MapWorld::Lake{"", outline, 9001, 0.5, 201, "#12abe"},
                   MapWorld::Lake{std::nullopt, outline, 0, std::nullopt, std::nullopt, "12abef0"}};
  terrain.grid = MapWorld::TerrainBase{{-2501, 0}, 0.5, 100, 100};
  terrain.islets = {MapWorld::Islet{{0, 0}, 0.9, 2001, false}};
  const MapWorld::SeaRock rock{{0, 0}, 1, 1, 0};
  terrain.rocks.assign(1025, rock);
  terrain.rocks[1].seed = -1;
  terrain.rocks[2].seed = 4'294'967'296;
  terrain.rocks[3].seed = 4'294'967'295;
  terrain.rocks[4].radius = 0.4;
  terrain.snowline = 9000.5;
  file.world.terrain = terrain;
  EXPECT_EQ(worldIssues(file),
            (std::vector<std::string>{
                "error at world.terrain.base: a height from -500 to 9,000 m",
                "error at world.terrain.lakes[2].level: a height from -500 to 9,000 m",
                "error at world.terrain.lakes[2].name: can't be empty",
                "error at world.terrain.lakes[2].bank: from 1 to 500 m",
                "error at world.terrain.lakes[2].depth: from 0.2 to 200 m",
                "error at world.terrain.lakes[2].shore: expected a colour, \"#rrggbb\"",
                "error at world.terrain.lakes[3].shore: expected a colour, \"#rrggbb\"",
                "error at world.terrain.base.origin: is far outside the world's box",
                "error at world.terrain.base.cell: from 1 to 1,000 m between samples",
                "error at world.terrain.base.high: must be above low",
                "error at world.terrain.islets[0].radius: from 1 to 5,000 m",
                "error at world.terrain.islets[0].height: from 0 to 2,000 m",
                "error at world.terrain.rocks: at most 1024 rocks",
                "error at world.terrain.rocks[1].seed: a whole number from 0 to 4,294,967,295",
                "error at world.terrain.rocks[2].seed: a whole number from 0 to 4,294,967,295",
                "error at world.terrain.rocks[4].radius: from 0.5 to 100 m",
                "error at world.terrain.snowline: a height from -500 to 9,000 m"}));

  file.world.terrain->rocks.resize(1024);
  file.world.terrain->rocks[1].seed = 0;
  file.world.terrain->rocks[2].seed = 0;
  file.world.terrain->rocks[4].radius = 1;
  file.world.terrain->grid = MapWorld::TerrainBase{{0, 0}, 1, -12'000, -12'001};
  EXPECT_EQ(worldIssues(file)[7],
            "error at world.terrain.base: low and high are heights from -12,000 to 9,000 m");
}

TEST(MapWorldRules, RoughnessWarnsWithoutAGridAfterItsRanges) {
  MapFile file = validMap();
  file.world.terrain = MapWorld::Terrain{};
  file.world.terrain->roughness = MapWorld::TerrainRoughness{4'294'967'296, {0, 10'000'001}, 2.5};
  const std::vector<std::string> expected{
      "error at world.terrain.roughness.seed: a whole number from 0 to 4,294,967,295",
      "error at world.terrain.roughness.origin: is more than 10,000 km away",
      "error at world.terrain.roughness.scale: from 0.5 to 2",
      "warning at world.terrain.roughness: only goes on top of a height grid (world.terrain.base as an "
      "object); "
      "without one the regions' roughness is drawn anyway"};
  EXPECT_EQ(worldIssues(file), expected);
  file.world.terrain->grid = MapWorld::TerrainBase{{0, 0}, 10, 0, 100};
  EXPECT_EQ(worldIssues(file), std::vector<std::string>(expected.begin(), expected.end() - 1));
}

TEST(MapWorldRules, RegionsRiversAndLandmarkKinds) {
  MapFile file = validMap();
  file.world.regions = {MapWorld::Region{"Hills", "forest", {5000, 5000}, 1000, "alpine"},
                        MapWorld::Region{"Dunes", "Desert", {5000, 5000}, 0.5, "arctic"}};
  file.world.rivers = {MapWorld::River{"Ouse", {{0, 0}, {100, 100}}, 0.5},
                       MapWorld::River{std::nullopt, {{0, 0}, {100, 100}}, 10}};
  file.world.landmarks = {MapWorld::Landmark{std::string(41, 'a'), {0, 0}, 0},
                          MapWorld::Landmark{"tower", {0, 0}, 0}};
  const std::vector<std::string> common{
      "warning at world.regions[1].biome: \"Desert\" isn't a biome this version knows; it's countryside here",
      "error at world.regions[1].radius: from 1 m to 1,000 km",
      "warning at world.regions[1].flavour: \"arctic\" isn't a feel this version knows (alpine, "
      "mediterranean, "
      "other, temperate)",
      "error at world.rivers[0].width: from 1 to 5,000 m",
      "warning at world.rivers: this version draws the first river only",
      "error at world.landmarks[0].kind: \"" + std::string(41, 'a') +
          "\" isn't allowed: 1–40 letters, digits, '_' and '-'"};
  EXPECT_EQ(worldIssues(file), common);

  std::vector<std::string> none = common;
  none.push_back(
      "warning at world.landmarks[1].kind: \"tower\" isn't drawn: the map has no landmarks.json to draw it "
      "from");
  EXPECT_EQ(worldIssues(file, std::set<std::string>{}), none);

  std::vector<std::string> other = common;
  other.push_back(
      "warning at world.landmarks[1].kind: \"tower\" isn't a kind of landmark in the map's landmarks.json, "
      "so it "
      "isn't drawn");
  EXPECT_EQ(worldIssues(file, std::set<std::string>{"spire"}), other);
  EXPECT_EQ(worldIssues(file, std::set<std::string>{"tower"}), common);
}

TEST(MapWorldRules, FollowingVillagesAndBends) {
  MapFile file = validMap();
  file.world.followRegions = true;
  file.world.regionsFollowGround = true;
  file.world.tightestBend = 4.5;
  MapWorld::Village village{"Ashby", "green", {5000, 5000}, 100, std::nullopt};
  file.world.villages.assign(65, village);
  file.world.villages[1].kind = "hamlet";
  file.world.villages[2].radius = 19;
  file.world.villages[2].square = 1001;
  const std::vector<std::string> head{
      "warning at world.followRegions: has no regions to follow: add world.regions",
      "warning at world.regionsFollowGround: needs world.regions and a height grid (world.terrain.base, "
      "heights.png) to follow",
      "error at world.tightestBend: a radius from 5 to 100 m",
      "error at world.villages: at most 64 villages"};
  std::vector<std::string> expected = head;
  expected.insert(
      expected.end(),
      {"warning at world.villages[1].kind: \"hamlet\" isn't a kind of village in the map's villages.json "
       "(green, square)",
       "error at world.villages[2].radius: from 20 to 5,000 m",
       "error at world.villages[2].square: from 5 to 1,000 m"});
  EXPECT_EQ(worldIssues(file, std::nullopt, std::set<std::string>{"square", "green"}), expected);

  const std::vector<std::string> noBook = worldIssues(file, std::nullopt, std::set<std::string>{});
  EXPECT_EQ(noBook.size(), 4u + 65u + 2u);
  EXPECT_EQ(noBook[4],
            "warning at world.villages[0].kind: \"green\" isn't built: the map has no villages.json to build "
            "it from");
}

TEST(MapWorldRules, Lumps) {
  MapFile file = validMap();
  const std::string digest(64, 'A');
  file.world.lumps = {MapLump{"map.json", "city", digest, 0}, MapLump{"Map.png", "city", digest, 16'777'216},
                      MapLump{std::string(65, 'a'), "city", digest, 0}, MapLump{"town", "roads", digest, -1},
                      MapLump{"town", "city", digest.substr(1), 16'777'217}};
  file.routes[0].city = "map.json";
  EXPECT_EQ(
      worldIssues(file),
      (std::vector<std::string>{
          "error at world.lumps[0].name: \"map.json\" isn't allowed: 1–64 characters of a–z, 0–9, '.', '_' "
          "and '-', and not map.json or signatures.json",
          "error at world.lumps[1].name: \"Map.png\" isn't allowed: 1–64 characters of a–z, 0–9, '.', '_' "
          "and '-', and not map.json or signatures.json",
          "error at world.lumps[2].name: \"" + std::string(65, 'a') +
              "\" isn't allowed: 1–64 characters of a–z, 0–9, '.', '_' and '-', and not map.json or "
              "signatures.json",
          "warning at world.lumps[3].kind: \"roads\" isn't a kind of lump this version uses; it's carried "
          "but not read",
          "error at world.lumps[3].bytes: from 0 to 16,777,216",
          "error at world.lumps[4].name: \"town\" is named twice",
          "error at world.lumps[4].sha256: expected 64 hex characters",
          "error at world.lumps[4].bytes: from 0 to 16,777,216"}));
}

}  // namespace
}  // namespace rivok
