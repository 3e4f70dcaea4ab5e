#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "MapCheckFixtures.hpp"
#include "RivokCore/Course/RaceSegment.hpp"
#include "RivokCore/Maps/RouteDesign.hpp"
#include "RivokCore/Validation/MapValidation.hpp"

namespace rivok {
namespace {

using testing::described;
using testing::drawnMetres;
using testing::issuesOf;
using testing::squarePoints;
using testing::validated;
using testing::validMap;

/// A map whose one route (named `id`: laps are kept by design id for the
/// life of the process) draws a hair over `metres`, so its lap is `metres`
/// in whole tens; one flat leg of that length.
MapFile mapWithLap(const std::string& id, double metres) {
  MapFile file = validMap();
  file.routes[0].id = id;
  double size = file.world.box.size;
  for (int i = 0; i < 4; ++i) {
    size *= (metres + 1e-4) / drawnMetres(file, file.routes[0]);
    file.world.box.size = size;
    file.routes[0].points = squarePoints(size);
  }
  file.routes[0].legs = {MapLeg{metres, 0, std::nullopt, "road"}};
  return file;
}

MapLeg leg(double length, double grade, std::string kind = "road") {
  return MapLeg{length, grade, std::nullopt, std::move(kind)};
}

std::vector<std::string> issuesAt(const MapFile& file, const std::string& path) {
  std::vector<std::string> out;
  for (const MapIssue& issue : validated(file).issues) {
    if (issue.path == path) out.push_back(issue.description());
  }
  return out;
}

TEST(MapLapChecks, LapLengthInWholeTens) {
  MapFile shortLap = mapWithLap("lap-short", 1994.9);
  ASSERT_NEAR(drawnMetres(shortLap, shortLap.routes[0]), 1994.9, 1e-3);
  EXPECT_EQ(issuesOf(shortLap),
            std::vector<std::string>{"error at routes[0].points: the lap is 1.99 km long; a lap "
                                     "is 2.00 km to 300.00 km"});
  EXPECT_TRUE(validated(shortLap).routes.empty());

  MapFile edge = mapWithLap("lap-edge", 1995);
  edge.routes[0].legs = {leg(2000, 0)};
  const MapValidation::Result result = validated(edge);
  EXPECT_EQ(described(result.issues), std::vector<std::string>{});
  ASSERT_EQ(result.routes.size(), 1u);
  EXPECT_EQ(result.routes[0].lapLength, 2000);
}

TEST(MapLapChecks, LegsAreStretchedToTheRoad) {
  struct Case {
    double lap;
    double legs;
    std::vector<std::string> issues;
  };
  const std::vector<Case> cases{
      {10'000,
       5'000,
       {"warning at routes[0].legs: the legs add up to 5.00 km but the road is 10.00 km long, so they're "
        "stretched "
        "by +100%"}},
      {10'010,
       5'000,
       {"error at routes[0].legs: the legs add up to 5.00 km but the road is 10.01 km long. True-scale legs "
        "are "
        "stretched to the road; make them add up to its length."}},
      {10'500, 10'000, {}},
      {10'510,
       10'510 / 1.0501,
       {"warning at routes[0].legs: the legs add up to 10.01 km but the road is 10.51 km long, so they're "
        "stretched by +5%"}},
      {5'000,
       10'000,
       {"warning at routes[0].legs: the legs add up to 10.00 km but the road is 5.00 km long, so they're "
        "stretched "
        "by -50%"}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    MapFile file = mapWithLap("stretch-" + std::to_string(i), c.lap);
    file.routes[0].legs = {leg(c.legs / 2, 0), leg(c.legs / 2, 0)};
    EXPECT_EQ(issuesOf(file), c.issues) << c.lap << " " << c.legs;
  }
}

TEST(MapLapChecks, TheLapMustCloseWithinTheTolerance) {
  MapFile file = mapWithLap("closing", 10'000);
  file.routes[0].legs = {leg(1000, 1), leg(9000, 0)};
  EXPECT_EQ(issuesOf(file), std::vector<std::string>{});
  file.routes[0].legs = {leg(1040, 1), leg(8960, 0)};
  EXPECT_EQ(issuesOf(file),
            std::vector<std::string>{
                "error at routes[0].legs: the lap doesn't come back to the height it starts at: it "
                "climbs 10 m net (at most 10 m, which the flats are tilted to take up)"});
  file.routes[0].legs = {leg(1000, -1.5), leg(9000, 0, "sprint")};
  EXPECT_EQ(
      issuesOf(file)[0],
      "error at routes[0].legs: the lap doesn't come back to the height it starts at: it drops 15 m net (at "
      "most 10 m, which the flats are tilted to take up)");
}

TEST(MapLapChecks, TiltedGrades) {
  // 40 m net over 4,000 m of flat road: each flat is lowered by 1 %.
  const std::vector<MapLeg> flats{leg(1000, 0), leg(3000, 1), leg(500, 2), leg(200, 0, "sprint")};
  const std::vector<double> tilted = MapValidation::tiltedGrades(flats, {1000, 3000, 500, 200});
  ASSERT_EQ(tilted.size(), 4u);
  EXPECT_DOUBLE_EQ(tilted[0], -1);
  EXPECT_DOUBLE_EQ(tilted[1], 0);
  EXPECT_DOUBLE_EQ(tilted[2], 2);
  EXPECT_DOUBLE_EQ(tilted[3], 0);

  // Without flats the first of the longest legs takes it all.
  const std::vector<MapLeg> hills{leg(1000, 3), leg(2000, 2), leg(2000, -4, "sprint")};
  EXPECT_EQ(MapValidation::tiltedGrades(hills, {1000, 2000, 2000}), (std::vector<double>{3, 2.5, -4}));
  EXPECT_TRUE(MapValidation::tiltedGrades({}, {}).empty());
}

TEST(MapLapChecks, ALegTiltedToTheLimitIsRefused) {
  MapFile file = mapWithLap("tilted-to-limit", 2000);
  // The 50 m flat takes up the 10 m drop of the next leg: +20 %.
  file.routes[0].legs = {leg(50, 0), leg(500, -2), leg(1450, 0, "sprint")};
  EXPECT_EQ(issuesOf(file),
            std::vector<std::string>{
                "error at routes[0].legs[0]: 20.0% at 0.00 km is steeper than the 20.0% limit"});
  EXPECT_TRUE(validated(file).routes.empty());
}

TEST(MapLapChecks, ForkJunctionsAndDrawnLength) {
  MapFile file = mapWithLap("short-fork", 10'000);
  file.routes[0].forks = {MapFork{0.1, 0.1099, {}, {leg(99, 5)}, std::nullopt, {}}};
  EXPECT_EQ(issuesOf(file), std::vector<std::string>{"error at routes[0].forks[0]: the main road between the "
                                                     "junctions is only 99 m; at least 100 m"});

  for (const double ratio : {1.3, 1.2}) {
    MapFile drawnFork = mapWithLap(ratio > 1.25 ? "drawn-fork-long" : "drawn-fork", 10'000);
    MapFork fork{0.1, 0.2, {}, {}, std::nullopt, {}};
    const RouteDesign design = RouteDesign::fromMap(drawnFork, drawnFork.routes[0]);
    const RouteDesign::Polyline loop = design.polyline(1600);
    SplitDesign split{0.1, 0.2, {}, {}, std::nullopt, {}};
    const std::vector<Double2> line = design.branch(split, loop);
    double drawn = 0;
    for (std::size_t i = 1; i < line.size(); ++i) {
      drawn += std::hypot(line[i].x - line[i - 1].x, line[i].y - line[i - 1].y);
    }
    drawn *= drawnFork.world.box.size;
    ASSERT_NEAR(drawn, 1000, 50);
    fork.legs = {leg(ratio * drawn, 0)};
    drawnFork.routes[0].forks = {fork};
    const std::vector<std::string> expected =
        ratio > 1.25
            ? std::vector<
                  std::string>{"warning at routes[0].forks[0].legs: the other road's legs add up to " +
                               testing::kmText(ratio * drawn) + " but it's drawn " + testing::kmText(drawn) +
                               " long; riders' positions on it will look stretched"}
            : std::vector<std::string>{};
    EXPECT_EQ(issuesOf(drawnFork), expected) << ratio;
  }
}

TEST(MapLapChecks, ForkRoadsMustMeetAtTheSameHeight) {
  MapFile file = mapWithLap("fork-heights", 10'000);
  file.routes[0].legs = {leg(1000, 0), leg(1000, 2), leg(1000, -2), leg(7000, 0)};
  // Between 1,000 m and 3,000 m the main road climbs 20 m and drops 20 m.
  file.routes[0].forks = {MapFork{0.1, 0.3, {}, {leg(2000, 0.6)}, std::nullopt, {}}};
  EXPECT_EQ(issuesOf(file),
            std::vector<std::string>{
                "error at routes[0].forks[0].legs: the other road climbs 12 m but the main road "
                "climbs 0 m between the junctions: they must meet again at the same height "
                "(within 10 m)"});
  file.routes[0].forks[0].legs = {leg(2000, -0.5)};
  EXPECT_EQ(issuesAt(file, "routes[0].forks[0].legs"), std::vector<std::string>{});
}

TEST(MapLapChecks, DesignIDsNameTheMapWhenAdded) {
  const MapFile file = mapWithLap("named", 10'000);
  const Data hash(32, 0xab);
  const auto designID = [&](const std::optional<Data>& contentHash, bool bundled) {
    const MapValidation::Result result = MapValidation::validate(file, contentHash, MapLimits::standard,
                                                                 bundled, false, std::nullopt, std::nullopt);
    return result.routes.empty() ? std::string("none") : result.routes[0].designID;
  };
  EXPECT_EQ(designID(hash, false), "named@abababababab");
  EXPECT_EQ(designID(std::nullopt, false), "named");
  EXPECT_EQ(designID(hash, true), "named");
}

TEST(MapLapChecks, AForkThatCantBePlacedKeepsTheSummary) {
  MapFile file = mapWithLap("unplaced-fork", 10'000);
  // The second fork rejoins half a metre before the line: no segment starts there.
  file.routes[0].forks = {MapFork{0.1, 0.2, {}, {leg(1000, 0)}, std::nullopt, {}},
                          MapFork{0.9, 0.99995, {}, {leg(1000, 0)}, std::nullopt, {}}};
  const MapValidation::Result result = validated(file);
  EXPECT_EQ(
      described(result.issues),
      std::vector<std::string>{"error at routes[0].forks: 1 fork(s) couldn't be placed on the lap: keep "
                               "junctions more than a few metres from each other and from the start line"});
  ASSERT_EQ(result.routes.size(), 1u);
  EXPECT_EQ(result.routes[0].forks, 1);
}

TEST(MapLapChecks, SummaryOfALap) {
  MapFile file = mapWithLap("summary", 10'000);
  file.routes[0].name = "Harbour Loop";
  file.routes[0].multiplayer = true;
  file.routes[0].legs = {leg(3000, 0), MapLeg{500, 0, "Harbour", "sprint"}, leg(6500, 0)};
  const MapValidation::Result result = validated(file);
  ASSERT_EQ(result.routes.size(), 1u) << testing::described(result.issues).size();
  const MapRouteSummary& summary = result.routes[0];
  EXPECT_EQ(summary.id, "summary");
  EXPECT_EQ(summary.name, "Harbour Loop");
  EXPECT_TRUE(summary.multiplayer);
  EXPECT_EQ(summary.lapLength, 10'000);
  EXPECT_EQ(summary.ascent, summary.lap->course.ascent());
  EXPECT_EQ(summary.physicsHash, summary.lap->physicsHash);
  EXPECT_EQ(summary.physicsHash.size(), 16u);
  EXPECT_EQ(summary.banners, MapValidation::bannerLines(summary.lap->segments));
}

TEST(MapLapChecks, BannerLines) {
  const std::vector<RaceSegment> segments{
      RaceSegment{1, RaceSegment::Kind::sprint, "Harbour", 3200, 3649.9},
      RaceSegment{2, RaceSegment::Kind::kom, "Col", 12'050, 14'000},
  };
  EXPECT_EQ(MapValidation::bannerLines(segments),
            (std::vector<std::string>{"Sprint Harbour 3.2–3.6 km", "KOM Col 12.1–14.0 km"}));
}

}  // namespace
}  // namespace rivok
