#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "MapFolderFixtures.hpp"
#include "RivokCore/Course/MapLap.hpp"
#include "RivokCore/Maps/HeightGrid.hpp"
#include "RivokCore/Random/SeededRNG.hpp"
#include "RivokCore/Validation/WadCheck.hpp"
#include "RivokCore/Validation/WadHeights.hpp"

namespace rivok {
namespace {

using testing::checkFolder;
using testing::folderMap;
using testing::folderOf;
using testing::issuesUnder;

/// An 11 × 11 grid of 1 km cells over the whole 10 km box, rising evenly
/// from `west` metres at x 0 to `east` at x 10 km (both 0 to 100 above low).
struct SlopeGrid {
  double west = 0;
  double east = 0;

  static constexpr std::int64_t side = 11;

  MapWorld::TerrainBase base(double low = 0) const { return {{0, 0}, 1'000, low, low + 100}; }
  std::vector<std::uint16_t> samples() const {
    std::vector<std::uint16_t> out;
    for (std::int64_t row = 0; row < side; ++row) {
      for (std::int64_t column = 0; column < side; ++column) {
        const double metres = west + (east - west) * static_cast<double>(column) / (side - 1);
        out.push_back(static_cast<std::uint16_t>(std::lround(metres / 100 * 65535)));
      }
    }
    return out;
  }
  Data png() const { return HeightGrid::encodePNG(side, side, samples()); }
  HeightGrid grid() const {
    const MapWorld::TerrainBase b = base();
    return HeightGrid{side, side, {0, 0}, b.cell, b.low, b.high, samples()};
  }
};

MapFile griddedMap(const MapWorld::TerrainBase& base) {
  MapFile file = folderMap();
  file.world.terrain = MapWorld::Terrain{};
  file.world.terrain->grid = base;
  return file;
}

MapReport checkGridded(const MapFile& file, const SlopeGrid& slope) {
  return checkFolder(folderOf(file, {{"heights.png", slope.png()}}));
}

TEST(MapFolderHeights, GridAndPictureComeTogether) {
  MapWad unused = folderOf(folderMap(), {{"heights.png", SlopeGrid{}.png()}});
  const MapReport withoutGrid = checkFolder(unused);
  EXPECT_EQ(issuesUnder(withoutGrid, "heights.png"),
            std::vector<std::string>{
                "warning at heights.png: isn't used: world.terrain.base doesn't describe a grid"});
  EXPECT_FALSE(withoutGrid.heights);

  const MapFile gridded = griddedMap(SlopeGrid{}.base());
  const MapReport withoutPicture = checkFolder(folderOf(gridded));
  EXPECT_EQ(issuesUnder(withoutPicture, "world.terrain.base"),
            std::vector<std::string>{
                "error at world.terrain.base: describes a height grid, but heights.png isn't in the map"});
  EXPECT_FALSE(withoutPicture.heights);

  const Data damaged = testing::pngOfSize(2, 2);
  std::string reason;
  try {
    HeightGrid::decodePNG(damaged, HeightGrid::maxSide);
  } catch (const std::exception& failure) {
    reason = failure.what();
  }
  ASSERT_FALSE(reason.empty());
  const MapReport unreadable = checkFolder(folderOf(gridded, {{"heights.png", damaged}}));
  EXPECT_EQ(issuesUnder(unreadable, "heights.png"),
            std::vector<std::string>{"error at heights.png: " + reason});
  EXPECT_FALSE(unreadable.heights);
}

TEST(MapFolderHeights, TheLargestRoadGapWarnsAboveThreeMetres) {
  struct Case {
    double ground;  // a flat grid's height; the test route's road is at 0 m
    std::vector<std::string> warnings;
  };
  const std::vector<Case> cases = {
      {3.0, {}},
      {3.1,
       {"warning at heights.png: is up to 3 m from the road's own height (loop at 0%): the ground beside the "
        "road rises or falls to meet it there"}},
      {-3.5,
       {"warning at heights.png: is up to 4 m from the road's own height (loop at 0%): the ground beside the "
        "road rises or falls to meet it there"}},
  };
  for (const Case& c : cases) {
    const MapReport report = checkGridded(griddedMap(SlopeGrid{}.base(c.ground)), SlopeGrid{});
    EXPECT_EQ(issuesUnder(report, "heights.png"), c.warnings) << c.ground;
    ASSERT_TRUE(report.heights);
    EXPECT_EQ(report.heights->width, 11);
    EXPECT_EQ(report.heights->height, 11);
    EXPECT_EQ(report.heights->bytes, 242);
    EXPECT_EQ(report.heights->cell, 1'000);
    // The grid gives heights in single precision.
    EXPECT_NEAR(report.heights->roadGap, std::fabs(c.ground), 1e-5);
    EXPECT_EQ(report.heights->roadGapAt, "loop at 0%");
  }
}

TEST(MapFolderHeights, RoutesInOrderAndTheFirstLargestGapNamesThePlace) {
  MapFile file = griddedMap(SlopeGrid{}.base(10));
  file.routes.push_back(testing::validRoute(file, "a-loop"));
  const MapReport report = checkGridded(file, SlopeGrid{});
  ASSERT_EQ(report.routes.size(), 2u);
  ASSERT_TRUE(report.heights);
  EXPECT_EQ(report.heights->roadGapAt, "loop at 0%");

  MapFile empty = griddedMap(SlopeGrid{}.base(10));
  empty.routes.clear();
  const MapReport noRoutes = checkGridded(empty, SlopeGrid{});
  ASSERT_TRUE(noRoutes.heights);
  EXPECT_EQ(noRoutes.heights->roadGap, 0);
  EXPECT_EQ(noRoutes.heights->roadGapAt, "");
  EXPECT_EQ(issuesUnder(noRoutes, "heights.png"), std::vector<std::string>{});
}

/// The lap of the test map's route, its start in metres and its box.
struct TestLap {
  MapLap lap;
  MapBox box;
  Double2 start;
};

TestLap testLap() {
  const MapReport report = checkFolder(folderOf(folderMap()));
  const MapLap& lap = *report.routes.at(0).lap;
  const MapBox box = report.file->world.box;
  const Double2 unit = RouteDesign::point(lap.drawn, 0);
  return {lap, box, {box.origin.x + unit.x * box.size, box.origin.y + unit.y * box.size}};
}

TEST(MapFolderHeights, SamplesNearABridgeCountAsNoGap) {
  const TestLap test = testLap();
  // A lap this short is sampled once, at its start.
  MapLap shortLap = test.lap;
  shortLap.length = 10;
  const HeightGrid grid = SlopeGrid{10, 90}.grid();
  const double atStart =
      std::fabs(grid.heightAtMetres({test.start.x, test.start.y}) - test.lap.design.startHeight);

  struct Case {
    double away;  // metres from the start, across the road
    double gap;
  };
  for (const Case c : {Case{29.9, 0}, Case{30, atStart}, Case{100, atStart}}) {
    RoadGap gap;
    gap.measure("loop", shortLap, test.box, grid, RoadCrossings({{test.start.x - c.away, test.start.y}}));
    EXPECT_EQ(gap.gap, c.gap) << c.away;
    EXPECT_EQ(gap.at, c.gap > 0 ? "loop at 0%" : "") << c.away;
  }

  // The whole lap reaches further east, where the ground is higher.
  RoadGap whole;
  whole.measure("loop", test.lap, test.box, grid, RoadCrossings({}));
  EXPECT_GT(whole.gap, atStart + 10);
  EXPECT_NE(whole.at, "loop at 0%");
}

TEST(MapFolderHeights, ASummaryWithoutItsRouteIsPlacedInTheWorldsBox) {
  MapFile file = griddedMap(SlopeGrid{}.base());
  MapRoute own;
  own.id = "loop";
  own.name = "The Loop";
  own.box = MapBox{{0, 0}, 5'000};
  own.points = testing::squarePoints(5'000);
  testing::fitLegs(file, own);
  file.routes = {own};
  const SlopeGrid slope{0, 100};
  const MapWad wad = folderOf(file, {{"heights.png", slope.png()}});
  const MapReport checked = checkFolder(wad);
  ASSERT_EQ(checked.routes.size(), 1u);
  const MapLap& lap = *checked.routes[0].lap;

  const auto measured = [&](const MapBox& box) {
    RoadGap gap;
    gap.measure("gone", lap, box, slope.grid(), RoadCrossings({}));
    return gap.gap;
  };
  ASSERT_NE(measured(file.world.box), measured(*own.box));
  EXPECT_EQ(checked.heights->roadGap, measured(*own.box));

  WadCheck check(wad, MapLimits::standard, MapWadLimits::standard, {});
  check.report.file = file;
  check.report.routes = checked.routes;
  check.report.routes[0].id = "gone";
  check.heights();
  ASSERT_TRUE(check.report.heights);
  EXPECT_EQ(check.report.heights->roadGap, measured(file.world.box));
  EXPECT_TRUE(check.report.heights->roadGapAt.starts_with("gone at "));
}

TEST(MapFolderHeights, CrossingCellsAgreeWithTheScan) {
  SeededRNG random(39);
  for (int round = 0; round < 20; ++round) {
    // Points on a coarse lattice put many of them on cell edges and exactly
    // 30 m apart; the rest are anywhere, some far out.
    std::vector<Double2> points;
    for (int i = 0; i < 200; ++i) {
      const double spread = round % 4 == 0 ? 1e13 : 600;
      if (i % 2 == 0) {
        points.push_back({static_cast<double>(random.rangeClosed(-20, 20) * 15),
                          static_cast<double>(random.rangeClosed(-20, 20) * 15)});
      } else {
        points.push_back({random.closed(-spread, spread), random.closed(-spread, spread)});
      }
    }
    const RoadCrossings crossings(points);
    for (int i = 0; i < 2'000; ++i) {
      const Double2 at = i % 3 == 0 ? Double2{static_cast<double>(random.rangeClosed(-40, 40) * 7.5),
                                              static_cast<double>(random.rangeClosed(-40, 40) * 7.5)}
                                    : Double2{random.closed(-700, 700), random.closed(-700, 700)};
      ASSERT_EQ(crossings.near(at), crossings.nearByScan(at)) << at.x << ", " << at.y;
    }
  }
}

}  // namespace
}  // namespace rivok
