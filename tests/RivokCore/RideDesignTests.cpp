#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "RivokCore/Course/MapLap.hpp"
#include "RivokCore/Maps/MapFile.hpp"
#include "RivokCore/Maps/RouteDesign.hpp"

namespace rivok {
namespace {

MapRoute loopRoute(std::string id = "ridge") {
  MapRoute route;
  route.id = std::move(id);
  route.index = 4;
  route.name = "Ridge";
  route.blurb = "Up and over";
  route.points = {{100, 100}, {900, 100}, {900, 900}, {100, 900}};
  route.legs = {MapLeg{3000, 2, std::string("Top"), "road"}, MapLeg{200, 0, std::nullopt, "sprint"}};
  return route;
}

// A 1000 m world at (-500, 1000) with one route.
MapFile smallMap() {
  MapFile file;
  file.id = "hills";
  file.name = "Hills";
  file.world.box = MapBox{{-500, 1000}, 1000};
  file.routes = {loopRoute()};
  return file;
}

Data hash(std::initializer_list<std::uint8_t> bytes) { return Data(bytes); }

// MARK: Names

TEST(RideDesigns, DesignIdsTakeSixBytesOfTheHash) {
  const Data full = hash({0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f, 0x60, 0xff});
  EXPECT_EQ(MapFile::designID("ridge", full), "ridge@0a1b2c3d4e5f");
  EXPECT_EQ(MapFile::designID("ridge", hash({0xab, 0x00, 0x01})), "ridge@ab0001");
  EXPECT_EQ(MapFile::designID("ridge", Data{}), "ridge@");
}

TEST(RideDesigns, BiomeFileNamesAreExactCaseNames) {
  for (const auto& entry : EnumTraits<Biome>::table) {
    EXPECT_EQ(biomeFromFileName(fileName(entry.first)), entry.first);
  }
  EXPECT_EQ(fileName(Biome::alpine), "alpine");
  EXPECT_EQ(biomeFromFileName("Forest"), std::nullopt);
  EXPECT_EQ(biomeFromFileName("forest "), std::nullopt);
  EXPECT_EQ(biomeFromFileName(""), std::nullopt);
}

TEST(RideDesigns, LegsConvertBothWaysAndUnknownKindsHaveNoDesignLeg) {
  const Leg sprint = Leg::sprint(250, std::string("Line"));
  const MapLeg mapSprint = MapFile::mapLeg(sprint);
  EXPECT_EQ(mapSprint, (MapLeg{250, 0, std::string("Line"), "sprint"}));
  EXPECT_EQ(MapFile::designLeg(mapSprint), sprint);
  EXPECT_EQ(MapFile::mapLeg(Leg::up(100, 5)).kind, "road");
  EXPECT_EQ(MapFile::designLeg(MapLeg{100, 3, std::nullopt, "climb"}), std::nullopt);
  EXPECT_EQ(MapFile::designLeg(MapLeg{100, 3, std::nullopt, "Road"}), std::nullopt);
}

TEST(RideDesigns, InSightIsStrictThreePercentOutside) {
  EXPECT_TRUE(MapFile::inSight({1.029, -0.029}));
  EXPECT_TRUE(MapFile::inSight({0.5, 0.5}));
  EXPECT_FALSE(MapFile::inSight({1.03, 0.5}));
  EXPECT_FALSE(MapFile::inSight({0.5, -0.03}));
  EXPECT_FALSE(MapFile::inSight({-0.03, 0.5}));
  EXPECT_FALSE(MapFile::inSight({0.5, 1.03}));
}

// MARK: One route

TEST(RideDesigns, FromMapFillsTheDesignFromRouteAndWorld) {
  MapFile file = smallMap();
  MapRoute& route = file.routes[0];
  route.scenery = {"coast", "Forest", "mars"};
  route.suits = {"TimeTrial", "timeTrial", "hilly"};
  route.legs.push_back(MapLeg{50, 9, std::nullopt, "climb"});
  route.forks = {MapFork{0.2, 0.4, {{400, 600}}, {MapLeg{10, 1, std::nullopt, "gravel"}, MapLeg{20, 2, std::nullopt, "road"}},
                         std::string("Cut"), {"n1"}}};
  route.wind = {MapWind{0.1, 0.3, 5, 270}};
  route.streets = {MapStreet{0.5, "High Street"}};
  route.nodes = {"a", "b"};
  route.startAt = 0.25;
  route.startHeight = 42;
  route.racing = false;
  route.labels = true;
  route.time = {TimeOfDay::night};
  route.weather = {Weather::rain};
  file.world.rivers = {MapWorld::River{std::nullopt, {{-500, 1000}, {500, 2000}}, 12},
                       MapWorld::River{std::nullopt, {{0, 1500}}, 30}};
  file.world.landmarks = {MapWorld::Landmark{"mill", {0, 1500}, 90},
                          MapWorld::Landmark{"far", {-530, 1500}, 0},     // unit -0.03: out
                          MapWorld::Landmark{"edge", {529, 1500}, 0}};    // unit 1.029: in
  file.world.regions = {MapWorld::Region{"Bay", "coast", {0, 1500}, 300, std::nullopt},
                        MapWorld::Region{"Odd", "Forest", {100, 1500}, 200, std::nullopt}};
  file.world.geo = MapGeo{{51.5, -0.1}};
  file.world.followRegions = true;
  file.world.tightestBend = 15;

  const RouteDesign design = RouteDesign::fromMap(file, route);
  EXPECT_EQ(design.id, "ridge");
  EXPECT_EQ(design.index, 4);
  EXPECT_TRUE(design.isLoop);
  EXPECT_EQ(design.lockedTo, (std::vector<Biome>{Biome::coast, Biome::mars}));
  EXPECT_EQ(design.suits, (std::vector<CourseType>{CourseType::timeTrial, CourseType::hilly}));
  EXPECT_EQ(design.points.front(), (Double2{0.6, -0.9}));
  EXPECT_EQ(design.metresPerUnit, 1000);
  // The "climb" leg is dropped from the lap and "gravel" from the fork.
  ASSERT_EQ(design.legs.size(), 2u);
  EXPECT_EQ(design.legs[1].kind, Leg::Kind::sprint);
  ASSERT_EQ(design.splits.size(), 1u);
  EXPECT_EQ(design.splits[0].u0, 0.2);
  EXPECT_EQ(design.splits[0].u1, 0.4);
  EXPECT_EQ(design.splits[0].alt, (std::vector<Double2>{{0.9, -0.4}}));
  EXPECT_EQ(design.splits[0].altLegs, (std::vector<Leg>{Leg{20, 2, std::nullopt, Leg::Kind::road}}));
  EXPECT_EQ(design.splits[0].altName, "Cut");
  EXPECT_EQ(design.splits[0].altNodes, (std::vector<std::string>{"n1"}));
  EXPECT_EQ(design.wind, (std::vector<WindZone>{{0.1, 0.3, 5, 270}}));
  // The first river only, its width in metres.
  EXPECT_EQ(design.river, (std::vector<Double2>{{0, 0}, {1, 1}}));
  EXPECT_EQ(design.riverWidth, 12);
  ASSERT_EQ(design.landmarks.size(), 2u);
  EXPECT_EQ(design.landmarks[0], (LandmarkSpot{"mill", {0.5, 0.5}, 90}));
  EXPECT_EQ(design.landmarks[1].kind, "edge");
  // No city lump and no network: no data, and the data frame stays the unit one.
  EXPECT_EQ(design.dataFile, std::nullopt);
  EXPECT_EQ(design.dataLo, (Double2{0, 0}));
  EXPECT_EQ(design.dataSize, 1);
  EXPECT_EQ(design.geoOrigin, (Double2{51.5, -0.1}));
  EXPECT_EQ(design.streets, (std::vector<StreetSpan>{{0.5, "High Street"}}));
  EXPECT_EQ(design.nodes, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(design.startAt, 0.25);
  EXPECT_EQ(design.startHeight, 42);
  EXPECT_FALSE(design.racing);
  EXPECT_TRUE(design.labels);
  ASSERT_EQ(design.regions.size(), 2u);
  EXPECT_EQ(design.regions[0], (MapRegion{"Bay", Biome::coast, {0, 1500}, 300}));
  EXPECT_EQ(design.regions[1].biome, Biome::village);
  EXPECT_TRUE(design.followRegions);
  EXPECT_EQ(design.tightestBend, 15);
  EXPECT_FALSE(design.oneRoadBothWays);
  EXPECT_EQ(design.routeTimes, (std::vector<TimeOfDay>{TimeOfDay::night}));
  EXPECT_EQ(design.routeWeather, (std::vector<Weather>{Weather::rain}));
  EXPECT_TRUE(design.lakes.empty());
  EXPECT_FALSE(design.theme.has_value());

  EXPECT_EQ(RouteDesign::fromMap(file, route, std::string("other")).id, "other");
  route.index.reset();
  EXPECT_EQ(RouteDesign::fromMap(file, route).index, 0);
}

TEST(RideDesigns, RouteBoxReplacesTheWorldBox) {
  MapFile file = smallMap();
  file.routes[0].box = MapBox{{100, 100}, 800};
  const RouteDesign design = RouteDesign::fromMap(file, file.routes[0]);
  EXPECT_EQ(design.metresPerUnit, 800);
  EXPECT_EQ(design.points.front(), (Double2{0, 0}));
}

TEST(RideDesigns, CityDataTable) {
  struct Case {
    const char* name;
    std::vector<MapLump> lumps;
    std::optional<std::string> city;
    bool network;
    std::optional<bool> oneRoadBothWays;
    std::optional<std::string> dataFile;
    bool bothWays;
  };
  const MapLump harbour{"harbour.json", "city", "", 0};
  const MapLump oldTown{"old-town.json", "city", "", 0};
  const MapLump notCity{"old-town.json", "props", "", 0};
  const std::vector<Case> cases = {
      {"named lump", {harbour, oldTown}, "old-town.json", false, std::nullopt, "old-town", true},
      {"unknown name, network", {harbour, oldTown}, "market.json", true, std::nullopt, "hills", false},
      {"unknown name, no network", {harbour, oldTown}, "market.json", false, std::nullopt, std::nullopt, false},
      {"single lump taken by default", {harbour}, "market.json", false, std::nullopt, "harbour", true},
      {"suffix is case-sensitive", {MapLump{"harbour.JSON", "city", "", 0}}, std::nullopt, false, std::nullopt,
       "harbour.JSON", true},
      {"only city lumps count", {notCity}, "old-town.json", false, std::nullopt, std::nullopt, false},
      {"the world decides both ways", {harbour}, std::nullopt, false, false, "harbour", false},
      {"the world decides both ways without data", {}, std::nullopt, false, true, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MapFile file = smallMap();
    file.world.lumps = c.lumps;
    file.world.oneRoadBothWays = c.oneRoadBothWays;
    if (c.network) file.world.network = MapNetwork{};
    file.routes[0].city = c.city;
    const RouteDesign design = RouteDesign::fromMap(file, file.routes[0]);
    EXPECT_EQ(design.dataFile, c.dataFile);
    EXPECT_EQ(design.oneRoadBothWays, c.bothWays);
    if (c.dataFile) {
      EXPECT_EQ(design.dataLo, (Double2{-500, 1000}));
      EXPECT_EQ(design.dataSize, 1000);
    }
  }
}

TEST(RideDesigns, MetresAboutTheGeoOriginMatchTheMapsOwn) {
  MapFile file = smallMap();
  EXPECT_EQ(RouteDesign::fromMap(file, file.routes[0]).metres(51, 0), std::nullopt);
  file.world.geo = MapGeo{{51.5, -0.1}};
  const RouteDesign design = RouteDesign::fromMap(file, file.routes[0]);
  const MapPoint expected = file.world.geo->metres(51.49, -0.12);
  EXPECT_EQ(design.metres(51.49, -0.12), (Double2{expected.x, expected.y}));
  EXPECT_EQ(design.metres(51.5, -0.1), (Double2{0, 0}));
}

// MARK: A map's designs

class RideDesignsOfAMap : public ::testing::Test {
 protected:
  void SetUp() override {
    file = smallMap();
    file.routes.push_back(loopRoute("ridge"));  // the same id twice
    file.routes[1].scenery = {"snow"};
    file.world.regions = {MapWorld::Region{"Woods", "forest", {0, 1500}, 2000, std::nullopt}};
    file.world.lumps = {MapLump{"town.json", "city", "", 0}};
    MapWorld::Terrain terrain;
    terrain.lakes = {MapWorld::Lake{std::string("Mere"), {{0, 1500}}, 3, 1.5, std::nullopt, std::string("#1A2b3c")},
                     MapWorld::Lake{std::nullopt, {}, 0, std::nullopt, std::nullopt, std::string("blue")}};
    terrain.hills = {MapWorld::Hill{{0, 1500}, {100, 250}, 30, 80}};
    terrain.coasts = {{{-500, 1000}, {500, 1000}}};
    terrain.snowline = 900;
    terrain.grid = MapWorld::TerrainBase{{0, 0}, 10, -5, 300};
    terrain.roughness = MapWorld::TerrainRoughness{7, {0, 0}, 2};
    file.world.terrain = terrain;
  }

  MapFile file;
  const Data contentHash = Data{0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f, 0x99};
};

TEST_F(RideDesignsOfAMap, AddedMapsAreNamedByHashAndCarryTheTerrain) {
  const auto designs = file.rideDesigns(MapFile::Origin::added(contentHash), std::nullopt, {}, {});
  ASSERT_EQ(designs.size(), 2u);
  EXPECT_EQ(designs[0].id, "ridge@0a1b2c3d4e5f");
  EXPECT_EQ(designs[1].id, designs[0].id);
  for (const RouteDesign& design : designs) {
    EXPECT_EQ(design.index, 0);
    EXPECT_EQ(design.dataFile, std::nullopt);
    EXPECT_EQ(design.dataLo, (Double2{-500, 1000}));
    EXPECT_EQ(design.dataSize, 1000);
    // The city lump was still chosen, so the road is ridden both ways.
    EXPECT_TRUE(design.oneRoadBothWays);
  }
  // Scenery from the regions only where the route names none.
  EXPECT_EQ(designs[0].lockedTo, (std::vector<Biome>{Biome::forest}));
  EXPECT_EQ(designs[1].lockedTo, (std::vector<Biome>{Biome::snow}));

  const RouteDesign& design = designs[0];
  ASSERT_EQ(design.lakes.size(), 2u);
  EXPECT_EQ(design.lakes[0], (DesignLake{std::string("Mere"), {{0.5, 0.5}}, 3, 1.5, std::nullopt, 0x1a2b3cu}));
  EXPECT_EQ(design.lakes[1].shore, std::nullopt);
  ASSERT_EQ(design.hills.size(), 1u);
  EXPECT_EQ(design.hills[0], (MapWorld::Hill{{0.5, 0.5}, {0.1, 0.25}, 30, 80}));
  EXPECT_EQ(design.coasts, (std::vector<std::vector<Double2>>{{{0, 0}, {1, 0}}}));
  EXPECT_EQ(design.snowline, 900);
  EXPECT_EQ(design.terrainBase, file.world.terrain->grid);
  EXPECT_EQ(design.terrainRoughness, file.world.terrain->roughness);
}

TEST_F(RideDesignsOfAMap, BuiltInMapsReadThePacksDataAndLeaveTheTerrain) {
  MapTheme theme;
  const auto designs = file.rideDesigns(MapFile::Origin::builtIn("vale"), theme, {}, {});
  ASSERT_EQ(designs.size(), 2u);
  const RouteDesign& design = designs[0];
  EXPECT_EQ(design.id, "ridge");
  EXPECT_EQ(design.index, 4);
  EXPECT_EQ(design.dataFile, "vale");
  EXPECT_EQ(design.dataLo, (Double2{-500, 1000}));
  EXPECT_EQ(design.dataSize, 1000);
  EXPECT_EQ(design.theme, theme);
  EXPECT_TRUE(design.lakes.empty());
  EXPECT_TRUE(design.hills.empty());
  EXPECT_TRUE(design.coasts.empty());
  EXPECT_EQ(design.snowline, std::nullopt);
  EXPECT_EQ(design.terrainBase, std::nullopt);
  EXPECT_EQ(design.lockedTo, (std::vector<Biome>{Biome::forest}));
}

TEST_F(RideDesignsOfAMap, PlainDesignsKeepIndexDataAndEmptyScenery) {
  const auto plain = file.designs(std::nullopt);
  ASSERT_EQ(plain.size(), 2u);
  EXPECT_EQ(plain[0], RouteDesign::fromMap(file, file.routes[0]));
  EXPECT_TRUE(plain[0].lockedTo.empty());
  EXPECT_EQ(plain[0].dataFile, "town");
  EXPECT_EQ(plain[0].index, 4);

  const auto named = file.designs(contentHash);
  EXPECT_EQ(named[1].id, "ridge@0a1b2c3d4e5f");
  EXPECT_EQ(named[1].index, 4);
  EXPECT_EQ(named[1].dataFile, "town");
}

TEST(RideDesigns, NoRoutesNoDesigns) {
  MapFile file = smallMap();
  file.routes.clear();
  EXPECT_TRUE(file.rideDesigns(MapFile::Origin::added(Data{1, 2}), std::nullopt, {}, {}).empty());
  EXPECT_TRUE(file.designs(std::nullopt).empty());
}

// MARK: Laps that ride alike

RouteDesign lapDesign() {
  return RouteDesign{.id = "alike",
                     .index = 1,
                     .name = "Alike",
                     .isLoop = true,
                     .points = {{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}},
                     .legs = {Leg::flat(1000, 0), Leg::up(800, 6, std::string("Hill")), Leg::down(800, 6),
                              Leg::sprint(300, std::string("Line"))},
                     .wind = {WindZone{0.1, 0.2, 4, 90}}};
}

TEST(RideDesigns, LapsRideAlikeUntilTheirPhysicsDiffers) {
  const MapLap lap = MapLap::build(lapDesign());
  EXPECT_TRUE(lap.ridesLike(lap));

  RouteDesign renamed = lapDesign();
  renamed.name = "Other name";
  renamed.blurb = "Other words";
  EXPECT_TRUE(lap.ridesLike(MapLap::build(renamed)));

  RouteDesign steeper = lapDesign();
  steeper.legs[1].grade = 7;
  EXPECT_FALSE(lap.ridesLike(MapLap::build(steeper)));

  RouteDesign windier = lapDesign();
  windier.wind[0].speed = 5;
  EXPECT_FALSE(lap.ridesLike(MapLap::build(windier)));

  MapLap renamedSprint = lap;
  ASSERT_FALSE(renamedSprint.segments.empty());
  renamedSprint.segments.back().name += "!";
  EXPECT_FALSE(lap.ridesLike(renamedSprint));

  MapLap longer = lap;
  longer.length += 1e-9;
  EXPECT_FALSE(lap.ridesLike(longer));
}

}  // namespace
}  // namespace rivok
