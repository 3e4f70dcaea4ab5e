#include "RivokCore/Maps/MapFileWorld.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "RivokPlatform/Json/JSONValue.hpp"
#include "RivokPlatform/Storage/JsonRecord.hpp"
#include "Support/MapMessages.hpp"

namespace rivok {
namespace {

using testing::missing;
using testing::unknownMessage;

const std::string box = R"("box": {"origin": [-500, 250.5], "size": 2000})";

MapWorld readWorld(const std::string& text, std::vector<MapIssue>& warnings) {
  return MapWorld::read(JSONValue::parse(text), "world", warnings);
}

MapWorld readWorld(const std::string& text) {
  std::vector<MapIssue> warnings;
  MapWorld world = readWorld(text, warnings);
  EXPECT_TRUE(warnings.empty()) << text;
  return world;
}

// Every list, optional and switch set, so one round trip covers every writer.
const std::string fullWorld = "{" + box + R"(,
  "geo": {"origin": [46.5, 7.25]},
  "terrain": {
    "roughness": {"seed": 4294967295, "origin": [1, 2], "scale": 1.5},
    "base": {"origin": [-10, -20], "cell": 5, "low": -100, "high": 3000},
    "hills": [{"centre": [1, 2], "sigma": [300, 150], "rotation": 30, "height": -40}],
    "coasts": [[[0, 0], [10, 0], [10, 10]], []],
    "lakes": [{"name": "Blue", "points": [[0, 0], [5, 5], [0, 5]], "level": 420, "bank": 3, "depth": 12,
               "shore": "#A0b0c0"}, {"points": [], "level": 0}],
    "islets": [{"at": [3, 4], "radius": 50, "height": 12, "wooded": true}],
    "rocks": [{"at": [5, 6], "radius": 2, "height": 4, "seed": 77}],
    "snowline": 2400
  },
  "regions": [{"name": "Shore", "biome": "coast", "centre": [0, 0], "radius": 900, "flavour": "mediterranean"},
              {"name": "Moon", "biome": "cheese", "centre": [1, 1], "radius": 1}],
  "rivers": [{"name": "Aar", "points": [[0, 0], [100, 50]], "width": 12}, {"points": [], "width": 3}],
  "landmarks": [{"kind": "tower", "at": [7, 8], "yaw": 1.25}],
  "network": {"nodes": [{"id": "a", "at": [0, 0], "height": 0}],
              "roads": [{"name": "Main", "kind": "tarmac", "from": "a", "to": "a",
                         "points": [[0, 0, 1], [5, 5, 2]], "surface": "cobbles"}]},
  "lumps": [{"name": "city.bin", "kind": "city", "sha256": "00ff", "bytes": 123456789012}],
  "villages": [{"name": "Dorf", "kind": "alpine", "centre": [9, 9], "radius": 200, "square": 30}],
  "followRegions": true,
  "regionsFollowGround": true,
  "tightestBend": 12.5,
  "oneRoadBothWays": true
})";

struct RoundTripCase {
  const char* name;
  std::string input;    // the world object as read
  std::string written;  // what the writer gives back, defaults left out
};

class MapWorldRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(MapWorldRoundTrip, WritesDefaultsOutAndReadsBackEqual) {
  const RoundTripCase& c = GetParam();
  const MapWorld world = readWorld(c.input);
  const JSONValue written = world.json();
  EXPECT_EQ(written, JSONValue::parse(c.written)) << toString(written.canonicalData());
  EXPECT_EQ(readWorld(toString(written.canonicalData())), world);
  EXPECT_EQ(std::hash<MapWorld>{}(readWorld(toString(written.canonicalData()))), std::hash<MapWorld>{}(world));
}

const std::string boxOnly = "{" + box + "}";
std::string withBox(const std::string& rest) { return "{" + box + "," + rest + "}"; }

