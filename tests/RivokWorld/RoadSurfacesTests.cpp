#include "RivokWorld/Model/RoadSurfaces.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "RivokWorld/Model/WorldModel.hpp"

namespace rivok {
namespace {

// A road along the x axis at z = 0 through the given x values.
TerrainWorld::Road surfacedRoad(std::string name, std::string a, std::string b, std::vector<float> xs,
                                RoadSurface surface, std::string kind = "road") {
  TerrainWorld::Road road;
  road.name = std::move(name);
  road.kind = std::move(kind);
  road.a = std::move(a);
  road.b = std::move(b);
  for (const float x : xs) road.pts.push_back({x, 0, 0});
  road.surface = surface;
  return road;
}

TerrainWorld surfacedLand(std::vector<TerrainWorld::Road> roads) {
  TerrainWorld land;
  land.roads = std::move(roads);
  land.k = 1;
  return land;
}

Course surfacesCourse() {
  Segment flat;
  flat.length = 1000;
  flat.estDuration = 100;
  return Course("Surfaces", "", CourseRequest{}, {flat}, {}, std::nullopt);
}

std::vector<float> trackXs(const RoadSurfaces::Track& track) {
  std::vector<float> xs;
  for (const Float2& p : track.pts) xs.push_back(p.x);
  return xs;
}

TEST(RoadSurfacesTest, BuildsTracksOnlyForSurfacedRoadsAndBridgeDecks) {
  TerrainWorld land = surfacedLand({
      surfacedRoad("Main", "A", "B", {0, 10, 20}, RoadSurface::tarmac),
      surfacedRoad("Deck", "B", "C", {20, 30, 40, 50}, RoadSurface::tarmac, "bridge"),
      surfacedRoad("Pier", "C", "D", {50, 60, 70, 80}, RoadSurface::boardwalk, "bridge"),
      surfacedRoad("Stub", "D", "E", {80}, RoadSurface::gravel),
  });
  land.k = 2;
  land.villages.push_back({"Ashby", {"hamlet"}, {5, 6}, 50, 12});
  land.villages.push_back({"Byfield", {"hamlet"}, {9, 9}, 50, std::nullopt});

  const RoadSurfaces surfaces = RoadSurfaces::build(land);
  ASSERT_EQ(surfaces.tracks.size(), 2u);
  // Bridges keep every point: a tarmac deck is concrete, any other deck its own surface.
  EXPECT_EQ(surfaces.tracks[0].kind, RoadSurface::concrete);
  EXPECT_EQ(trackXs(surfaces.tracks[0]), (std::vector<float>{20, 30, 40, 50}));
  EXPECT_EQ(surfaces.tracks[0].lo, (Float2{20, 0}));
  EXPECT_EQ(surfaces.tracks[0].hi, (Float2{50, 0}));
  EXPECT_EQ(surfaces.tracks[1].kind, RoadSurface::boardwalk);
  EXPECT_EQ(trackXs(surfaces.tracks[1]), (std::vector<float>{50, 60, 70, 80}));
  ASSERT_EQ(surfaces.squares.size(), 1u);
  EXPECT_EQ(surfaces.squares[0].first, (Float2{5, 6}));
  EXPECT_EQ(surfaces.squares[0].second, 12.0f);
  EXPECT_EQ(surfaces.reach, 14.0f);
}

TEST(RoadSurfacesTest, TrimsLaneEndsThatDoNotContinue) {
  const std::vector<float> four{0, 10, 20, 30};
  struct Case {
    const char* what;
    std::vector<TerrainWorld::Road> neighbours;
    std::vector<float> lane;
    std::vector<float> kept;
  };
  const std::vector<Case> cases{
      {"both ends free", {}, four, {10, 20}},
      {"continued at both ends",
       {surfacedRoad("Lane", "W", "A", {-20, 0}, RoadSurface::gravel),
        surfacedRoad("Lane", "B", "E", {30, 50}, RoadSurface::gravel)},
       four,
       {0, 10, 20, 30}},
      {"continued at the end only",
       {surfacedRoad("Lane", "E", "B", {50, 30}, RoadSurface::gravel)},
       four,
       {10, 20, 30}},
      {"a neighbour of another surface",
       {surfacedRoad("Lane", "B", "E", {30, 50}, RoadSurface::cobbles)},
       four,
       {10, 20}},
      {"a neighbour of another name",
       {surfacedRoad("Track", "B", "E", {30, 50}, RoadSurface::gravel)},
       four,
       {10, 20}},
      {"a copy of the lane itself",
       {surfacedRoad("Lane", "A", "B", {0, 30}, RoadSurface::gravel)},
       four,
       {10, 20}},
      {"three points keep all", {}, {0, 10, 20}, {0, 10, 20}},
      {"at most three points a side", {}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    std::vector<TerrainWorld::Road> roads{surfacedRoad("Lane", "A", "B", c.lane, RoadSurface::gravel)};
    roads.insert(roads.end(), c.neighbours.begin(), c.neighbours.end());
    const RoadSurfaces surfaces = RoadSurfaces::build(surfacedLand(roads));
    ASSERT_FALSE(surfaces.tracks.empty()) << c.what;
    EXPECT_EQ(trackXs(surfaces.tracks[0]), c.kept) << c.what;
  }
}

TEST(RoadSurfacesTest, GravelGivesWayToLaterTracksAndSquares) {
  RoadSurfaces surfaces;
  surfaces.reach = 7;
  surfaces.tracks.push_back({{{0, 0}, {100, 0}}, {0, 0}, {100, 0}, RoadSurface::gravel});
  surfaces.tracks.push_back({{{50, -20}, {50, 20}}, {50, -20}, {50, 20}, RoadSurface::boardwalk});
  surfaces.squares.push_back({{80, 0}, 10});

  EXPECT_EQ(surfaces.kind({20, 6.9f}), RoadSurface::gravel);
  EXPECT_EQ(surfaces.kind({20, 7}), RoadSurface::tarmac);     // reach is exclusive
  EXPECT_EQ(surfaces.kind({-6.9f, 0}), RoadSurface::gravel);  // past the end, within reach of it
  EXPECT_EQ(surfaces.kind({50, 0}), RoadSurface::boardwalk);
  EXPECT_EQ(surfaces.kind({85, 0}), RoadSurface::cobbles);
  EXPECT_EQ(surfaces.kind({90, 0}), RoadSurface::gravel);  // on the rim is outside
  EXPECT_EQ(surfaces.kind({80, 30}), RoadSurface::tarmac);

  // A surfaced track answers before any square does.
  surfaces.squares.push_back({{50, 15}, 10});
  EXPECT_EQ(surfaces.kind({50, 15}), RoadSurface::boardwalk);
}

TEST(RoadSurfacesTest, WorldAnswersTarmacWithoutTerrain) {
  WorldModel world(surfacesCourse());
  RoadSurfaces surfaces;
  surfaces.reach = 7;
  surfaces.tracks.push_back({{{0, 0}, {100, 0}}, {0, 0}, {100, 0}, RoadSurface::gravel});
  world.surfaces = surfaces;
  EXPECT_EQ(world.roadSurface({50, 0}, std::nullopt), RoadSurface::tarmac);
}

// A gravel road along x, a tunnel crossing it at x = 50 and a bridge of the
// main line over itself at (200, 0), rising 10 m (deck half 37.8 m).
struct SurfacedWorld {
  WorldModel world{surfacesCourse()};

  SurfacedWorld() {
    TerrainWorld land = surfacedLand({surfacedRoad("Lane", "A", "B", {-100, 300}, RoadSurface::gravel)});
    land.tunnels.push_back({{50, -30}, {50, 30}});
    land.tunnelBounds = TerrainWorld::spanBounds(land.tunnels);
    world.surfaces = RoadSurfaces::build(land);
    world.land = std::move(land);
    RouteMap::Crossing bridge;
    bridge.point = {200, 0};
    bridge.lowHeight = 5;
    bridge.highHeight = 15;
    RouteMap::Crossing dip = bridge;  // a rise of 4 m is no bridge
    dip.point = {-50, 0};
    dip.highHeight = 9;
    world.route.crossings = {dip, bridge};
  }
};

TEST(RoadSurfacesTest, WorldKeepsTarmacInTunnels) {
  const SurfacedWorld w;
  EXPECT_EQ(w.world.roadSurface({58.9f, 0}, std::nullopt), RoadSurface::tarmac);
  EXPECT_EQ(w.world.roadSurface({59.1f, 0}, std::nullopt), RoadSurface::gravel);
}

TEST(RoadSurfacesTest, WorldTellsBridgeDecksFromTheRoadBelow) {
  const SurfacedWorld w;
  const Float2 nearDeck{230, 0};
  EXPECT_EQ(w.world.roadSurface(nearDeck, std::nullopt), RoadSurface::concrete);
  EXPECT_EQ(w.world.roadSurface(nearDeck, 7.6f), RoadSurface::concrete);
  EXPECT_EQ(w.world.roadSurface(nearDeck, 7.5f), RoadSurface::gravel);
  EXPECT_EQ(w.world.roadSurface(nearDeck, 5.0f), RoadSurface::gravel);
  EXPECT_EQ(w.world.roadSurface({238, 0}, std::nullopt), RoadSurface::gravel);
  EXPECT_EQ(w.world.roadSurface({-50, 0}, std::nullopt), RoadSurface::gravel);
}

}  // namespace
}  // namespace rivok
