#include "RivokCore/Maps/MapNetwork.hpp"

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

MapNetwork readNetwork(const std::string& text, std::vector<MapIssue>& warnings) {
  return MapNetwork::read(JSONValue::parse(text), "world.network", warnings);
}

const std::string twoJunctions = R"({
  "nodes": [{"id": "north", "at": [0, 100], "height": 0}, {"id": "south", "at": [0, -100], "height": 12.5}],
  "roads": [
    {"name": "Col Road", "kind": "tarmac", "from": "north", "to": "south",
     "points": [[0, 100, 0], [0, 0, 6], [0, -100, 12.5]], "surface": "concrete"},
    {"name": "Track", "kind": "bogus", "from": "south", "to": "nowhere", "points": []}
  ]
})";

TEST(MapNetwork, ReadsKeepsAnyTextAndWritesBackEqual) {
  std::vector<MapIssue> warnings;
  const MapNetwork network = readNetwork(twoJunctions, warnings);
  EXPECT_TRUE(warnings.empty());
  ASSERT_EQ(network.nodes.size(), 2u);
  ASSERT_EQ(network.roads.size(), 2u);
  EXPECT_EQ(network.nodes[0], (MapNetwork::Node{"north", {0, 100}, 0}));
  EXPECT_EQ(network.roads[0].points[1], (Double3{0, 0, 6}));
  EXPECT_EQ(network.roads[0].surface, "concrete");
  // Kinds and references are the checker's to judge.
  EXPECT_EQ(network.roads[1].kind, "bogus");
  EXPECT_EQ(network.roads[1].to, "nowhere");
  EXPECT_FALSE(network.roads[1].surface);

  const JSONValue written = network.json();
  EXPECT_EQ(written, JSONValue::parse(twoJunctions));  // height 0 and empty points kept, no surface added
  EXPECT_EQ(readNetwork(toString(written.canonicalData()), warnings), network);
  EXPECT_EQ(std::hash<MapNetwork>{}(readNetwork(toString(written.canonicalData()), warnings)),
            std::hash<MapNetwork>{}(network));
}

TEST(MapNetwork, EmptyListsAreAPresentNetwork) {
  std::vector<MapIssue> warnings;
  const MapNetwork network = readNetwork(R"({"nodes": [], "roads": []})", warnings);
  EXPECT_EQ(network, MapNetwork{});
  EXPECT_EQ(network.json(), JSONValue::parse(R"({"nodes": [], "roads": []})"));
}

TEST(MapNetwork, WrittenKeysComeOutSorted) {
  const MapNetwork::Road road{"n", "dirt", "a", "b", {{1, 2, 3}}, "gravel"};
  EXPECT_EQ(toString(road.json().canonicalData()),
            R"({"from":"a","kind":"dirt","name":"n","points":[[1,2,3]],"surface":"gravel","to":"b"})");
  EXPECT_EQ(toString(MapNetwork::Node{"a", {1, 2}, 0}.json().canonicalData()), R"({"at":[1,2],"height":0,"id":"a"})");
}

TEST(MapNetwork, WarningsComeNodesThenRoadsThenNetwork) {
  std::vector<MapIssue> warnings;
  readNetwork(R"({"zz": 1, "nodes": [{"id": "a", "at": [0, 0], "height": 0, "b": 1, "a": 2}],
                  "roads": [{"name": "n", "kind": "k", "from": "a", "to": "a", "points": [], "width": 4}],
                  "aa": null})",
              warnings);
  const std::vector<MapIssue> expected = {
      MapIssue::warning("world.network.nodes[0].a", unknownMessage),
      MapIssue::warning("world.network.nodes[0].b", unknownMessage),
      MapIssue::warning("world.network.roads[0].width", unknownMessage),
      MapIssue::warning("world.network.aa", unknownMessage),
      MapIssue::warning("world.network.zz", unknownMessage),
  };
  EXPECT_EQ(warnings, expected);
}

TEST(MapNetwork, NegativeZeroHeightsAreEqualAndHashAlike) {
  const MapNetwork::Node a{"a", {0, 0}, 0.0};
  const MapNetwork::Node b{"a", {-0.0, 0}, -0.0};
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<MapNetwork::Node>{}(a), std::hash<MapNetwork::Node>{}(b));
  EXPECT_NE(std::hash<MapNetwork::Node>{}(a), std::hash<MapNetwork::Node>{}(MapNetwork::Node{"b", {0, 0}, 0}));
}

struct NetworkErrorCase {
  const char* name;
  std::string input;
  std::string path;
  std::string message;
};

class MapNetworkErrors : public ::testing::TestWithParam<NetworkErrorCase> {};

TEST_P(MapNetworkErrors, FailWithPath) {
  const NetworkErrorCase& c = GetParam();
  std::vector<MapIssue> warnings;
  try {
    readNetwork(c.input, warnings);
    ADD_FAILURE() << "read succeeded";
  } catch (const MapDecodeError& error) {
    EXPECT_EQ(error.path, c.path);
    EXPECT_EQ(error.message, c.message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MapNetworkErrors,
    ::testing::Values(
        NetworkErrorCase{"NotAnObject", "3", "world.network",
                         "expected an object { \u2026 }, found a number"},
        NetworkErrorCase{"NoNodes", "{}", "world.network.nodes", missing},
        NetworkErrorCase{"NullRoads", R"({"nodes": [], "roads": null})", "world.network.roads", missing},
        NetworkErrorCase{"NodesNotList", R"({"nodes": {}, "roads": []})", "world.network.nodes",
                         "expected a list [ \u2026 ], found an object { \u2026 }"},
        NetworkErrorCase{"NodeId", R"({"nodes": [{"id": 7, "at": [0, 0], "height": 0}], "roads": []})",
                         "world.network.nodes[0].id", "expected a string, found a number"},
        NetworkErrorCase{"NodeHeight", R"({"nodes": [{"id": "a", "at": [0, 0]}], "roads": []})",
                         "world.network.nodes[0].height", missing},
        NetworkErrorCase{"NodesBeforeRoads", R"({"nodes": [{"id": "a"}], "roads": 5})",
                         "world.network.nodes[0].at", missing},
        NetworkErrorCase{"RoadName", R"({"nodes": [], "roads": [{}]})", "world.network.roads[0].name",
                         missing},
        NetworkErrorCase{"RoadPoints",
                         R"({"nodes": [], "roads": [{"name": "n", "kind": "k", "from": "a", "to": "b"}]})",
                         "world.network.roads[0].points", missing},
        NetworkErrorCase{"TwoNumberRoadPoint",
                         R"({"nodes": [], "roads": [{"name": "n", "kind": "k", "from": "a", "to": "b",
                                              "points": [[0, 0, 0], [1, 1]]}]})",
                         "world.network.roads[0].points[1]",
                         "expected a point [x, y, height], found a list of 2"},
        NetworkErrorCase{"RoadPointNumber",
                         R"({"nodes": [], "roads": [{"name": "n", "kind": "k", "from": "a", "to": "b",
                                              "points": [[0, "0", 0]]}]})",
                         "world.network.roads[0].points[0][1]", "expected a number, found a string"},
        NetworkErrorCase{"Surface",
                         R"({"nodes": [], "roads": [{"name": "n", "kind": "k", "from": "a", "to": "b",
                                              "points": [], "surface": false}]})",
                         "world.network.roads[0].surface", "expected a string, found true or false"}),
    [](const ::testing::TestParamInfo<NetworkErrorCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rivok