INSTANTIATE_TEST_SUITE_P(
    Cases, MapWorldRoundTrip,
    ::testing::Values(
        RoundTripCase{"BoxOnly", boxOnly, boxOnly}, RoundTripCase{"Full", fullWorld, fullWorld},
        RoundTripCase{"EmptyTerrainStays", withBox(R"("terrain": {})"), withBox(R"("terrain": {})")},
        RoundTripCase{"NullTerrainGoes", withBox(R"("terrain": null)"), boxOnly},
        RoundTripCase{"ZeroBaseGoes", withBox(R"("terrain": {"base": 0})"), withBox(R"("terrain": {})")},
        RoundTripCase{"NegativeZeroBaseGoes", withBox(R"("terrain": {"base": -0})"),
                      withBox(R"("terrain": {})")},
        RoundTripCase{"BaseHeightStays", withBox(R"("terrain": {"base": 12.5})"),
                      withBox(R"("terrain": {"base": 12.5})")},
        RoundTripCase{"DefaultsInTerrainRecordsGo",
                      withBox(R"("terrain": {"hills": [{"centre": [0, 0], "sigma": [1, 2], "height": 5},
                                                      {"centre": [0, 0], "sigma": [1, 2], "rotation": -0, "height": 5}],
                                             "islets": [{"at": [0, 0], "radius": 1, "height": 2, "wooded": false}],
                                             "roughness": {"seed": 0, "origin": [0, 0], "scale": 1},
                                             "snowline": null, "lakes": null, "coasts": []})"),
                      withBox(R"("terrain": {"hills": [{"centre": [0, 0], "sigma": [1, 2], "height": 5},
                                                      {"centre": [0, 0], "sigma": [1, 2], "height": 5}],
                                             "islets": [{"at": [0, 0], "radius": 1, "height": 2}],
                                             "roughness": {"seed": 0, "origin": [0, 0]}})")},
        RoundTripCase{
            "RockSeedAlwaysWritten",
            withBox(R"("terrain": {"rocks": [{"at": [1, 1], "radius": 1, "height": 1}]})"),
            withBox(R"("terrain": {"rocks": [{"at": [1, 1], "radius": 1, "height": 1, "seed": 0}]})")},
        RoundTripCase{"FalseRoadDirectionStays",
                      withBox(R"("oneRoadBothWays": false, "followRegions": false)"),
                      withBox(R"("oneRoadBothWays": false)")},
        RoundTripCase{"NullsAndEmptyListsGo",
                      withBox(R"("oneRoadBothWays": null, "regions": [], "rivers": null, "tightestBend": null,
                                 "geo": null, "network": null, "lumps": [], "villages": null, "landmarks": [])"),
                      boxOnly},
        RoundTripCase{"LandmarkZeroYawGoes",
                      withBox(R"("landmarks": [{"kind": "k", "at": [0, 0], "yaw": 0}])"),
                      withBox(R"("landmarks": [{"kind": "k", "at": [0, 0]}])")},
        RoundTripCase{"EmptyNetworkKeepsBothLists", withBox(R"("network": {"nodes": [], "roads": []})"),
                      withBox(R"("network": {"nodes": [], "roads": []})")}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

TEST(MapWorld, BoxOnlyReadsEverythingEmpty) {
  const MapWorld world = readWorld(boxOnly);
  EXPECT_EQ(world.box, (MapBox{MapPoint{-500, 250.5}, 2000}));
  MapWorld bare;
  bare.box = world.box;
  EXPECT_EQ(world, bare);
  EXPECT_FALSE(world.oneRoadBothWays.has_value());
}

