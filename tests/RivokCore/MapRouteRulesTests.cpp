#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "MapCheckFixtures.hpp"
#include "RivokCore/Validation/MapValidation.hpp"

namespace rivok {
namespace {

using testing::fitLegs;
using testing::issuesOf;
using testing::validMap;

bool contains(const std::vector<std::string>& issues, const std::string& issue) {
  return std::find(issues.begin(), issues.end(), issue) != issues.end();
}

TEST(MapRouteRules, OwnFieldsInOrder) {
  MapFile file = validMap();
  MapRoute& route = file.routes[0];
  route.id = "-loop";
  route.name = "";
  route.blurb = "see www.example.com";
  route.index = 0;
  route.scenery = {"Forest", "forest"};
  route.suits = {"time-trial", "timeTrial"};
  route.startAt = 1;
  route.startHeight = -501;
  route.box = MapBox{{0, 10'000'001}, 200'000.5};
  route.city = "town";
  route.streets = {MapStreet{0.5, "High Street"}, MapStreet{0.4, "Low Street"}, MapStreet{0.4, "Mill Lane"},
                   MapStreet{1, ""}};
  route.legs[0].kind = "Sprint";
  route.legs[1].length = 0.5;
  route.legs[1].name = "";
  EXPECT_EQ(
      issuesOf(file),
      (std::vector<std::string>{
          "error at routes[0].id: \"-loop\" isn't allowed: 2–40 characters of a–z, 0–9 and hyphens, starting "
          "with a letter or digit",
          "error at routes[0].name: at least 2 characters",
          "error at routes[0].blurb: no links, addresses or handles",
          "error at routes[0].index: built-in indexes are 1 to 31",
          "warning at routes[0].scenery[0]: \"Forest\" isn't a biome this version knows; it's left out",
          "warning at routes[0].suits[0]: \"time-trial\" isn't a road type this version knows; it's left out",
          "error at routes[0].startAt: a fraction from 0 up to (not including) 1",
          "error at routes[0].startHeight: from -500 to 9,000 m",
          "error at routes[0].box.size: 200000 m: a box is 200 m to 200 km across",
          "error at routes[0].box.origin: is more than 10,000 km away",
          "error at routes[0].city: \"town\" isn't a city lump in world.lumps",
          "error at routes[0].legs[0].kind: \"Sprint\" isn't a kind of leg this version knows (road or "
          "sprint)",
          "error at routes[0].legs[1].length: from 1 m to 100 km",
          "error at routes[0].legs[1].name: can't be empty",
          "warning at routes[0].streets[1]: streets should be in order round the lap",
          "error at routes[0].streets[3].start: a fraction of the lap, 0 up to 1",
          "error at routes[0].streets[3].name: can't be empty"}));
}

TEST(MapRouteRules, IndexWarningOnceAndNeverOnBuiltInMaps) {
  MapFile file = validMap();
  file.routes[0].index = 31;
  file.routes.push_back(testing::validRoute(file, "second"));
  file.routes[1].index = 1;
  const std::string warning =
      "warning at routes[0].index: only maps bundled with the app use an index; it's ignored here (and on "
      "any "
      "other route)";
  EXPECT_EQ(issuesOf(file), std::vector<std::string>{warning});
  EXPECT_TRUE(MapValidation::validate(file, std::nullopt, MapLimits::standard, true, false, std::nullopt,
                                      std::nullopt)
                  .issues.empty());
  file.routes[0].index = 32;
  EXPECT_EQ(issuesOf(file),
            (std::vector<std::string>{"error at routes[0].index: built-in indexes are 1 to 31",
                                      "warning at routes[1].index: only maps bundled with the app "
                                      "use an index; it's ignored here (and on any other route)"}));
}

TEST(MapRouteRules, RoutesAreLoops) {
  MapFile file = validMap();
  MapRoute& route = file.routes[0];
  // Steps of 300 m at most; a gap of 600 m back is less than three steps.
  route.points = {{1000, 1000}, {1300, 1000}, {1600, 1000}, {1600, 1300},
                  {1600, 1600}, {1300, 1600}, {1000, 1600}};
  fitLegs(file, route);
  EXPECT_EQ(issuesOf(file), std::vector<std::string>{});

  route.points = {{1000, 1000}, {1300, 1000}, {1600, 1000}, {1600, 1300}, {1600, 1600},
                  {1600, 1900}, {1600, 2000}, {1300, 2000}, {1000, 2000}};
  EXPECT_EQ(
      issuesOf(file)[0],
      "error at routes[0].points: the route doesn't come back to where it starts: its last point is 1000 m "
      "from its first, and no other step is longer than 300 m. Routes are loops: take the points all the way "
      "round (if the straight back is meant, put points along it).");

  route.points = {{1000, 1000}, {1300, 1000}, {1000, 1300}};
  EXPECT_EQ(issuesOf(file)[0], "error at routes[0].points: needs 4 to 20000 points; it has 3");
}

TEST(MapRouteRules, WindZones) {
  MapFile file = validMap();
  MapRoute& route = file.routes[0];
  route.wind = {MapWind{0.5, 1, 30, -90}, MapWind{0, 0.5, 0, 450}};
  EXPECT_EQ(issuesOf(file), std::vector<std::string>{});

  route.wind.assign(33, MapWind{0.5, 1, 5, 90});
  route.wind[2] = MapWind{0.5, 0.5, 31, 721};
  EXPECT_EQ(issuesOf(file),
            (std::vector<std::string>{
                "error at routes[0].wind[2]: start and end are fractions of the lap, 0 ≤ start < end ≤ 1",
                "error at routes[0].wind[2].speed: from 0 to 30 m/s",
                "error at routes[0].wind[2].from: degrees clockwise from north, 0 to 360",
                "error at routes[0].wind: at most 32 wind zones"}));
}

TEST(MapRouteRules, ForksMayTouchButNotOverlap) {
  MapFile file = validMap();
  MapRoute& route = file.routes[0];
  const std::vector<MapLeg> legs{MapLeg{1000, 0, std::nullopt, "road"}};
  route.forks = {MapFork{0.1, 0.3, {}, legs, std::nullopt, {}},
                 MapFork{0.3, 0.5, {}, legs, std::nullopt, {}}};
  const std::string overlap =
      "error at routes[0].forks[1]: forks must be in order round the lap and mustn't overlap";
  EXPECT_FALSE(contains(issuesOf(file), overlap));

  route.forks[0].end = 0.4;
  route.forks[1].end = 1;
  route.forks[1].points = {{-9000, 0}};
  route.forks[1].legs = {};
  route.forks[1].name = "";
  EXPECT_EQ(issuesOf(file),
            (std::vector<std::string>{
                "error at routes[0].forks[1]: start and end are fractions of the lap, 0 ≤ start < end < 1",
                overlap, "error at routes[0].forks[1].points[0]: [-9000, 0] is far outside the world's box",
                "error at routes[0].forks[1].legs: needs 1 to 1000 legs; it has 0",
                "error at routes[0].forks[1].name: can't be empty"}));
}

TEST(MapRouteRules, LegsCountAndGrade) {
  MapFile file = validMap();
  file.routes[0].legs = {};
  EXPECT_EQ(issuesOf(file),
            std::vector<std::string>{"error at routes[0].legs: needs 1 to 2000 legs; it has 0"});

  fitLegs(file, file.routes[0]);
  file.routes[0].legs[0].grade = -51;
  file.routes[0].legs[1].grade = 12.5;
  EXPECT_EQ(issuesOf(file)[0],
            "error at routes[0].legs[0].grade: -51.0% isn't a road (and the limit is 20.0%)");
}

TEST(MapRouteRules, CityLumps) {
  MapFile file = validMap();
  const std::string digest(64, 'a');
  file.world.lumps = {MapLump{"old-town", "city", digest, 10}};
  EXPECT_EQ(issuesOf(file), std::vector<std::string>{});
  file.world.lumps.push_back(MapLump{"new-town", "city", digest, 10});
  EXPECT_EQ(issuesOf(file),
            std::vector<std::string>{
                "error at routes[0].city: the world has 2 city lumps; say which this route uses"});
  file.routes[0].city = "new-town";
  EXPECT_EQ(issuesOf(file), std::vector<std::string>{});
}

}  // namespace
}  // namespace rivok
