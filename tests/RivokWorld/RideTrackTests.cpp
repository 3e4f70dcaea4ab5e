#include "RivokWorld/Track/RideTrack.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RivokPlatform/Time/VirtualTime.hpp"

namespace rivok {
namespace {

Course trackCourse(double length, bool isLap = false) {
  Segment flat;
  flat.length = length;
  flat.targetPct = 0.6;
  flat.estDuration = length / 8;
  CourseRequest request;
  request.isLap = isLap;
  return Course("Track", "", request, {flat}, {}, std::nullopt);
}

// A straight road from the design's origin along one axis, one unit long.
RouteDesign straightDesign(Double2 end) {
  RouteDesign design;
  design.id = "ride-track-straight";
  design.points = {{0, 0}, {end.x * 0.5, end.y * 0.5}, end};
  return design;
}

// Both halves of the build in virtual time: the background jobs wait in a
// queue until the test runs them, and the hand-over waits in the scheduler.
struct TrackRig {
  VirtualClock clock;
  VirtualScheduler main{clock};
  std::deque<Task> jobs;

  std::shared_ptr<RideTrack> make(const Course& course, const RouteDesign& design) {
    return RideTrack::make(course, design, main, [this](Task job) { jobs.push_back(std::move(job)); });
  }
  void runJobs() {
    while (!jobs.empty()) {
      Task job = std::move(jobs.front());
      jobs.pop_front();
      job();
    }
  }
  std::shared_ptr<RideTrack> built(const Course& course, const RouteDesign& design) {
    auto track = make(course, design);
    runJobs();
    main.runUntilIdle();
    return track;
  }
};

TEST(RideTrack, HasNoCoordinatesUntilTheBuildReachesTheMainThread) {
  TrackRig rig;
  const Course course = trackCourse(4000);
  const auto track = rig.make(course, straightDesign({1, 0}));
  EXPECT_EQ(track->coordinate(1000, course), std::nullopt);
  ASSERT_EQ(rig.jobs.size(), 1u);

  rig.runJobs();
  EXPECT_EQ(track->coordinate(-1, 1000), std::nullopt);
  EXPECT_EQ(rig.main.runUntilIdle(), 1u);
  ASSERT_NE(track->map(), nullptr);
  EXPECT_TRUE(track->coordinate(1000, course).has_value());
  EXPECT_EQ(track->map()->route, RouteMap::build(course, straightDesign({1, 0}), RouteMap::launchRelief()));
}

TEST(RideTrack, ATrackDroppedBeforeItsMapArrivesTakesNothing) {
  TrackRig rig;
  const Course course = trackCourse(4000);

  auto early = rig.make(course, straightDesign({1, 0}));
  std::weak_ptr<RideTrack> earlyGone = early;
  early.reset();
  EXPECT_TRUE(earlyGone.expired());
  rig.runJobs();
  EXPECT_EQ(rig.main.pendingCount(), 0u);

  auto late = rig.make(course, straightDesign({1, 0}));
  rig.runJobs();
  late.reset();
  EXPECT_EQ(rig.main.pendingCount(), 0u);
  EXPECT_EQ(rig.main.runUntilIdle(), 0u);
}

TEST(RideTrack, MetresFromTheDesignOriginBecomeDegreesFromItsGeographicPoint) {
  TrackRig rig;
  struct Case {
    Double2 direction;
    Double2 expected;
  };
  // Without a geographic origin the design's origin lies at 32° N, 47° W.
  const std::vector<Case> cases = {
      {{1, 0}, {32.0, -46.989407}},
      {{0, 1}, {31.990956, -47.0}},
  };
  for (const Case& c : cases) {
    const Course course = trackCourse(4000);
    const auto track = rig.built(course, straightDesign(c.direction));
    ASSERT_NE(track->map(), nullptr);
    EXPECT_EQ(track->coordinate(1000, course), c.expected);
    EXPECT_EQ(track->coordinate(-1, 1000), c.expected);
    EXPECT_EQ(track->coordinate(-1, 0), (Double2{32.0, -47.0}));
  }
}

TEST(RideTrack, LapsFoldOnAWrappingMap) {
  TrackRig rig;
  const Course course = trackCourse(4000, true);
  const auto track = rig.built(course, straightDesign({1, 0}));
  ASSERT_TRUE(track->map()->route.wraps);
  const double lap = track->map()->route.main.length;
  EXPECT_EQ(track->coordinate(-1, lap + 5), track->coordinate(-1, 5));
  EXPECT_EQ(track->coordinate(lap + 1005, course), track->coordinate(1005, course));
  EXPECT_NE(track->coordinate(-1, 5), track->coordinate(-1, 1005));
}

TEST(RideTrack, TheFrameTakesTheDesignsGeographicAndDataOrigins) {
  RouteDesign design = straightDesign({1, 0});
  const RouteMap route = RouteMap::build(trackCourse(4000), design, 1);
  const RideTrack::MapGeo plain = RideTrack::MapGeo::make(route, design);
  EXPECT_EQ(plain, (RideTrack::MapGeo{{32.0, -47.0}, route.scale, route.centre, {0, 0}, route.scale}));

  design.geoOrigin = Double2{51.5, -0.1};
  design.dataFile = "city.json";
  design.dataLo = {100, 200};
  design.dataSize = 2;
  const RideTrack::MapGeo geo = RideTrack::MapGeo::make(route, design);
  EXPECT_EQ(geo, (RideTrack::MapGeo{{51.5, -0.1}, route.scale, route.centre, {100, 200}, 2}));

  // Data metres (108, 208) east and south of the origin; six decimals.
  const RideTrack::MapGeo frame{{51.5, -0.1}, 4, {10, 20}, {100, 200}, 2};
  EXPECT_EQ(frame.coordinate(6, -4), (Double2{51.498119, -0.098442}));
}

}  // namespace
}  // namespace rivok