TEST(MapWorld, FullWorldFieldsLandWhereTheyBelong) {
  const MapWorld world = readWorld(fullWorld);
  ASSERT_TRUE(world.terrain && world.terrain->grid && world.terrain->roughness && world.geo && world.network);
  EXPECT_EQ(world.geo->origin[0], 46.5);
  EXPECT_EQ(world.terrain->base, 0);
  EXPECT_EQ(*world.terrain->grid, (MapWorld::TerrainBase{{-10, -20}, 5, -100, 3000}));
  EXPECT_EQ(world.terrain->roughness->seed, 4294967295);
  EXPECT_EQ(world.terrain->coasts.size(), 2u);
  EXPECT_TRUE(world.terrain->coasts[1].empty());
  EXPECT_EQ(world.terrain->lakes[0].shore, "#A0b0c0");  // kept as written
  EXPECT_EQ(world.terrain->lakes[1], (MapWorld::Lake{}));
  EXPECT_EQ(world.regions[1].biome, "cheese");  // unknown names are the checker's
  EXPECT_EQ(world.lumps[0].bytes, 123456789012);
  EXPECT_EQ(world.network->roads[0].points[1], (Double3{5, 5, 2}));
  EXPECT_EQ(world.oneRoadBothWays, true);
}

TEST(MapWorld, GridWinsOverBaseHeightWhenWritten) {
  MapWorld world;
  world.box = MapBox{{0, 0}, 10};
  world.terrain = MapWorld::Terrain{};
  world.terrain->base = 40;
  world.terrain->grid = MapWorld::TerrainBase{{0, 0}, 2, 0, 100};
  const MapWorld back = readWorld(toString(world.json().canonicalData()));
  ASSERT_TRUE(back.terrain);
  EXPECT_EQ(back.terrain->base, 0);
  EXPECT_EQ(back.terrain->grid, world.terrain->grid);
}

TEST(MapWorld, EqualityAndHashTreatNegativeZeroAsZero) {
  MapWorld::Terrain a;
  a.hills = {MapWorld::Hill{{0, 0}, {1, 1}, 0.0, 5}};
  a.snowline = 0.0;
  MapWorld::Terrain b;
  b.hills = {MapWorld::Hill{{-0.0, 0}, {1, 1}, -0.0, 5}};
  b.snowline = -0.0;
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<MapWorld::Terrain>{}(a), std::hash<MapWorld::Terrain>{}(b));
  b.snowline.reset();
  EXPECT_NE(a, b);
  EXPECT_NE(std::hash<MapWorld::Terrain>{}(a), std::hash<MapWorld::Terrain>{}(b));
}

TEST(MapWorld, UnknownKeysWarnInReadingOrder) {
  std::vector<MapIssue> warnings;
  const std::string text = R"({
    "zz": 1, "aa": null,
    "box": {"origin": [0, 0], "size": 1, "corner": 0},
    "geo": {"origin": [0, 0], "datum": "wgs84"},
    "terrain": {"x": 1,
      "roughness": {"seed": 1, "origin": [0, 0], "octaves": 3},
      "base": {"origin": [0, 0], "cell": 1, "low": 0, "high": 1, "format": "png"},
      "hills": [{"centre": [0, 0], "sigma": [1, 1], "height": 1},
                {"centre": [0, 0], "sigma": [1, 1], "height": 1, "colour": "red"}],
      "lakes": [{"points": [], "level": 0, "ice": true}],
      "islets": [{"at": [0, 0], "radius": 1, "height": 1, "palms": 3}],
      "rocks": [{"at": [0, 0], "radius": 1, "height": 1, "moss": 1}]},
    "regions": [{"name": "r", "biome": "coast", "centre": [0, 0], "radius": 1, "tint": 1}],
    "rivers": [{"points": [], "width": 1, "flow": 2}],
    "landmarks": [{"kind": "k", "at": [0, 0], "scale": 2}],
    "network": {"nodes": [{"id": "a", "at": [0, 0], "height": 0, "label": "A"}],
                "roads": [{"name": "n", "kind": "dirt", "from": "a", "to": "a", "points": [], "lanes": 2}],
                "speed": 50},
    "lumps": [{"name": "n", "kind": "city", "sha256": "", "bytes": 0, "packed": true}],
    "villages": [{"name": "v", "kind": "k", "centre": [0, 0], "radius": 30, "church": true}]
  })";
  const MapWorld world = readWorld(text, warnings);
  const std::vector<std::string> paths = {
      "world.box.corner",
      "world.geo.datum",
      "world.terrain.roughness.octaves",
      "world.terrain.base.format",
      "world.terrain.hills[1].colour",
      "world.terrain.lakes[0].ice",
      "world.terrain.islets[0].palms",
      "world.terrain.rocks[0].moss",
      "world.terrain.x",
      "world.regions[0].tint",
      "world.rivers[0].flow",
      "world.landmarks[0].scale",
      "world.network.nodes[0].label",
      "world.network.roads[0].lanes",
      "world.network.speed",
      "world.lumps[0].packed",
      "world.villages[0].church",
      "world.aa",
      "world.zz",
  };
  ASSERT_EQ(warnings.size(), paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    EXPECT_EQ(warnings[i], MapIssue::warning(paths[i], unknownMessage)) << i;
  }
  // The second hill reads as if the key were not there.
  EXPECT_EQ(world.terrain->hills[1], world.terrain->hills[0]);
}

