#include "RivokWorld/Route/RouteMap.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "RivokCore/Course/Course.hpp"
#include "RivokCore/Course/MapLap.hpp"
#include "RivokCore/Maps/RouteDesign.hpp"
#include "Support/Segments.hpp"

namespace rivok {
namespace {

constexpr double routePi = 3.14159265358979323846;

/// A line of samples every 5 m along a path of straight legs, with heights
/// from `heightAt(s)`.
template <class HeightAt>
RoutePolyline routePath(const std::vector<Float2>& corners, double length, HeightAt heightAt) {
  RoutePolyline line;
  line.length = length;
  const int samples = static_cast<int>(std::ceil(length / 5.0)) + 1;
  for (int k = 0; k < samples; ++k) {
    double s = 5.0 * k;
    std::size_t leg = 0;
    Float2 at = corners.back();
    for (; leg + 1 < corners.size(); ++leg) {
      const Float2 a = corners[leg], b = corners[leg + 1];
      const double l = std::hypot(b.x - a.x, b.y - a.y);
      if (s <= l || leg + 2 == corners.size()) {
        const double t = s / l;
        at = {static_cast<float>(a.x + (b.x - a.x) * t), static_cast<float>(a.y + (b.y - a.y) * t)};
        break;
      }
      s -= l;
    }
    line.xz.push_back(at);
    line.h.push_back(static_cast<float>(heightAt(5.0 * k)));
  }
  return line;
}

RoutePolyline routeFlatPath(const std::vector<Float2>& corners, double length) {
  return routePath(corners, length, [](double) { return 0.0; });
}

Course routeCourse(std::vector<Segment> segments, std::vector<CourseFork> forks = {}, bool isLap = false) {
  CourseRequest request;
  request.isLap = isLap;
  return Course("Test", "", request, std::move(segments), std::move(forks), std::nullopt);
}

/// A loop of 12 control points on a circle about the middle of the box.
RouteDesign routeCircleDesign() {
  RouteDesign design;
  design.id = "route-map-circle";
  design.isLoop = true;
  for (int k = 0; k < 12; ++k) {
    const double a = 2 * routePi * k / 12;
    design.points.push_back({0.5 + 0.4 * std::cos(a), 0.5 + 0.4 * std::sin(a)});
  }
  return design;
}

double routeDistance(Float2 a, Float2 b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

TEST(RouteMapTest, ReliefSwitchReadsDecimalNumbersOnly) {
  struct Case {
    std::optional<std::string> value;
    double relief;
  };
  const std::vector<Case> cases = {
      {std::nullopt, 2}, {"", 2},        {" 2", 2},  {"0.5", 1},  {"5", 3},     {"1.7", 1.7},
      {"+1.5", 1.5},     {"25e-1", 2.5}, {"inf", 2}, {"-inf", 2}, {"nan", 2},   {"0x1p1", 2},
      {"1.5 ", 2},       {"1e999", 3},   {"-4", 1},  {"two", 2},  {"1.2.3", 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RouteMap::reliefFrom(c.value), c.relief) << c.value.value_or("<absent>");
  }
}

TEST(RouteMapTest, PolylineQueriesInterpolateAndClamp) {
  const RoutePolyline line = routePath({{0, 0}, {20, 0}}, 20, [](double s) { return s / 2; });
  EXPECT_EQ(line.position(7.5), (Float2{7.5f, 0}));
  EXPECT_EQ(line.height(7.5), 3.75f);
  EXPECT_EQ(line.position(-10), line.xz.front());
  EXPECT_EQ(line.position(99), line.xz.back());
  EXPECT_EQ(line.height(99), 10.0f);
  EXPECT_EQ(line.point(10), (Float3{10, 5, 0}));
  EXPECT_EQ(line.direction(10), (Float2{1, 0}));
  // Right of travel east is south (+z).
  EXPECT_EQ(line.right(10), (Float2{0, 1}));
}

TEST(RouteMapTest, LinesOfOneOrNoSampleAnswerWithoutIndexingOutside) {
  RoutePolyline one;
  one.xz = {{3, 4}};
  one.h = {7};
  for (const double s : {-5.0, 0.0, 2.5, 1e9, std::nan("")}) {
    EXPECT_EQ(one.position(s), (Float2{3, 4}));
    EXPECT_EQ(one.height(s), 7.0f);
    EXPECT_EQ(one.direction(s), (Float2{0, -1}));
    EXPECT_EQ(one.right(s), (Float2{1, 0}));
  }
  const RoutePolyline none;
  EXPECT_EQ(none.point(3), (Float3{}));

  // A course of length 0 gives a main line of that one sample.
  const RouteDesign design = routeCircleDesign();
  const RouteMap map = RouteMap::build(routeCourse({}), design, 2);
  ASSERT_EQ(map.main.xz.size(), 1u);
  ASSERT_EQ(map.main.h.size(), 1u);
  const RouteMap::Frame frame = map.frame(-1, 12);
  EXPECT_EQ(frame.pos, (Float3{map.main.xz[0].x, map.main.h[0], map.main.xz[0].y}));
  EXPECT_EQ(frame.forward, (Float3{0, 0, -1}));
  EXPECT_EQ(frame.right, (Float3{1, 0, 0}));
  EXPECT_TRUE(map.crossings.empty());
  EXPECT_TRUE(std::isfinite(map.lo.x) && std::isfinite(map.hi.y));
}

TEST(RouteMapTest, CrossingDerivedSizes) {
  struct Case {
    float rise;
    bool bridge;
    float reach, deck;
  };
  const std::vector<Case> cases = {
      {4.5f, false, 42, 37.8f}, {4.6f, true, 42, 37.8f}, {10, true, 42, 37.8f},
      {100, true, 160, 144},    {250, true, 320, 288},
  };
  for (const Case& c : cases) {
    const RouteMap::Crossing crossing{{0, 0}, 10, 20, 100, 100 + c.rise};
    EXPECT_EQ(crossing.isBridge(), c.bridge) << c.rise;
    EXPECT_NEAR(crossing.groundReach(), c.reach, 1e-4) << c.rise;
    EXPECT_NEAR(crossing.deckHalf(), c.deck, 1e-4) << c.rise;
  }
}

TEST(RouteMapTest, CrossingsNeedNineChordsAndMergeWithin40Metres) {
  // East 100 m, north 50, west 50, then south across the first leg at
  // s = 50 and s = 250; the later pass is 10 m higher.
  const RoutePolyline line = routePath({{0, 0}, {100, 0}, {100, -50}, {50, -50}, {50, 60}}, 310,
                                       [](double s) { return std::clamp((s - 150) / 50, 0.0, 1.0) * 10; });
  EXPECT_TRUE(RouteMap::findCrossings(line, 269).empty());
  const std::vector<RouteMap::Crossing> found = RouteMap::findCrossings(line, 270);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_NEAR(found[0].point.x, 50, 1e-3);
  EXPECT_NEAR(found[0].point.y, 0, 1e-3);
  EXPECT_NEAR(found[0].lowS, 50, 1e-3);
  EXPECT_NEAR(found[0].highS, 250, 1e-3);
  EXPECT_EQ(found[0].lowHeight, 0);
  EXPECT_EQ(found[0].highHeight, 10);
  EXPECT_TRUE(found[0].isBridge());

  // Level passes: the earlier one is the low pass. A second crossing 30 m
  // along the first leg merges into the first.
  const RoutePolyline twice =
      routeFlatPath({{0, 0}, {100, 0}, {100, -50}, {50, -50}, {50, 50}, {80, 50}, {80, -30}}, 430);
  const std::vector<RouteMap::Crossing> merged = RouteMap::findCrossings(twice, twice.length);
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_LT(merged[0].lowS, merged[0].highS);
}

TEST(RouteMapTest, LineIdsFoldAndFallBackToTheMainLine) {
  RouteMap map;
  map.main = routeFlatPath({{0, 0}, {100, 0}}, 100);
  map.branches[2] = routeFlatPath({{0, 5}, {50, 5}}, 50);
  map.branches[4] = routeFlatPath({{0, 9}, {50, 9}}, 50);
  map.extras = {routeFlatPath({{0, 7}, {30, 7}}, 30)};
  map.lapForkCount = 3;
  EXPECT_EQ(&map.line(5), &map.branches[2]);
  EXPECT_EQ(&map.line(2), &map.branches[2]);
  EXPECT_EQ(&map.line(4), &map.main);  // 4 mod 3 = 1: no such branch
  EXPECT_EQ(&map.line(-7), &map.main);
  EXPECT_EQ(&map.line(1000), &map.extras[0]);
  EXPECT_EQ(&map.line(1001), &map.main);
  map.lapForkCount = 0;
  EXPECT_EQ(&map.line(4), &map.branches[4]);

  const std::vector<RouteMap::Line> lines = map.lines();
  std::vector<int> ids;
  for (const RouteMap::Line& l : lines) ids.push_back(l.id);
  EXPECT_EQ(ids, (std::vector<int>{-1, 2, 4, 1000}));
}

TEST(RouteMapTest, PlaceFindsTakenForksOnEveryLap) {
  RouteMap map;
  map.main = routeFlatPath({{0, 0}, {1000, 0}}, 1000);
  const Course course =
      routeCourse({testing::roadSegment(4000, 0)}, {
                                                       testing::courseFork(2, 1200, 100, 150, true),
                                                       testing::courseFork(0, 200, 100, 150, true),
                                                       testing::courseFork(1, 600, 100, 300, false),
                                                   });
  struct Case {
    bool wraps;
    double distance;
    LapPosition want;
  };
  const std::vector<Case> cases = {
      {false, 199.9, {-1, 199.9}},
      {false, 200, {0, 0}},
      {false, 349, {0, 149}},
      {false, 350, {-1, 300}},
      {false, 700, {-1, 650}},
      {false, 1250, {2, 0}},
      {false, 1500, {-1, 1400}},
      // Each lap is 1050 m: its own taken fork adds 50 m.
      {true, 1049.9, {-1, 999.9}},
      {true, 1050, {-1, 0}},
      {true, 1250, {2, 0}},
      {true, 1399, {2, 149}},
      {true, 1400, {-1, 300}},
      {true, 2100 + 300, {-1, 300}},
  };
  for (const Case& c : cases) {
    map.wraps = c.wraps;
    const LapPosition got = map.place(c.distance, course);
    EXPECT_EQ(got.line, c.want.line) << c.wraps << " " << c.distance;
    EXPECT_NEAR(got.s, c.want.s, 1e-9) << c.wraps << " " << c.distance;
  }
}

TEST(RouteMapTest, FramesWrapOnTheMainLineAndClampOnBranches) {
  RouteMap map;
  map.main = routePath({{0, 0}, {100, 0}, {100, 100}}, 200, [](double s) { return s / 10; });
  map.branches[0] = routeFlatPath({{0, 0}, {0, 50}}, 50);
  map.wraps = true;
  EXPECT_EQ(map.frame(-1, 210), map.frame(-1, 10));
  EXPECT_EQ(map.frame(-1, -190), map.frame(-1, 10));
  const RouteMap::Frame start = map.frame(-1, 10);
  EXPECT_EQ(start.pos, (Float3{10, 1, 0}));
  EXPECT_NEAR(start.forward.x, 1 / std::sqrt(1.01), 1e-6);
  EXPECT_NEAR(start.forward.y, 0.1 / std::sqrt(1.01), 1e-6);
  EXPECT_EQ(start.right, (Float3{0, 0, 1}));
  EXPECT_EQ(map.frame(0, 80).pos, (Float3{0, 0, 50}));

  map.wraps = false;
  EXPECT_EQ(map.frame(-1, 210).pos, map.main.point(200));

  // A course distance is placed first, then framed on its line.
  const Course course =
      routeCourse({testing::roadSegment(400, 0)}, {testing::courseFork(0, 50, 50, 50, true)});
  EXPECT_EQ(map.frame(60, course).pos, map.frame(0, 10).pos);
}

TEST(RouteMapTest, LapForksFoldIdsAndStartsIntoOneLap) {
  RouteMap map;
  map.main = routeFlatPath({{0, 0}, {1000, 0}}, 1000);
  map.wraps = true;
  map.lapForkCount = 3;
  map.lapForkTemplates = {testing::courseFork(0, 100, 50, 60, std::nullopt),
                          testing::courseFork(1, 400, 50, 60, std::nullopt),
                          testing::courseFork(2, 800, 50, 60, std::nullopt)};
  const Course course =
      routeCourse({testing::roadSegment(4000, 0)}, {testing::courseFork(7, 2500, 50, 60, true)});
  const std::vector<CourseFork> forks = map.lapForks(course);
  ASSERT_EQ(forks.size(), 3u);
  EXPECT_EQ(forks[0], map.lapForkTemplates[0]);
  EXPECT_EQ(forks[1].id, 1);
  EXPECT_EQ(forks[1].start, 500);
  EXPECT_EQ(forks[1].baseStart, 500);
  EXPECT_EQ(forks[1].tookAlt, true);
  EXPECT_EQ(forks[2], map.lapForkTemplates[2]);

  map.wraps = false;
  EXPECT_EQ(map.lapForks(course), course.forks());
}

TEST(RouteMapTest, HairpinOpensToTheBendRadius) {
  // A switchback: 200 m north, then back south on a leg 10° apart, turning
  // right; mirrored, the same turn to the left.
  const float radius = 16;
  for (const float mirror : {1.0f, -1.0f}) {
    std::vector<Float2> line;
    const double half = 5 * routePi / 180;
    for (int i = -40; i <= 40; ++i) {
      const double d = 5.0 * std::abs(i);
      line.push_back({mirror * static_cast<float>((i < 0 ? -d : d) * std::sin(half)),
                      static_cast<float>(-200 + d * std::cos(half))});
    }
    const std::vector<Float2> relaxed = RouteMap::relaxBends(line, 3, 3, radius);
    ASSERT_EQ(relaxed.size(), line.size());
    const std::size_t apex = 40;
    float widest = 0;
    for (std::size_t k = 1; k <= 20; ++k) {
      // The legs are pushed apart, never across each other.
      EXPECT_GT(-mirror * relaxed[apex - k].x, 0) << mirror << " " << k;
      EXPECT_GT(mirror * relaxed[apex + k].x, 0) << mirror << " " << k;
      widest = std::max(widest, std::fabs(relaxed[apex + k].x - relaxed[apex - k].x));
    }
    EXPECT_GT(widest, 0.75f * 2 * radius) << mirror;
    EXPECT_LT(widest, 1.15f * 2 * radius) << mirror;
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(relaxed[k], line[k]);
      EXPECT_EQ(relaxed[line.size() - 1 - k], line[line.size() - 1 - k]);
    }
  }
}

TEST(RouteMapTest, ShortLinesPassUnchanged) {
  // A 16-sample hairpin is too short to relax, an 8-sample branch too short to finish.
  std::vector<Float2> sharp;
  for (int i = 0; i < 8; ++i) sharp.push_back({0, -5.0f * i});
  for (int i = 8; i < 16; ++i) sharp.push_back({3, -5.0f * (15 - i)});
  EXPECT_EQ(RouteMap::relaxBends(sharp, 3, 3, 16), sharp);
  const std::vector<Float2> branch(sharp.begin(), sharp.begin() + 8);
  const RoutePolyline main = routeFlatPath({{50, 50}, {500, 50}}, 450);
  EXPECT_EQ(RouteMap::finishBranch(branch, main, 450, 100, 200, 35, 16), branch);
  EXPECT_EQ(RouteMap::resampleEvenly(sharp, 1), sharp);
}

TEST(RouteMapTest, BothWaysHeightsMeetOnAnOutAndBackRoad) {
  const RoutePolyline straight = routePath({{0, 0}, {400, 0}}, 400, [](double s) { return s / 20; });
  EXPECT_EQ(RouteMap::shareBothWays(straight.xz, straight.h), straight.h);

  // Out along z = 0 and back along z = 5: the passes lie 5 m apart.
  std::vector<Float2> xz;
  for (int i = 0; i < 40; ++i) xz.push_back({5.0f * i, 0});
  for (int i = 0; i < 40; ++i) xz.push_back({195 - 5.0f * i, 5});
  struct Case {
    float back;
    float mid;
  };
  for (const Case c : {Case{10, 5}, Case{20, 0}}) {
    std::vector<float> h(40, 0.0f);
    h.resize(80, c.back);
    const std::vector<float> shared = RouteMap::shareBothWays(xz, h);
    // Sample 20 (x = 100) and sample 59 (x = 100 on the way back).
    EXPECT_EQ(shared[20], c.mid) << c.back;
    EXPECT_EQ(shared[59], c.back == 10 ? c.mid : c.back) << c.back;
    EXPECT_EQ(shared[39], h[39]) << "samples next to each other never share";
  }
}

TEST(RouteMapTest, GeneratedCourseSitsOnItsDesignAndForks) {
  RouteDesign design = routeCircleDesign();
  // A fork at 1000 m pinned to a split at half the design: the anchors map
  // the course's distances onto the drawn loop.
  design.splits = {SplitDesign{0.5, 0.6, {{0.5, 0.5}}, {}, {}, {}}};
  const CourseFork fork = testing::courseFork(0, 1000, 500, 700, std::nullopt, 0.5, 0.6);
  const Course course = routeCourse(
      {testing::roadSegment(1000, 0), testing::roadSegment(1000, 6), testing::roadSegment(2000, -3)}, {fork},
      false);
  const RouteMap map = RouteMap::build(course, design, 2.5);

  EXPECT_EQ(map.relief, 1);
  EXPECT_FALSE(map.wraps);
  EXPECT_TRUE(map.isLoop);
  EXPECT_TRUE(RouteMap::build(routeCourse({testing::roadSegment(4000, 0)}, {}, true), design, 2).wraps);
  EXPECT_EQ(map.main.length, 4000);
  ASSERT_EQ(map.main.xz.size(), 801u);
  ASSERT_EQ(map.main.h.size(), 801u);
  for (const std::size_t k : {0u, 100u, 300u, 800u}) {
    const double x = 5.0 * static_cast<double>(k);
    EXPECT_EQ(map.main.h[k], static_cast<float>(2.2 * (course.elevation(x) - course.elevation(0)))) << k;
  }

  const RouteDesign::Polyline poly = design.polyline(1600);
  EXPECT_EQ(map.main.xz.front(), map.world(poly.pts.front()));
  EXPECT_EQ(map.main.xz.back(), map.world(poly.pts.back()));
  EXPECT_LT(routeDistance(map.main.position(1000), map.world(RouteDesign::point(poly, 0.5))), 1.0);
  EXPECT_LT(routeDistance(map.main.position(1500), map.world(RouteDesign::point(poly, 0.6))), 1.0);

  ASSERT_EQ(map.branches.count(0), 1u);
  const RoutePolyline& branch = map.branches.at(0);
  EXPECT_EQ(branch.length, 700);
  ASSERT_EQ(branch.xz.size(), 141u);
  EXPECT_EQ(branch.xz.front(), map.main.position(1000));
  EXPECT_EQ(branch.xz.back(), map.main.position(1500));
  EXPECT_NEAR(branch.h.front(), map.main.height(1000), 1e-3);
  EXPECT_NEAR(branch.h.back(), map.main.height(1500), 1e-3);
  EXPECT_GT(routeDistance(branch.position(350), map.main.position(1250)), 100);

  for (const RouteMap::Line& line : map.lines()) {
    for (const Float2 p : line.line->xz) {
      EXPECT_TRUE(map.lo.x <= p.x && p.x <= map.hi.x && map.lo.y <= p.y && p.y <= map.hi.y);
    }
  }
  EXPECT_EQ(map.minHeight, *std::min_element(map.main.h.begin(), map.main.h.end()));
}

TEST(RouteMapTest, TrueScaleDesignWrapsOnItsLap) {
  RouteDesign design;
  design.id = "route-map-true-scale";
  design.points = {{0.1, 0.5}, {0.5, 0.5}, {0.9, 0.5}};
  design.legs = {Leg::flat(1000, 0), Leg::up(500, 5), Leg::down(500, 5), Leg::flat(2000, 0)};
  design.splits = {SplitDesign{0.225, 0.375, {{0.45, 0.6}}, {}, {}, {}}};
  design.metresPerUnit = 5000.0;
  design.startHeight = 12;
  design.river = {{0.1, 0.2}, {0.9, 0.2}};
  design.riverWidth = 30;
  const std::shared_ptr<const MapLap> lap = MapLap::of(design);
  // The base course is ignored for a true-scale design: the lap decides.
  const RouteMap map = RouteMap::build(routeCourse({testing::roadSegment(123, 0)}), design, 1.5);

  EXPECT_TRUE(map.wraps);
  EXPECT_EQ(map.relief, 1.5);
  EXPECT_EQ(map.main.length, lap->length);
  EXPECT_EQ(map.main.h[0], 18.0f);
  EXPECT_EQ(map.lapForkCount, static_cast<int>(lap->forks.size()));
  EXPECT_EQ(map.lapForkTemplates, lap->forks);
  ASSERT_EQ(lap->forks.size(), 1u);
  const CourseFork& fork = lap->forks[0];
  ASSERT_EQ(map.branches.count(fork.id), 1u);
  const RoutePolyline& branch = map.branches.at(fork.id);
  EXPECT_EQ(branch.xz.front(), map.main.position(fork.start));
  EXPECT_NEAR(branch.h.front(), map.main.height(fork.start), 1e-3);
  EXPECT_NEAR(branch.h.back(), map.main.height(fork.start + fork.mainLength), 1e-3);

  // The river is filled in to at most 20 m between points.
  EXPECT_EQ(map.riverHalfWidth, 15);
  ASSERT_GE(map.river.size(), 2u);
  EXPECT_EQ(map.river.front(), map.world({0.1, 0.2}));
  EXPECT_EQ(map.river.back(), map.world({0.9, 0.2}));
  for (std::size_t k = 1; k < map.river.size(); ++k) {
    EXPECT_LE(routeDistance(map.river[k], map.river[k - 1]), 40.0) << k;
  }
}

}  // namespace
}  // namespace rivok
