#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "RivokCore/Maps/MapLibrary.hpp"
#include "RivokCore/Maps/RouteDesign.hpp"
#include "RivokCore/Vocabulary/Atmosphere.hpp"
#include "RivokWorld/Model/WorldModel.hpp"
#include "RivokWorld/Noise/Noise.hpp"

namespace rivok {
namespace {

Float3 looksHex(std::uint32_t packed) {
  return Atmosphere::lin(packed);
}

void expectNearColour(Float3 actual, Float3 expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
  EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

bool colourBetween(Float3 c, Float3 a, Float3 b) {
  const auto within = [](float v, float p, float q) {
    return std::min(p, q) - 1e-6f <= v && v <= std::max(p, q) + 1e-6f;
  };
  return within(c.x, a.x, b.x) && within(c.y, a.y, b.y) && within(c.z, a.z, b.z);
}

Course looksCourse(std::vector<CourseFork> forks = {}, std::string mapID = "auto") {
  Segment flat;
  flat.length = 10000;
  flat.targetPct = 0.6;
  flat.estDuration = 1200;
  CourseRequest request;
  request.mapID = std::move(mapID);
  return Course("Looks", "", request, {flat}, std::move(forks), std::nullopt);
}

WorldModel::Ground looksGround(std::vector<std::pair<Biome, float>> weights, float h = 50,
                               float roadDist = 100) {
  WorldModel::Ground g;
  g.h = h;
  g.roadDist = roadDist;
  for (const auto& [biome, weight] : weights) g.weights[static_cast<std::size_t>(biome)] = weight;
  return g;
}

// A lap of 10 km whose zones give the road two looks of their own.
WorldModel zonedWorld(std::vector<CourseFork> forks = {}, std::string mapID = "auto") {
  WorldModel world(looksCourse(std::move(forks), std::move(mapID)));
  world.route.main.length = 10000;
  MapTheme theme;
  const auto zone = [](double from, double to, std::uint32_t road, std::optional<std::uint32_t> lines) {
    MapTheme::Zone z;
    z.route = "lap";
    z.from = from;
    z.to = to;
    z.look->road.color = road;
    z.look->road.lines = lines;
    return z;
  };
  theme.zones = {zone(0.25, 0.3, 0x202020, 0x00FF00), zone(0.5, 0.6, 0x404040, std::nullopt)};
  world.zones = ThemeZones::make(theme, "lap", 10000);
  return world;
}

TEST(GroundLooksTest, BiomesBlendByTheirShareOfAllWeights) {
  WorldModel world(looksCourse());
  world.seed = 3;
  // No weight at all: nothing to blend, nothing to divide by.
  const WorldModel::Look none = world.groundLook(looksGround({}), 10, 20, 0.1f, 1);
  EXPECT_EQ(none.colour, (Float3{0, 0, 0}));
  EXPECT_EQ(none.surface, (Float2{0, 0}));

  // A weight at or below 0.015 is not drawn but still counts in the sum.
  const WorldModel::Ground g =
      looksGround({{Biome::forest, 0.6f}, {Biome::grid, 0.39f}, {Biome::desert, 0.01f}});
  const WorldModel::Look forest = world.biomeLook(Biome::forest, g, 10, 20, 0.1f, 1);
  const WorldModel::Look grid = world.biomeLook(Biome::grid, g, 10, 20, 0.1f, 1);
  const WorldModel::Look blend = world.groundLook(g, 10, 20, 0.1f, 1);
  expectNearColour(blend.colour, forest.colour * 0.6f + grid.colour * 0.39f, "forest and grid");
  EXPECT_NEAR(blend.surface.x, 0.6f * forest.surface.x + 0.39f * grid.surface.x, 1e-6f);
  EXPECT_NEAR(blend.surface.y, 0.6f * forest.surface.y + 0.39f * grid.surface.y, 1e-6f);
}

TEST(GroundLooksTest, SteepSnowIsRockAndGentleSnowIsSnow) {
  WorldModel world(looksCourse());
  const WorldModel::Ground g = looksGround({{Biome::snow, 1}});
  const WorldModel::Look steep = world.groundLook(g, 5, 5, 0.6f, 1);
  EXPECT_EQ(steep.surface, (Float2{0.5f, 0}));
  EXPECT_TRUE(colourBetween(steep.colour, looksHex(0x5D5F66), looksHex(0x40424A)));
  const WorldModel::Look gentle = world.groundLook(g, 5, 5, 0.5f, 1);
  EXPECT_EQ(gentle.surface, (Float2{-1, 0}));
  EXPECT_TRUE(colourBetween(gentle.colour, looksHex(0xF4F8FC), looksHex(0xD6E4F4)));
}

TEST(GroundLooksTest, SteepDesertTakesABandOfThePaletteAtAnyHeight) {
  WorldModel world(looksCourse());
  const std::vector<Float3> bands = {looksHex(0xF0C987), looksHex(0xE39A5A), looksHex(0xC9693C),
                                     looksHex(0xB4523A), looksHex(0xE7B27C), looksHex(0xD27A48)};
  std::vector<bool> used(bands.size());
  for (const float h : {-1e30f, -5000.0f, -1.0f, 0.0f, 7.0f, 20.0f, 31.0f, 44.0f, 60.0f, 1e30f,
                        std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    const WorldModel::Look look = world.biomeLook(Biome::desert, looksGround({}, h), 3, 4, 0.5f, 1);
    const auto found = std::find(bands.begin(), bands.end(), look.colour);
    ASSERT_NE(found, bands.end()) << h;
    used[static_cast<std::size_t>(found - bands.begin())] = true;
  }
  EXPECT_GE(std::count(used.begin(), used.end(), true), 4);
}

TEST(GroundLooksTest, CityGroundByDistanceFromTheStreet) {
  WorldModel world(looksCourse());
  world.seed = 17;
  CityWorld city;
  // A street along z = 0, 5 m either side; houses with gardens north of it.
  city.streets = StreetIndex({StreetIndex::Street{{{-200, 0}, {200, 0}}, 5}});
  const std::vector<Float2> block = {{-100, 0}, {100, 0}, {100, 60}, {-100, 60}};
  city.houseGround = GroundMask({block}, 0, 1);
  city.gardens = PolygonIndex({GroundPolygon(block)}, 40);
  world.city = city;

  const float x = 13.3f;
  const auto u23At = [&](float z) {
    return 0.5f + 0.5f * Noise::gradient(x / 23, z / 23, world.seed + 311u);
  };
  const auto pavement = [&](float z) { return mix(looksHex(0x9A968E), looksHex(0xB3AFA6), u23At(z)); };
  const auto lookAt = [&](float z) {
    return world.groundLook(looksGround({{Biome::city, 1}}, 50, 40), x, z, 0, 1);
  };

  const WorldModel::Look kerb = lookAt(5.5f);
  expectNearColour(kerb.colour, mix(pavement(5.5f), looksHex(0xC8C4BA), 0.5f), "0.5 m past the street: kerb");
  EXPECT_EQ(kerb.surface, (Float2{0.5f, -1}));
  const WorldModel::Look walk = lookAt(6);
  expectNearColour(walk.colour, pavement(6), "1 m past the street: pavement, garden or not");
  EXPECT_EQ(walk.surface, (Float2{0.5f, -1}));
  const WorldModel::Look garden = lookAt(8);
  EXPECT_TRUE(garden.surface == (Float2{0, 0}) || garden.surface == (Float2{0.35f, -0.7f}))
      << "3 m past the street: the garden";
  const WorldModel::Look street = lookAt(2);
  EXPECT_EQ(street.surface, (Float2{0.5f, -1}));
  EXPECT_TRUE(colourBetween(street.colour, looksHex(0x44464C), looksHex(0x4E5057)));
}

TEST(GroundLooksTest, LakeShoresAndRiverBanksTakeTheirOwnColours) {
  WorldModel world(looksCourse());
  const WorldModel::Ground g = looksGround({{Biome::forest, 1}}, 50, 40);
  const WorldModel::Look bare = world.groundLook(g, 0, 0, 0.1f, 1);
  // A lake 100 m square whose bank is sand-coloured; a second lake has no shore colour.
  const Float3 shore{0.8f, 0.7f, 0.1f};
  world.lakes = PolygonIndex({GroundPolygon({{-50, -50}, {50, -50}, {50, 50}, {-50, 50}}),
                              GroundPolygon({{200, -50}, {300, -50}, {300, 50}, {200, 50}})},
                             120);
  world.lakeBanks = {TerrainWorld::Lake{0, 8, 1.2f, shore}, TerrainWorld::Lake{}};
  const auto at = [&](float x) { return world.groundLook(g, x, 0, 0.1f, 1); };
  expectNearColour(at(51).colour, shore, "1 m from the shore");
  EXPECT_EQ(at(51).surface, (Float2{0.5f, 0}));
  EXPECT_EQ(at(62.5f), world.biomeLook(Biome::forest, g, 62.5f, 0, 0.1f, 1)) << "12.5 m out";
  EXPECT_TRUE(colourBetween(at(57).colour, shore, world.biomeLook(Biome::forest, g, 57, 0, 0.1f, 1).colour));
  EXPECT_EQ(at(199), world.biomeLook(Biome::forest, g, 199, 0, 0.1f, 1)) << "no shore colour, no shore";
  world.lakeBanks.clear();
  EXPECT_EQ(world.groundLook(g, 51, 0, 0.1f, 1), world.biomeLook(Biome::forest, g, 51, 0, 0.1f, 1));

  // A river 10 m either side, its bank mud out to 7 m beyond the water's
  // half width and fading by 11 m; without a river nothing changes.
  world.route.riverHalfWidth = 10;
  world.fields.origin = {-500, -500};
  world.fields.cell = 1000;
  world.fields.base = {0, 0, 0, 0};
  world.fields.weights.assign(4, {});
  world.fields.sea = {0, 0, 0, 0};
  world.fields.roadDist = {40, 40, 40, 40};
  world.fields.riverDist = {6, 6, 6, 6};
  const WorldModel::Look bank = world.groundLook(g, 0, 0, 0.1f, 1);
  expectNearColour(bank.colour, looksHex(0x6A5F52), "river bank");
  EXPECT_NEAR(bank.surface.x, 0.5f, 1e-6f);
  EXPECT_NEAR(bank.surface.y, 0, 1e-6f);
  world.fields.riverDist = {11, 11, 11, 11};
  EXPECT_EQ(world.groundLook(g, 0, 0, 0.1f, 1), bare);
}

TEST(GroundLooksTest, TexturedGroundKeepsOnlyTheBrightness) {
  WorldModel world(looksCourse());
  world.groundTextured = true;
  world.groundTint = Float3{0.5f, 0.25f, 1};
  // No biome: luminance 0, so the tint at 0.72; no verge on textured ground.
  const WorldModel::Look look = world.groundLook(looksGround({}, 50, 7), 1, 1, 0, 1);
  expectNearColour(look.colour, Float3{0.36f, 0.18f, 0.72f}, "tint × 0.72");
  EXPECT_EQ(look.surface, (Float2{0, 0}));
}

TEST(GroundLooksTest, TheRoadShoulderTakesTheRoadsColour) {
  WorldModel world(looksCourse());
  const WorldModel::Ground onRoad = looksGround({{Biome::forest, 1}}, 50, 0);
  // Without a terrain world the shoulder is tarmac of the dominant biome, and
  // its surface the verge's.
  const WorldModel::Look plain = world.groundLook(onRoad, 1, 1, 0, 1);
  expectNearColour(plain.colour, looksHex(0x3C3E46), "forest tarmac");
  EXPECT_NEAR(plain.surface.x, 0, 1e-6f);
  EXPECT_NEAR(plain.surface.y, -0.5f, 1e-6f);
  world.roadTint = Float3{0.9f, 0.1f, 0.1f};
  expectNearColour(world.groundLook(onRoad, 1, 1, 0, 1).colour, *world.roadTint, "the theme's road");
  // Beyond 8.2 m neither verge nor shoulder shows.
  const WorldModel::Ground away = looksGround({{Biome::forest, 1}}, 50, 8.3f);
  EXPECT_EQ(world.groundLook(away, 1, 1, 0, 1), world.biomeLook(Biome::forest, away, 1, 1, 0, 1));
}

TEST(GroundLooksTest, VergeColours) {
  struct Case {
    Biome biome;
    bool above;
    std::uint32_t hex;
  };
  for (const Case& c : std::vector<Case>{{Biome::coast, false, 0xE2D2A8},
                                         {Biome::alpine, false, 0x9E9584},
                                         {Biome::alpine, true, 0xF0F4F8},
                                         {Biome::village, true, 0x9E9584},
                                         {Biome::grid, false, 0x1A0A30},
                                         {Biome::mars, false, 0x9A5A3A}}) {
    EXPECT_EQ(WorldModel::vergeColor(c.biome, c.above), looksHex(c.hex)) << static_cast<int>(c.biome);
  }
}

TEST(RoadLooksTest, RoadColoursBySurfaceAndBiome) {
  WorldModel world(looksCourse());
  struct Case {
    RoadSurface surface;
    Biome biome;
    std::uint32_t hex;
  };
  for (const Case& c : std::vector<Case>{{RoadSurface::cobbles, Biome::snow, 0x9A9890},
                                         {RoadSurface::cobbles, Biome::coast, 0xCFC4AE},
                                         {RoadSurface::tarmac, Biome::grid, 0x0E0920},
                                         {RoadSurface::gravel, Biome::forest, 0xA69678},
                                         {RoadSurface::boardwalk, Biome::mars, 0x8C735A},
                                         {RoadSurface::concrete, Biome::desert, 0x93918A}}) {
    EXPECT_EQ(world.roadColour(c.surface, c.biome), looksHex(c.hex));
  }
  world.roadTint = Float3{0.1f, 0.2f, 0.3f};
  EXPECT_EQ(world.roadColour(RoadSurface::cobbles, Biome::snow), *world.roadTint);
  EXPECT_EQ(world.roadColour(RoadSurface::gravel, Biome::mars), *world.roadTint);
}

TEST(RoadLooksTest, ZoneSlotsPreferTheirOwnTint) {
  WorldModel world(looksCourse());
  const Float3 first{0.5f, 0, 0};
  world.zoneRoadTints = {first, std::nullopt};
  const Float3 plain = world.roadColour(RoadSurface::tarmac, Biome::coast);
  EXPECT_EQ(world.roadColour(RoadSurface::tarmac, Biome::coast, 1), first);
  EXPECT_EQ(world.roadColour(RoadSurface::tarmac, Biome::coast, 0), plain);
  EXPECT_EQ(world.roadColour(RoadSurface::tarmac, Biome::coast, 2), plain);
  EXPECT_EQ(world.roadColour(RoadSurface::tarmac, Biome::coast, 3), plain);
  EXPECT_EQ(world.roadColour(RoadSurface::tarmac, Biome::coast, -1), plain);
}

TEST(RoadLooksTest, BranchesMapOntoTheStretchTheyReplace) {
  CourseFork fork;
  fork.id = 4;
  fork.baseStart = 12500;  // the second lap: folded to 2500
  fork.mainLength = 1000;
  fork.altLength = 800;
  CourseFork empty;
  empty.id = 5;
  empty.altLength = 0;
  WorldModel world = zonedWorld({fork, empty});
  EXPECT_DOUBLE_EQ(world.lapS(4, 400), 3000);
  EXPECT_DOUBLE_EQ(world.lapS(-1, 400), 400);
  EXPECT_DOUBLE_EQ(world.lapS(5, 400), 400);
  EXPECT_DOUBLE_EQ(world.lapS(9, 400), 400);

  // The zone from 2500 to 3000 m gives slot 1, on the branch too; extra roads keep slot 0.
  EXPECT_EQ(world.roadSlot(-1, 2700), 1);
  EXPECT_EQ(world.roadSlot(4, 300), 1);
  EXPECT_EQ(world.roadSlot(-1, 5500), 2);
  EXPECT_EQ(world.roadSlot(-1, 4000), 0);
  EXPECT_EQ(world.roadSlot(1000, 2700), 0);
  world.zones.reset();
  EXPECT_EQ(world.roadSlot(-1, 2700), 0);
  world.route.main.length = 0;
  EXPECT_DOUBLE_EQ(world.lapS(4, 400), 400);
}

TEST(RoadLooksTest, TheNextRoadEdgeAhead) {
  const WorldModel world = zonedWorld();
  // Edges at 2500, 3000, 5000 and 6000 m of each 10 km lap.
  ASSERT_EQ(2500 - 0.05 + 0.05, 2500.0);
  EXPECT_EQ(world.roadEdge(-1, 2500 - 0.05), std::nullopt);
  EXPECT_EQ(world.roadEdge(-1, 2500 - 3.9), std::optional<double>(2500));
  EXPECT_EQ(world.roadEdge(-1, 2500 - 4.1), std::nullopt);
  EXPECT_EQ(world.roadEdge(-1, 22998), std::optional<double>(23000));
  EXPECT_EQ(world.roadEdge(4, 2498), std::nullopt) << "only the main route";

  // A zone over the start line: its edge at 0 is found from the lap's end.
  WorldModel wrapped(looksCourse());
  wrapped.route.main.length = 10000;
  MapTheme theme;
  MapTheme::Zone zone;
  zone.route = "lap";
  zone.from = 0;
  zone.to = 0.1;
  zone.look->road.color = 0x112233;
  theme.zones = {zone};
  wrapped.zones = ThemeZones::make(theme, "lap", 10000);
  EXPECT_EQ(wrapped.roadEdge(-1, 9998), std::optional<double>(10000));
  EXPECT_EQ(wrapped.roadEdge(-1, 19999), std::optional<double>(20000));
}

TEST(RoadLooksTest, MarkingsComeFromTheZoneOrTheTheme) {
  RouteDesign design;
  design.id = "looks-lines";
  design.theme.emplace();
  design.theme->road.lines = 0xFFFFFF;
  RouteDesign plain;
  plain.id = "looks-plain";
  MapLibrary::addDownloaded({design, plain});
  CourseFork fork;
  fork.id = 2;
  fork.baseStart = 2500;
  fork.mainLength = 500;
  fork.altLength = 500;
  const WorldModel world = zonedWorld({fork}, "looks-lines");

  EXPECT_EQ(world.roadLines(-1, 2700), Atmosphere::lin(0x00FF00, 1.6f)) << "the zone's own lines";
  EXPECT_EQ(world.roadLines(2, 200), Atmosphere::lin(0x00FF00, 1.6f)) << "on a branch beside the zone";
  EXPECT_EQ(world.roadLines(-1, 5500), Atmosphere::lin(0xFFFFFF, 1.6f))
      << "a zone without lines: the theme's";
  EXPECT_EQ(world.roadLines(-1, 100), Atmosphere::lin(0xFFFFFF, 1.6f));
  EXPECT_EQ(world.roadLines(1000, 100), std::nullopt) << "extra roads have no markings";
  EXPECT_EQ(zonedWorld({}, "looks-plain").roadLines(-1, 2700), std::nullopt) << "no theme";
  MapLibrary::removeDownloaded();
}

}  // namespace
}  // namespace rivok