struct WorldErrorCase {
  const char* name;
  std::string input;
  std::string path;
  std::string message;
};

class MapWorldErrors : public ::testing::TestWithParam<WorldErrorCase> {};

TEST_P(MapWorldErrors, FailAtTheFirstStructuralProblem) {
  const WorldErrorCase& c = GetParam();
  std::vector<MapIssue> warnings;
  try {
    readWorld(c.input, warnings);
    ADD_FAILURE() << "read succeeded";
  } catch (const MapDecodeError& error) {
    EXPECT_EQ(error.path, c.path);
    EXPECT_EQ(error.message, c.message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MapWorldErrors,
    ::testing::Values(
        WorldErrorCase{"NotAnObject", "[]", "world",
                       "expected an object { \u2026 }, found a list [ \u2026 ]"},
        WorldErrorCase{"BoxBeforeTerrain", R"({"terrain": 3})", "world.box", missing},
        WorldErrorCase{"NullBox", R"({"box": null})", "world.box", missing},
        WorldErrorCase{"BoxSize", R"({"box": {"origin": [0, 0], "size": "1"}})", "world.box.size",
                       "expected a number, found a string"},
        WorldErrorCase{"GeoPoint", withBox(R"("geo": {"origin": [1, 2, 3]})"), "world.geo.origin",
                       "expected a point [x, y], found a list of 3"},
        WorldErrorCase{"TerrainNotObject", withBox(R"("terrain": [])"), "world.terrain",
                       "expected an object { \u2026 }, found a list [ \u2026 ]"},
        WorldErrorCase{"BaseString", withBox(R"("terrain": {"base": "12"})"), "world.terrain.base",
                       "expected a number, found a string"},
        WorldErrorCase{"BaseList", withBox(R"("terrain": {"base": [1]})"), "world.terrain.base",
                       "expected a number, found a list [ \u2026 ]"},
        WorldErrorCase{"EmptyGrid", withBox(R"("terrain": {"base": {}})"), "world.terrain.base.origin",
                       missing},
        WorldErrorCase{"GridCell", withBox(R"("terrain": {"base": {"origin": [0, 0], "cell": true}})"),
                       "world.terrain.base.cell", "expected a number, found true or false"},
        WorldErrorCase{"RoughnessBeforeBase",
                       withBox(R"("terrain": {"base": "x", "roughness": {"seed": 1.5, "origin": [0, 0]}})"),
                       "world.terrain.roughness.seed", "expected a whole number, found 1.5"},
        WorldErrorCase{"HillCentre",
                       withBox(R"("terrain": {"hills": [{"centre": [0, 0], "sigma": [1, 1], "height": 1},
                                                   {"centre": [0, 0], "sigma": [1, 1], "height": 1},
                                                   {"sigma": [1, 1], "height": 1}]})"),
                       "world.terrain.hills[2].centre", missing},
        WorldErrorCase{"HillsNotList", withBox(R"("terrain": {"hills": {}})"), "world.terrain.hills",
                       "expected a list [ \u2026 ], found an object { \u2026 }"},
        WorldErrorCase{"CoastPoint",
                       withBox(R"("terrain": {"coasts": [[], [[0, 0], [0, 0], [0, 0], [0, 0], [1]]]})"),
                       "world.terrain.coasts[1][4]", "expected a point [x, y], found a list of 1"},
        WorldErrorCase{"CoastNotList", withBox(R"("terrain": {"coasts": [{}]})"), "world.terrain.coasts[0]",
                       "expected a list [ \u2026 ], found an object { \u2026 }"},
        WorldErrorCase{"LakePoints", withBox(R"("terrain": {"lakes": [{"level": 1}]})"),
                       "world.terrain.lakes[0].points", missing},
        WorldErrorCase{"LakeShore",
                       withBox(R"("terrain": {"lakes": [{"points": [], "level": 1, "shore": 3}]})"),
                       "world.terrain.lakes[0].shore", "expected a string, found a number"},
        WorldErrorCase{"LakeBank",
                       withBox(R"("terrain": {"lakes": [{"points": [], "level": 1, "bank": "3"}]})"),
                       "world.terrain.lakes[0].bank", "expected a number, found a string"},
        WorldErrorCase{"IsletWooded",
                       withBox(R"("terrain": {"islets": [{"at": [0, 0], "radius": 1, "height": 1,
                                                                   "wooded": "yes"}]})"),
                       "world.terrain.islets[0].wooded", "expected true or false, found a string"},
        WorldErrorCase{"RockSeed", withBox(R"("terrain": {"rocks": [{"at": [0, 0], "radius": 1, "height": 1,
                                                               "seed": 0.5}]})"),
                       "world.terrain.rocks[0].seed", "expected a whole number, found 0.5"},
        WorldErrorCase{"Snowline", withBox(R"("terrain": {"snowline": "high"})"), "world.terrain.snowline",
                       "expected a number, found a string"},
        WorldErrorCase{"RegionsNotList", withBox(R"("regions": {})"), "world.regions",
                       "expected a list [ \u2026 ], found an object { \u2026 }"},
        WorldErrorCase{"RegionElementNotObject", withBox(R"("regions": [3])"), "world.regions[0]",
                       "expected an object { \u2026 }, found a number"},
        WorldErrorCase{"RegionBiome", withBox(R"("regions": [{"name": "r", "centre": [0, 0], "radius": 1}])"),
                       "world.regions[0].biome", missing},
        WorldErrorCase{"RiverWidth", withBox(R"("rivers": [{"points": [[0, 0]]}])"), "world.rivers[0].width",
                       missing},
        WorldErrorCase{"RiverPoint", withBox(R"("rivers": [{"points": [[0, 0], 4], "width": 1}])"),
                       "world.rivers[0].points[1]", "expected a list [ \u2026 ], found a number"},
        WorldErrorCase{"LandmarkYaw", withBox(R"("landmarks": [{"kind": "k", "at": [0, 0], "yaw": "n"}])"),
                       "world.landmarks[0].yaw", "expected a number, found a string"},
        WorldErrorCase{"EmptyNetwork", withBox(R"("network": {})"), "world.network.nodes", missing},
        WorldErrorCase{"LumpBytes",
                       withBox(R"("lumps": [{"name": "n", "kind": "city", "sha256": "", "bytes": 12.5}])"),
                       "world.lumps[0].bytes", "expected a whole number, found 12.5"},
        WorldErrorCase{
            "VillageSquare",
            withBox(
                R"("villages": [{"name": "v", "kind": "k", "centre": [0, 0], "radius": 1, "square": []}])"),
            "world.villages[0].square", "expected a number, found a list [ \u2026 ]"},
        WorldErrorCase{"FollowRegions", withBox(R"("followRegions": 1)"), "world.followRegions",
                       "expected true or false, found a number"},
        WorldErrorCase{"TightestBend", withBox(R"("tightestBend": true)"), "world.tightestBend",
                       "expected a number, found true or false"},
        WorldErrorCase{"OneRoadBothWays", withBox(R"("oneRoadBothWays": "yes")"), "world.oneRoadBothWays",
                       "expected true or false, found a string"}),
    [](const ::testing::TestParamInfo<WorldErrorCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rivok
