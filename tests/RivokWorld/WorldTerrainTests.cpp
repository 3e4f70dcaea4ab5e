#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "RivokWorld/Model/WorldModel.hpp"

namespace rivok {
namespace {

Course forwardingCourse() {
  Segment flat;
  flat.length = 1000;
  flat.estDuration = 100;
  return Course("Forwarding", "", CourseRequest{}, {flat}, {}, std::nullopt);
}

TEST(WorldTerrainTest, WorldWithoutTerrainAnswersNothingThere) {
  const WorldModel world(forwardingCourse());
  const Float2 p{10, 20};
  EXPECT_FALSE(world.tunnelFrame(p));
  EXPECT_FALSE(world.tubeFrame(p));
  EXPECT_FALSE(world.bridgeFrame(p));
  EXPECT_FALSE(world.inTunnel(p, 1e9f));
  EXPECT_FALSE(world.onBridge(p, 1e9f));
  EXPECT_FALSE(world.inSpan(p, 1e9f));
  EXPECT_EQ(world.shoreDistance(p, 250), 250.0f);
  EXPECT_TRUE(world.coastlines().empty());
  EXPECT_FALSE(world.hasNetwork());
  EXPECT_FALSE(world.terrainBounds());
  EXPECT_TRUE(world.villages().empty());
  EXPECT_FALSE(world.village(p));
  EXPECT_FALSE(world.inVillage(p));
  EXPECT_FALSE(world.nearVillage(p, 1e9f));
  EXPECT_TRUE(world.regions().empty());
  EXPECT_FALSE(world.flavour(p));
  EXPECT_TRUE(world.networkRoads().empty());
  EXPECT_FALSE(world.hasSeaFloor());
  EXPECT_TRUE(world.islets().empty());
  EXPECT_EQ(world.islet(p), nullptr);
  EXPECT_EQ(world.reef(p, 100), 0.0f);
}

// A tunnel along x from 0 to 100 and a bridge named "Old Bridge" along z
// from 0 to 60 at x = 300.
struct ForwardingWorld {
  WorldModel world{forwardingCourse()};

  ForwardingWorld() {
    TerrainWorld land;
    land.tunnels = {{{0, 0}, {100, 0}}};
    land.tunnelBounds = TerrainWorld::spanBounds(land.tunnels);
    land.bridges = {{{300, 0}, {300, 60}}};
    land.bridgeNames = {"Old Bridge"};
    land.bridgeBounds = TerrainWorld::spanBounds(land.bridges);
    land.villages.push_back({"Ashby", {"hamlet"}, {0, 200}, 50, std::nullopt});
    land.lo = {-400, -400};
    land.hi = {700, 600};
    world.land = land;
  }
};

TEST(WorldTerrainTest, SpanFramesTellTunnelsFromTubesAndNameBridges) {
  const ForwardingWorld w;
  const auto inside = w.world.tunnelFrame({30, 2});
  ASSERT_TRUE(inside);
  EXPECT_EQ(inside->dir, (Float2{1, 0}));
  EXPECT_FLOAT_EQ(inside->toEnd, 30.0f);
  EXPECT_TRUE(w.world.tubeFrame({30, 2}));
  // Just past the mouth the road frame still holds, the tube does not.
  EXPECT_TRUE(w.world.tunnelFrame({-3, 0}));
  EXPECT_FALSE(w.world.tubeFrame({-3, 0}));

  const auto bridge = w.world.bridgeFrame({301, 45});
  ASSERT_TRUE(bridge);
  EXPECT_EQ(bridge->dir, (Float2{0, 1}));
  EXPECT_FLOAT_EQ(bridge->toEnd, 15.0f);
  EXPECT_EQ(bridge->name, "Old Bridge");
  EXPECT_FALSE(w.world.bridgeFrame({30, 2}));
}

TEST(WorldTerrainTest, SpanAndVillageQueriesForwardToTheTerrain) {
  const ForwardingWorld w;
  EXPECT_TRUE(w.world.inTunnel({50, 4}, 5));
  EXPECT_FALSE(w.world.onBridge({50, 4}, 5));
  EXPECT_TRUE(w.world.onBridge({304, 30}, 5));
  EXPECT_TRUE(w.world.inSpan({50, 4}, 5));
  EXPECT_TRUE(w.world.inSpan({304, 30}, 5));
  EXPECT_FALSE(w.world.inSpan({200, 30}, 5));

  EXPECT_TRUE(w.world.inVillage({0, 230}));
  EXPECT_FALSE(w.world.inVillage({0, 260}));
  EXPECT_TRUE(w.world.nearVillage({0, 260}, 10.5f));
  EXPECT_FALSE(w.world.nearVillage({0, 260}, 10));  // on the margin is not near
  EXPECT_EQ(w.world.terrainBounds(), (std::pair<Float2, Float2>{{-400, -400}, {700, 600}}));
  // A terrain without regions still has a flavour.
  EXPECT_EQ(w.world.flavour({0, 0}), TerrainWorld::Flavour::mediterranean);
}

TEST(WorldTerrainTest, NetworkAndSeaFloorNeedWhatTheyNameInTheTerrain) {
  ForwardingWorld w;
  EXPECT_FALSE(w.world.hasNetwork());
  EXPECT_FALSE(w.world.hasSeaFloor());
  w.world.land->roads.push_back({});
  EXPECT_TRUE(w.world.hasNetwork());
  w.world.land->coasts.push_back(GroundPolygon({{0, 0}, {10, 0}, {10, 10}}, "coast"));
  EXPECT_FALSE(w.world.hasSeaFloor());  // coasts without a height grid
  w.world.land->grid = HeightGrid{};
  EXPECT_TRUE(w.world.hasSeaFloor());
}

}  // namespace
}  // namespace rivok
