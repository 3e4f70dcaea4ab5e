#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MapCheckFixtures.hpp"
#include "RivokCore/Validation/MapValidation.hpp"

namespace rivok {
namespace {

using testing::issuesOf;
using testing::validMap;

MapNetwork::Road road(std::string from, std::string to, std::vector<Double3> points) {
  return MapNetwork::Road{"High Street", "tarmac",          std::move(from),
                          std::move(to), std::move(points), std::nullopt};
}

TEST(MapNetworkRules, NodesAndRoadsInOrder) {
  MapFile file = validMap();
  MapNetwork network;
  network.nodes = {{"a", {1000, 1000}, 0},
                   {"b b", {2000, 1000}, 9001},
                   {std::string(41, 'x'), {0, 0}, 0},
                   {"a", {1000, 1100}, 0},
                   {"Mixed_09-id", {99'999, 0}, -500}};
  network.roads = {
      MapNetwork::Road{"", "lane", "a", "Mixed_09-id", {{1000, 1100, 0}, {1000, 1200, 0}}, "sand"},
      MapNetwork::Road{"Lane", "dirt", "a", "a", {{1000, 1100, 0}}, "gravel"},
      road("a", "ghost", {{1000, 1125, 0}, {99'999, 0, 0}, {0, 99'999, 0}}),
      road("a", "a", {{1000, 1125.1, 0}, {1000, 1100, 0}}),
  };
  file.world.network = network;
  EXPECT_EQ(
      issuesOf(file),
      (std::vector<std::string>{
          "error at world.network.nodes[1].id: \"b b\" isn't allowed: 1–40 letters, digits, '_' and '-'",
          "error at world.network.nodes[1].height: from -500 to 9,000 m",
          "error at world.network.nodes[2].id: \"" + std::string(41, 'x') +
              "\" isn't allowed: 1–40 letters, digits, '_' and '-'",
          "error at world.network.nodes[3].id: \"a\" is used twice",
          "error at world.network.nodes[4].at: is far outside the world's box",
          "error at world.network.roads[0].name: can't be empty",
          "warning at world.network.roads[0].kind: \"lane\" isn't a kind of road this version knows; it's "
          "drawn as tarmac",
          "warning at world.network.roads[0].surface: \"sand\" isn't a surface this version draws "
          "(boardwalk, cobbles, concrete, gravel, tarmac); it's drawn as tarmac",
          "warning at world.network.roads[0].to: the road's end is 99006 m from junction Mixed_09-id",
          "error at world.network.roads[1].points: a road needs at least 2 points",
          "error at world.network.roads[2].to: \"ghost\" isn't a junction in world.network.nodes",
          "error at world.network.roads[2].points[1]: is far outside the world's box",
          // Measured against the second node called "a": 25 m passes, 25.1 m is 25.
          "warning at world.network.roads[3].from: the road's end is 25 m from junction a"}));
}

TEST(MapNetworkRules, TotalPointsAndTheFirstSteepStretch) {
  MapFile file = validMap();
  MapNetwork network;
  network.nodes = {{"a", {0, 0}, 0}, {"b", {0, 0}, 0}};
  std::vector<Double3> many(150'000, Double3{0, 0, 0});
  std::vector<Double3> more(100'001, Double3{0, 0, 0});
  // A 20 % stretch of 4 m is never reported; the first of 10 m is, the second isn't.
  many[1] = {4, 0, 0.8};
  many[2] = {14, 0, 2.8};
  more[1] = {10, 0, 2};
  network.roads = {road("a", "b", many), road("a", "b", more)};
  file.world.network = network;
  EXPECT_EQ(
      issuesOf(file),
      (std::vector<std::string>{
          "error at world.network.roads: 250001 points in all; at most 250000",
          "warning at world.network.roads[0].points[2]: steeper than 15% (20%): the ground will look odd "
          "there"}));
}

TEST(MapNetworkRules, JunctionListsOfRoutesAndForks) {
  MapFile file = validMap();
  file.routes[0].nodes = {"A", "B"};
  EXPECT_EQ(issuesOf(file),
            std::vector<std::string>{
                "warning at routes[0].nodes: names junctions, but the world has no road network"});

  MapNetwork network;
  network.nodes = {{"A", {1000, 1000}, 0}, {"B", {2000, 1000}, 0}, {"C", {3000, 1000}, 0}};
  // C–B is written from C to B; nothing joins C and A, and the list isn't closed.
  network.roads = {road("A", "B", {{1000, 1000, 0}, {2000, 1000, 0}}),
                   road("C", "B", {{3000, 1000, 0}, {2000, 1000, 0}})};
  file.world.network = network;
  file.routes[0].nodes = {"A", "B", "C"};
  EXPECT_EQ(issuesOf(file), std::vector<std::string>{});

  file.routes[0].nodes = {"A", "C", "D", "E"};
  EXPECT_EQ(
      issuesOf(file),
      std::vector<std::string>{"error at routes[0].nodes[2]: \"D\" isn't a junction in world.network.nodes"});

  file.routes[0].nodes = {"A", "C", "B", "A"};
  MapFork fork{0.1, 0.4, {}, {MapLeg{1000, 0, std::nullopt, "road"}}, std::nullopt, {"C", "A"}};
  file.routes[0].forks = {fork};
  const std::vector<std::string> issues = issuesOf(file);
  ASSERT_FALSE(issues.empty());
  // A fork's junctions needn't follow roads; a route's must.
  EXPECT_EQ(issues[0], "warning at routes[0].nodes: no road joins A and C in world.network.roads");
  for (const std::string& issue : issues) EXPECT_EQ(issue.find("forks[0].nodes"), std::string::npos) << issue;
}

}  // namespace
}  // namespace rivok
