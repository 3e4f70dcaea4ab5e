#include "RivokCore/World/WorldPlan.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "RivokCore/Course/Course.hpp"
#include "RivokCore/Course/MapLap.hpp"
#include "RivokCore/Maps/MapLibrary.hpp"
#include "RivokCore/Random/SeededRNG.hpp"
#include "RivokPlatform/Storage/JsonRecord.hpp"
#include "Support/LocalizedTexts.hpp"

// Expected biomes, times and weathers below were worked out apart from this
// code, with a separate SplitMix64 replay of the draws; where a case depends
// on the order of draws, the seed was chosen so that one draw more or less
// changes the answer.

namespace rivok {
namespace {

constexpr Biome coast = Biome::coast, village = Biome::village, forest = Biome::forest,
                desert = Biome::desert, alpine = Biome::alpine, snow = Biome::snow,
                city = Biome::city, grid = Biome::grid, mars = Biome::mars;

// MARK: Designs and courses

RouteDesign plain(std::string id, int index) {
  return RouteDesign{.id = std::move(id), .index = index, .name = "Plain", .points = {{0, 0}, {1, 0}}};
}

/// A straight 4000 m lap over three regions: forest at both ends, coast in
/// the middle (boundaries near 1000 m and 3000 m), and a desert far off the
/// road where the fork's other road runs. Sampled every 1/26 of the lap, the
/// lap's zones are forest from 0, coast from 7/26, forest from 20/26.
RouteDesign regionDesign(std::string id, int index, std::vector<Leg> legs) {
  RouteDesign design = plain(std::move(id), index);
  design.legs = std::move(legs);
  design.dataLo = {0, 0};
  design.dataSize = 4000;
  design.regions = {{"Near wood", forest, {0, 0}, 600},
                    {"Bay", coast, {2000, 0}, 600},
                    {"Far wood", forest, {4000, 0}, 600},
                    {"Dunes", desert, {1600, 2000}, 300}};
  design.followRegions = true;
  return design;
}

SplitDesign dunesSplit() {
  return SplitDesign{.u0 = 0.3, .u1 = 0.5, .alt = {{0.35, 0.5}, {0.4, 0.5}, {0.45, 0.5}}};
}

std::vector<RouteDesign> planDesigns() {
  std::vector<RouteDesign> designs;
  designs.push_back(plain("wp-open", 1));
  RouteDesign loop = plain("wp-loop", 2);
  loop.isLoop = true;
  designs.push_back(loop);
  RouteDesign snowOnly = plain("wp-snow", 3);
  snowOnly.lockedTo = {snow};
  designs.push_back(snowOnly);
  RouteDesign coastal = plain("wp-coastal", 4);
  coastal.lockedTo = {coast, village};
  designs.push_back(coastal);
  RouteDesign woods = plain("wp-woods", 5);
  woods.lockedTo = {forest};
  designs.push_back(woods);
  RouteDesign night = plain("wp-night", 6);
  night.routeTimes = {TimeOfDay::night};
  designs.push_back(night);
  RouteDesign early = plain("wp-early", 7);
  early.routeTimes = {TimeOfDay::sunrise, TimeOfDay::day};
  designs.push_back(early);
  RouteDesign dusk = plain("wp-dusk", 8);
  dusk.routeTimes = {TimeOfDay::day, TimeOfDay::sunset};
  designs.push_back(dusk);
  RouteDesign dry = plain("wp-dry", 9);
  dry.routeWeather = {Weather::clear};
  designs.push_back(dry);
  RouteDesign either = plain("wp-either", 10);
  either.routeWeather = {Weather::clear, Weather::rain};
  designs.push_back(either);

  RouteDesign regions = regionDesign("wp-regions", 11, {Leg::flat(4000, 0)});
  regions.splits = {dunesSplit()};
  designs.push_back(regions);
  RouteDesign neon = plain("wp-neon", 12);
  neon.legs = {Leg::flat(4000, 0)};
  neon.dataSize = 4000;
  neon.regions = {{"Grid", grid, {2000, 0}, 100000}};
  neon.followRegions = true;
  designs.push_back(neon);
  // The same regions over a lap of no length, and that design not following them.
  designs.push_back(regionDesign("wp-nolap", 13, {Leg::flat(0, 0)}));
  RouteDesign unfollowed = regionDesign("wp-nolap-even", 14, {Leg::flat(0, 0)});
  unfollowed.followRegions = false;
  designs.push_back(unfollowed);
  return designs;
}

Course course(CourseType type, double length, std::uint64_t seed, std::string mapID = "wp-open",
              std::vector<CourseFork> forks = {}) {
  CourseRequest request(type, IntervalStyle::threshold, 45, Intensity::moderate, seed, std::move(mapID),
                        false);
  Segment piece;
  piece.length = length;
  return Course("Test", "", std::move(request), {piece}, std::move(forks), std::nullopt);
}

CourseFork fork(int id, double start, double mainLength, std::string altTitle = "", double u0 = 0,
                double u1 = 0) {
  CourseFork fork;
  fork.id = id;
  fork.start = fork.baseStart = start;
  fork.mainLength = mainLength;
  fork.altTitle = std::move(altTitle);
  fork.u0 = u0;
  fork.u1 = u1;
  return fork;
}

SceneryChoice choice(WorldChoice world, TimeChoice time = TimeChoice::auto_,
                     WeatherChoice weather = WeatherChoice::auto_) {
  return {world, time, weather};
}

std::vector<Biome> zoneBiomes(const WorldPlan& plan) {
  std::vector<Biome> biomes;
  for (const BiomeZone& zone : plan.zones) biomes.push_back(zone.biome);
  return biomes;
}

class WorldPlanTest : public ::testing::Test {
 protected:
  MapLibrary::TestCatalogue builtIns{planDesigns()};
};

// MARK: Automatic worlds

TEST_F(WorldPlanTest, AutomaticWorldPerCourseType) {
  using T = CourseType;
  using D = TimeOfDay;
  using W = Weather;
  struct Case {
    CourseType type;
    std::uint64_t seed;
    std::vector<Biome> biomes;
    TimeOfDay time;
    Weather weather;
  };
  // 20 km courses on a design that locks nothing and allows every time and weather.
  const std::vector<Case> cases{
      {T::flat, 7, {coast}, D::night, W::clear},
      {T::flat, 10, {city}, D::day, W::rain},
      {T::flat, 22, {coast}, D::sunrise, W::clear},
      {T::rolling, 7, {forest}, D::night, W::clear},
      {T::rolling, 10, {forest}, D::night, W::rain},
      {T::rolling, 22, {village}, D::sunrise, W::clear},
      {T::hilly, 7, {alpine}, D::night, W::clear},
      {T::hilly, 10, {alpine}, D::night, W::rain},
      {T::hilly, 22, {forest}, D::sunrise, W::clear},
      {T::mountain, 7, {forest, alpine, snow}, D::sunrise, W::clear},
      {T::mountain, 10, {forest, alpine, snow}, D::sunset, W::clear},
      {T::mountain, 22, {forest, alpine, snow}, D::sunrise, W::rain},
      {T::intervals, 7, {mars}, D::night, W::clear},
      {T::intervals, 10, {grid}, D::night, W::rain},
      {T::intervals, 22, {grid}, D::night, W::clear},
      {T::timeTrial, 7, {mars}, D::night, W::clear},
      {T::timeTrial, 10, {mars}, D::night, W::clear},
      {T::timeTrial, 22, {desert}, D::sunrise, W::clear},
      {T::crit, 7, {city}, D::night, W::clear},
      {T::crit, 10, {city}, D::sunset, W::clear},
      {T::crit, 22, {city}, D::night, W::rain},
      {T::hillRepeats, 7, {snow}, D::night, W::clear},
      {T::hillRepeats, 10, {snow}, D::night, W::rain},
      {T::hillRepeats, 22, {alpine}, D::sunrise, W::clear},
      {T::granFondo, 7, {village, forest, snow, city}, D::night, W::clear},
      {T::granFondo, 10, {coast, desert, alpine, snow}, D::night, W::rain},
      {T::granFondo, 22, {coast, village, forest, alpine}, D::sunrise, W::clear},
      {T::recovery, 7, {coast}, D::night, W::clear},
      {T::recovery, 10, {coast}, D::night, W::rain},
      {T::recovery, 22, {village}, D::sunrise, W::clear},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(rawValue(c.type)) + " seed " + std::to_string(c.seed));
    const WorldPlan plan = WorldPlan::make(course(c.type, 20000, c.seed), SceneryChoice{});
    EXPECT_EQ(zoneBiomes(plan), c.biomes);
    EXPECT_EQ(plan.time, c.time);
    EXPECT_EQ(plan.weather, c.weather);
    EXPECT_EQ(plan.seed, c.seed);
    EXPECT_FALSE(plan.isLoop);  // the design's, not the course type's
    // Even zones: 20 km in n equal parts.
    for (std::size_t i = 0; i < plan.zones.size(); ++i) {
      EXPECT_DOUBLE_EQ(plan.zones[i].start, 20000.0 * double(i) / double(plan.zones.size()));
    }
  }
}

TEST_F(WorldPlanTest, SameCourseAndChoiceGiveTheSamePlan) {
  const Course a = course(CourseType::granFondo, 31000, 123456789, "wp-loop", {fork(0, 9000, 500, "HILLS")});
  const Course b = course(CourseType::granFondo, 31000, 123456789, "wp-loop", {fork(0, 9000, 500, "HILLS")});
  const WorldPlan plan = WorldPlan::make(a, SceneryChoice{});
  EXPECT_EQ(plan, WorldPlan::make(b, SceneryChoice{}));
  EXPECT_EQ(std::hash<WorldPlan>{}(plan), std::hash<WorldPlan>{}(WorldPlan::make(b, SceneryChoice{})));
  EXPECT_TRUE(plan.isLoop);
}

TEST_F(WorldPlanTest, GrandTourKeepsOneBiomePer4500Metres) {
  // The first draw picks the route; seeds 1, 2, 3 pick routes 4, 3 and 1.
  const std::vector<Biome> route1{coast, village, forest, alpine, snow};
  const std::vector<Biome> route3{city, village, forest, alpine};
  const std::vector<Biome> route4{coast, desert, alpine, snow};

  const WorldPlan short10 = WorldPlan::make(course(CourseType::flat, 10000, 3), choice(WorldChoice::tour));
  EXPECT_EQ(short10.zones, (std::vector<BiomeZone>{{0, coast}, {5000, village}}));
  // Even 4 km keeps two biomes.
  EXPECT_EQ(zoneBiomes(WorldPlan::make(course(CourseType::flat, 4000, 3), choice(WorldChoice::tour))),
            (std::vector<Biome>{coast, village}));
  EXPECT_EQ(zoneBiomes(WorldPlan::make(course(CourseType::flat, 40000, 3), choice(WorldChoice::tour))), route1);
  EXPECT_EQ(zoneBiomes(WorldPlan::make(course(CourseType::flat, 40000, 1), choice(WorldChoice::tour))), route4);
  EXPECT_EQ(zoneBiomes(WorldPlan::make(course(CourseType::crit, 40000, 2), choice(WorldChoice::tour))), route3);
  // 13.5 km: exactly three biomes.
  EXPECT_EQ(zoneBiomes(WorldPlan::make(course(CourseType::flat, 13500, 3), choice(WorldChoice::tour))),
            (std::vector<Biome>{coast, village, forest}));
}

TEST_F(WorldPlanTest, MountainReachesSnowOnlyPast14Kilometres) {
  EXPECT_EQ(zoneBiomes(WorldPlan::make(course(CourseType::mountain, 14000, 5), SceneryChoice{})),
            (std::vector<Biome>{forest, alpine}));
  EXPECT_EQ(zoneBiomes(WorldPlan::make(course(CourseType::mountain, 14001, 5), SceneryChoice{})),
            (std::vector<Biome>{forest, alpine, snow}));
}

// MARK: Order of draws

TEST_F(WorldPlanTest, DrawOrderTrace) {
  // Each case replays the plan's generator step by step; the values on the
  // right of each draw are what the generator gives for that seed.

  {
    SCOPED_TRACE("flat, seed 10, all automatic");
    SeededRNG rng(10ull * 2654435761ull + 24301ull);
    // biome: pick below 5 of [coast, village, desert, city, coast]
    EXPECT_EQ(rng.bounded(5), 3u);  // city
    // time: u in 0 ..< 1; the biome list is exactly [city], so the city table:
    // 0.99390 − 0.55 − 0.25 = 0.1939, − 0.2 < 0 → day (the default table would give night)
    EXPECT_NEAR(rng.halfOpen(0, 1), 0.993900, 1e-6);
    // weather: u < 0.16 → rain
    EXPECT_NEAR(rng.halfOpen(0, 1), 0.089589, 1e-6);

    const WorldPlan plan = WorldPlan::make(course(CourseType::flat, 20000, 10), SceneryChoice{});
    EXPECT_EQ(zoneBiomes(plan), std::vector<Biome>{city});
    EXPECT_EQ(plan.time, TimeOfDay::day);
    EXPECT_EQ(plan.weather, Weather::rain);
  }
  {
    SCOPED_TRACE("crit, seed 22, all automatic: no biome draw");
    SeededRNG rng(22ull * 2654435761ull + 24301ull);
    // biome: [city], nothing drawn
    // time: u = 0.19445 − 0.55 < 0 → night
    EXPECT_NEAR(rng.halfOpen(0, 1), 0.194449, 1e-6);
    // weather: u = 0.08189 < 0.16 → rain (an extra draw before would give 0.74433: clear)
    EXPECT_NEAR(rng.halfOpen(0, 1), 0.081894, 1e-6);
    EXPECT_NEAR(rng.halfOpen(0, 1), 0.744331, 1e-6);

    const WorldPlan plan = WorldPlan::make(course(CourseType::crit, 20000, 22), SceneryChoice{});
    EXPECT_EQ(zoneBiomes(plan), std::vector<Biome>{city});
    EXPECT_EQ(plan.time, TimeOfDay::night);
    EXPECT_EQ(plan.weather, Weather::rain);
  }
  {
    SCOPED_TRACE("flat, seed 22, time chosen: no time draw");
    SeededRNG rng(22ull * 2654435761ull + 24301ull);
    // biome: pick below 5 → 0, coast
    EXPECT_EQ(rng.bounded(5), 0u);
    // time: day as chosen, nothing drawn
    // weather: u = 0.08189 < 0.16 → rain (with a time draw first it would be 0.74433: clear)
    EXPECT_NEAR(rng.halfOpen(0, 1), 0.081894, 1e-6);

    const WorldPlan plan =
        WorldPlan::make(course(CourseType::flat, 20000, 22), choice(WorldChoice::auto_, TimeChoice::day));
    EXPECT_EQ(zoneBiomes(plan), std::vector<Biome>{coast});
    EXPECT_EQ(plan.time, TimeOfDay::day);
    EXPECT_EQ(plan.weather, Weather::rain);
  }
  {
    SCOPED_TRACE("world chosen, design with one time: only the weather is drawn");
    SeededRNG rng(22ull * 2654435761ull + 24301ull);
    // biome: [coast] as chosen; time: the design's only time, night
    // weather: u = 0.19445 ≥ 0.16 → clear (after a time draw it would be 0.08189: rain)
    EXPECT_NEAR(rng.halfOpen(0, 1), 0.194449, 1e-6);

    const WorldPlan plan =
        WorldPlan::make(course(CourseType::rolling, 20000, 22, "wp-night"), choice(WorldChoice::coast, TimeChoice::day));
    EXPECT_EQ(plan.zones, (std::vector<BiomeZone>{{0, coast}}));
    EXPECT_EQ(plan.time, TimeOfDay::night);
    EXPECT_EQ(plan.weather, Weather::clear);
  }
  {
    SCOPED_TRACE("region design: the automatic biome is still drawn first");
    SeededRNG rng(22ull * 2654435761ull + 24301ull);
    // biome: pick below 5 → coast, then set aside for the map's regions
    EXPECT_EQ(rng.bounded(5), 0u);
    // time: the biome list is [coast, forest], default table: u = 0.08189 − 0.2 < 0 → sunrise
    EXPECT_NEAR(rng.halfOpen(0, 1), 0.081894, 1e-6);
    // weather: u = 0.74433 → clear
    EXPECT_NEAR(rng.halfOpen(0, 1), 0.744331, 1e-6);

    const WorldPlan plan = WorldPlan::make(course(CourseType::flat, 8000, 22, "wp-regions"), SceneryChoice{});
    EXPECT_EQ(zoneBiomes(plan), (std::vector<Biome>{forest, coast, forest, coast, forest}));
    EXPECT_EQ(plan.time, TimeOfDay::sunrise);
    EXPECT_EQ(plan.weather, Weather::clear);
  }
}

// MARK: Chosen worlds and locked designs

TEST_F(WorldPlanTest, FullyChosenSceneryIsTakenAsIs) {
  for (std::uint64_t seed : {1u, 2u, 3u, 99u}) {
    const WorldPlan plan = WorldPlan::make(course(CourseType::crit, 12000, seed),
                                           choice(WorldChoice::coast, TimeChoice::day, WeatherChoice::clear));
    EXPECT_EQ(plan, (WorldPlan{.zones = {{0, coast}}, .time = TimeOfDay::day, .weather = Weather::clear,
                               .isLoop = false, .seed = seed}));
  }
}

TEST_F(WorldPlanTest, LockedDesignNarrowsTheBiomes) {
  struct Case {
    const char* what;
    std::string design;
    CourseType type;
    std::uint64_t seed;
    WorldChoice world;
    std::vector<Biome> expected;
  };
  const std::vector<Case> cases{
      {"a chosen biome the design refuses", "wp-snow", CourseType::flat, 1, WorldChoice::coast, {snow}},
      {"a chosen biome inside the lock stays", "wp-coastal", CourseType::flat, 1, WorldChoice::village, {village}},
      {"an automatic pick outside the lock (desert)", "wp-coastal", CourseType::flat, 42, WorldChoice::auto_, {coast}},
      {"an automatic pick inside the lock", "wp-coastal", CourseType::flat, 7, WorldChoice::auto_, {coast}},
      {"a grand tour strays at once", "wp-coastal", CourseType::flat, 3, WorldChoice::tour, {coast}},
      {"a mountain list partly outside the lock", "wp-woods", CourseType::mountain, 1, WorldChoice::auto_, {forest}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zoneBiomes(WorldPlan::make(course(c.type, 20000, c.seed, c.design), choice(c.world))), c.expected)
        << c.what;
  }
}

// MARK: Time and weather

TEST_F(WorldPlanTest, TimeOfDayRules) {
  struct Case {
    const char* what;
    std::string design;
    CourseType type;
    WorldChoice world;
    TimeChoice time;
    std::uint64_t seed;  // with a chosen world the time's u is the first draw
    TimeOfDay expected;
  };
  using enum TimeOfDay;
  const std::vector<Case> cases{
      {"one allowed time beats the choice", "wp-night", CourseType::flat, WorldChoice::coast, TimeChoice::day, 3, night},
      {"a chosen time the design allows", "wp-early", CourseType::flat, WorldChoice::coast, TimeChoice::day, 3, day},
      // Not allowed: drawn over sunrise 0.2 and day 0.3 only.
      {"u 0.315 of 0.5 → sunrise (unfiltered: day)", "wp-early", CourseType::flat, WorldChoice::coast,
       TimeChoice::night, 14, sunrise},
      {"u 0.698 of 0.5 → day (unfiltered: sunset)", "wp-early", CourseType::flat, WorldChoice::coast,
       TimeChoice::night, 3, day},
      {"crit table whatever the biome: u 0.114 → night", "wp-open", CourseType::crit, WorldChoice::coast,
       TimeChoice::auto_, 2, night},
      {"same u on a flat course → sunrise", "wp-open", CourseType::flat, WorldChoice::coast, TimeChoice::auto_, 2,
       sunrise},
      {"city alone uses the crit table", "wp-open", CourseType::flat, WorldChoice::city, TimeChoice::auto_, 2, night},
      {"grid alone is always night", "wp-open", CourseType::flat, WorldChoice::grid, TimeChoice::auto_, 3, night},
      {"grid, design allows day and sunset: equal weights, u 0.114 → day", "wp-dusk", CourseType::flat,
       WorldChoice::grid, TimeChoice::auto_, 2, day},
      {"grid, design allows day and sunset: u 0.698 → sunset", "wp-dusk", CourseType::flat, WorldChoice::grid,
       TimeChoice::auto_, 3, sunset},
      {"mars table: u 0.698 → day", "wp-open", CourseType::flat, WorldChoice::mars, TimeChoice::auto_, 3, day},
      {"mars table: u 0.114 → sunset", "wp-open", CourseType::flat, WorldChoice::mars, TimeChoice::auto_, 2, sunset},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WorldPlan::make(course(c.type, 20000, c.seed, c.design), choice(c.world, c.time)).time, c.expected)
        << c.what;
  }
}

TEST_F(WorldPlanTest, WeatherRules) {
  struct Case {
    const char* what;
    std::string design;
    WorldChoice world;
    WeatherChoice weather;
    std::uint64_t seed;  // with a chosen world and time the weather's u is the first draw
    Weather expected;
  };
  using enum Weather;
  const std::vector<Case> cases{
      {"one allowed weather beats the choice", "wp-dry", WorldChoice::coast, WeatherChoice::rain, 10, clear},
      {"a chosen weather", "wp-open", WorldChoice::coast, WeatherChoice::rain, 7, rain},
      {"a chosen weather the design lists", "wp-either", WorldChoice::coast, WeatherChoice::rain, 7, rain},
      {"two allowed weathers do not restrict the draw: u 0.174 → clear", "wp-either", WorldChoice::coast,
       WeatherChoice::auto_, 11, clear},
      {"u 0.138 < 0.16 → rain", "wp-either", WorldChoice::coast, WeatherChoice::auto_, 53, rain},
      {"desert: u 0.138 ≥ 0.06 → clear", "wp-open", WorldChoice::desert, WeatherChoice::auto_, 53, clear},
      {"mars: u 0.138 ≥ 0.06 → clear", "wp-open", WorldChoice::mars, WeatherChoice::auto_, 53, clear},
      {"mars: u 0.030 < 0.06 → rain", "wp-open", WorldChoice::mars, WeatherChoice::auto_, 21, rain},
  };
  for (const Case& c : cases) {
    const WorldPlan plan = WorldPlan::make(course(CourseType::flat, 20000, c.seed, c.design),
                                           choice(c.world, TimeChoice::day, c.weather));
    EXPECT_EQ(plan.weather, c.expected) << c.what;
  }
}

// MARK: Forks, even method

TEST_F(WorldPlanTest, EvenForkRoadsGetAContrastingCountry) {
  struct Case {
    const char* what;
    std::string design;
    CourseType type;
    std::uint64_t seed;
    WorldChoice world;
    std::string altTitle;
    Biome expected;
  };
  const std::vector<Case> cases{
      {"hills in the city, automatic", "wp-open", CourseType::crit, 1, WorldChoice::auto_, "HILLS", forest},
      {"hills in the city, city chosen", "wp-open", CourseType::crit, 1, WorldChoice::city, "HILLS", city},
      {"hills in the alps stay alpine", "wp-open", CourseType::hilly, 7, WorldChoice::auto_, "HILLS", alpine},
      {"another road in the forest goes through villages", "wp-open", CourseType::hilly, 22, WorldChoice::auto_,
       "SHORTCUT", village},
      {"another road in the forest, design locked to forest", "wp-woods", CourseType::hilly, 22,
       WorldChoice::auto_, "SHORTCUT", forest},
      {"another road by the coast stays coast", "wp-open", CourseType::recovery, 7, WorldChoice::auto_, "", coast},
  };
  for (const Case& c : cases) {
    const Course ride = course(c.type, 20000, c.seed, c.design, {fork(4, 9000, 1000, c.altTitle)});
    const WorldPlan plan = WorldPlan::make(ride, choice(c.world));
    EXPECT_EQ(plan.branchBiome, (std::map<int, Biome>{{4, c.expected}})) << c.what;
  }

  // Each fork looks at the zone around the middle of its main way: on a tour
  // of [coast, village] split at 5000 m, a fork from 4000 m with a 2400 m
  // main way has its middle in the village.
  const Course tour = course(CourseType::flat, 10000, 3, "wp-open",
                             {fork(0, 1000, 500, "HILLS"), fork(1, 4000, 2400, "HILLS"), fork(2, 4000, 1800, "")});
  const WorldPlan plan = WorldPlan::make(tour, choice(WorldChoice::tour));
  EXPECT_EQ(plan.branchBiome, (std::map<int, Biome>{{0, forest}, {1, forest}, {2, coast}}));
  EXPECT_EQ(plan.biomes(), (std::vector<Biome>{coast, village, forest}));
}

// MARK: Regions

TEST_F(WorldPlanTest, RegionZonesRepeatLapAfterLap) {
  const double lap = 4000;
  const double coastFrom = lap * (7.0 / 26), forestFrom = lap * (20.0 / 26);
  ASSERT_EQ(MapLap::of(*MapLibrary::find("wp-regions"))->length, lap);

  // Two laps: the forest that ends lap 1 runs on into lap 2 as one zone.
  const WorldPlan two = WorldPlan::make(course(CourseType::flat, 8000, 1, "wp-regions"), choice(WorldChoice::snow));
  EXPECT_EQ(two.zones, (std::vector<BiomeZone>{{0, forest},
                                               {coastFrom, coast},
                                               {forestFrom, forest},
                                               {lap + coastFrom, coast},
                                               {lap + forestFrom, forest}}));
  EXPECT_EQ(two.biomes(), (std::vector<Biome>{coast, forest}));  // the chosen snow plays no part

  // Laps are counted to the nearest whole number, halves away from zero.
  EXPECT_EQ(WorldPlan::make(course(CourseType::flat, 9999, 1, "wp-regions"), SceneryChoice{}).zones.size(), 5u);
  EXPECT_EQ(WorldPlan::make(course(CourseType::flat, 10000, 1, "wp-regions"), SceneryChoice{}).zones.size(), 7u);
  // Shorter than half a lap is still one lap.
  EXPECT_EQ(WorldPlan::make(course(CourseType::flat, 1500, 1, "wp-regions"), SceneryChoice{}).zones.size(), 3u);
}

TEST_F(WorldPlanTest, RegionForkRoadsFollowTheMapsOtherRoad) {
  const double lap = 4000;
  const std::vector<CourseFork> forks{
      // The map's split: its other road runs through the dunes.
      fork(0, 0.3 * lap, 0.2 * lap, "HILLS", 0.3, 0.5),
      // Matches on the next lap too.
      fork(1, lap + 0.3 * lap, 0.2 * lap, "", 0.3 + 5e-10, 0.5 - 5e-10),
      // Ends a little off the map's split: the zone at the middle of its main way,
      // with no hills adjustment.
      fork(2, 0.3 * lap, 0.2 * lap, "HILLS", 0.3, 0.5 + 1e-6),
  };
  const WorldPlan plan =
      WorldPlan::make(course(CourseType::flat, 8000, 1, "wp-regions", forks), choice(WorldChoice::city));
  EXPECT_EQ(plan.branchBiome, (std::map<int, Biome>{{0, desert}, {1, desert}, {2, coast}}));
  EXPECT_EQ(plan.biomes(), (std::vector<Biome>{coast, forest, desert}));
}

TEST_F(WorldPlanTest, RegionBiomesDecideTheTimeTable) {
  // One grid region over the whole map: the plan's biomes are exactly [grid],
  // so every drawn time is night, whatever the rider's world.
  for (std::uint64_t seed : {1u, 2u, 3u, 14u}) {
    const WorldPlan plan =
        WorldPlan::make(course(CourseType::flat, 8000, seed, "wp-neon"), choice(WorldChoice::coast));
    EXPECT_EQ(plan.zones, (std::vector<BiomeZone>{{0, grid}}));
    EXPECT_EQ(plan.time, TimeOfDay::night) << seed;
  }
}

TEST_F(WorldPlanTest, LapWithoutLengthFallsBackToEvenZones) {
  ASSERT_EQ(MapLap::of(*MapLibrary::find("wp-nolap"))->length, 0.0);
  const std::vector<CourseFork> forks{fork(0, 2000, 500, "HILLS", 0.3, 0.5)};
  for (WorldChoice world : {WorldChoice::auto_, WorldChoice::tour, WorldChoice::desert}) {
    SCOPED_TRACE(std::string(rawValue(world)));
    const WorldPlan following = WorldPlan::make(course(CourseType::flat, 10000, 3, "wp-nolap", forks), choice(world));
    const WorldPlan even = WorldPlan::make(course(CourseType::flat, 10000, 3, "wp-nolap-even", forks), choice(world));
    EXPECT_EQ(following, even);
  }
  // The tour's two biomes spread evenly; the hills road gets its adjustment.
  const WorldPlan tour =
      WorldPlan::make(course(CourseType::flat, 10000, 3, "wp-nolap", forks), choice(WorldChoice::tour));
  EXPECT_EQ(tour.zones, (std::vector<BiomeZone>{{0, coast}, {5000, village}}));
  EXPECT_EQ(tour.branchBiome, (std::map<int, Biome>{{0, forest}}));
}

// MARK: Reading a plan

TEST(WorldPlanWeights, BlendAcrossABoundary) {
  const WorldPlan plan{.zones = {{0, coast}, {5000, forest}}};
  const auto at = [&](double x, Biome b) { return plan.weights(x)[static_cast<std::size_t>(rawValue(b))]; };
  EXPECT_EQ(at(0, coast), 1.0f);
  EXPECT_EQ(at(4650, coast), 1.0f);
  EXPECT_EQ(at(4650, forest), 0.0f);
  EXPECT_FLOAT_EQ(at(5000, coast), 0.5f);
  EXPECT_FLOAT_EQ(at(5000, forest), 0.5f);
  EXPECT_EQ(at(5350, forest), 1.0f);
  EXPECT_EQ(at(90000, forest), 1.0f);
  // A quarter of the way into the blend: smooth01(0.25) = 0.15625 for the new zone.
  EXPECT_FLOAT_EQ(at(4825, forest), 0.15625f);
  EXPECT_FLOAT_EQ(at(4825, coast), 0.84375f);

  for (double x : {-100.0, 4800.0, 5100.0}) {
    const WorldPlan::Weights w = plan.weights(x);
    float sum = 0;
    for (float lane : w) sum += lane;
    EXPECT_FLOAT_EQ(sum, 1.0f) << x;
    for (std::size_t lane = 9; lane < 16; ++lane) EXPECT_EQ(w[lane], 0.0f);
  }
}

TEST(WorldPlanWeights, OneZoneNoZonesAndRepeatedBiomes) {
  const WorldPlan single{.zones = {{0, mars}}};
  for (double x : {-5.0, 0.0, 1e6}) EXPECT_EQ(single.weights(x)[8], 1.0f);

  const WorldPlan empty{};
  EXPECT_EQ(empty.weights(10)[static_cast<std::size_t>(rawValue(village))], 1.0f);

  // Two zones of one biome meeting add up to all of it.
  const WorldPlan twice{.zones = {{0, snow}, {1000, snow}, {3000, desert}}};
  EXPECT_FLOAT_EQ(twice.weights(1000)[5], 1.0f);
  // A zone shorter than the blend never reaches full weight.
  const WorldPlan narrow{.zones = {{0, coast}, {1000, city}, {1200, coast}}};
  const float cityAt = narrow.weights(1100)[6];
  EXPECT_GT(cityAt, 0.0f);
  EXPECT_LT(cityAt, 1.0f);
}

TEST(WorldPlanQueries, Dominant) {
  const std::vector<BiomeZone> zones{{100, desert}, {500, alpine}, {500, snow}, {900, coast}};
  EXPECT_EQ(WorldPlan::dominant(zones, 0), desert);  // before every start
  EXPECT_EQ(WorldPlan::dominant(zones, 100), desert);
  EXPECT_EQ(WorldPlan::dominant(zones, 500), snow);  // the last zone starting there
  EXPECT_EQ(WorldPlan::dominant(zones, 899.9), snow);
  EXPECT_EQ(WorldPlan::dominant(zones, 1e9), coast);
  EXPECT_EQ(WorldPlan::dominant({}, 10), village);
  EXPECT_EQ((WorldPlan{.zones = zones}).dominant(600), snow);
}

TEST(WorldPlanQueries, BiomesWaterAndMars) {
  const WorldPlan plan{.zones = {{0, snow}, {10, desert}, {20, snow}}, .branchBiome = {{3, city}, {1, desert}}};
  EXPECT_EQ(plan.biomes(), (std::vector<Biome>{desert, snow, city}));
  EXPECT_FALSE(plan.hasWater());
  EXPECT_FALSE(plan.isMars());

  WorldPlan wet = plan;
  wet.branchBiome[7] = alpine;  // water only on a fork's road still counts
  EXPECT_TRUE(wet.hasWater());
  EXPECT_NE(std::hash<WorldPlan>{}(wet), std::hash<WorldPlan>{}(plan));

  const WorldPlan red{.zones = {{0, mars}}, .branchBiome = {{0, mars}}};
  EXPECT_TRUE(red.isMars());
  WorldPlan mixed = red;
  mixed.branchBiome[1] = desert;
  EXPECT_FALSE(mixed.isMars());
}

TEST(WorldPlanQueries, LoopCourseTypes) {
  for (CourseType type : allCases<CourseType>()) {
    const bool open = type == CourseType::mountain || type == CourseType::timeTrial;
    EXPECT_EQ(WorldPlan::isLoopCourse(type), !open) << rawValue(type);
  }
}

TEST(WorldPlanQueries, Smooth01) {
  EXPECT_EQ(smooth01(-1), 0.0);
  EXPECT_EQ(smooth01(0), 0.0);
  EXPECT_EQ(smooth01(0.25), 0.15625);
  EXPECT_EQ(smooth01(0.5), 0.5);
  EXPECT_EQ(smooth01(1), 1.0);
  EXPECT_EQ(smooth01(2), 1.0);
}

using WorldPlanTexts = ::rivok::testing::LocalizedTextsTest;

TEST_F(WorldPlanTexts, SummaryAndWeatherTitle) {
  EXPECT_EQ((WorldPlan{.zones = {{0, coast}, {10, coast}, {20, forest}}}).summary(), "Coast \u2192 Forest");
  EXPECT_EQ((WorldPlan{.zones = {{0, coast}, {10, forest}, {20, coast}}}).summary(),
            "Coast \u2192 Forest \u2192 Coast");
  EXPECT_EQ((WorldPlan{.zones = {{0, village}}}).summary(), "Countryside");
  EXPECT_EQ(WorldPlan{}.summary(), "");

  EXPECT_EQ((WorldPlan{.zones = {{0, mars}}, .weather = Weather::rain}).weatherTitle(), "Dust storm");
  EXPECT_EQ((WorldPlan{.zones = {{0, mars}, {5, desert}}, .weather = Weather::rain}).weatherTitle(), "Rain");
  EXPECT_EQ((WorldPlan{.zones = {{0, mars}}, .weather = Weather::clear}).weatherTitle(), "Clear");
}

// MARK: Stored zones

TEST(WorldPlanZoneJson, RoundTripAndRefusals) {
  const BiomeZone zone{1234.5, grid};
  const Json json = zone.toJson();
  EXPECT_EQ(dumpJson(json), R"({"start":1234.5,"biome":7})");
  EXPECT_EQ(BiomeZone::fromJson(json), zone);

  for (const char* text : {R"({"biome":2})", R"({"start":0})", R"({"start":0,"biome":9})",
                           R"({"start":0,"biome":-1})", R"({"start":0,"biome":"forest"})",
                           R"({"start":"0","biome":2})", R"({"start":0,"biome":2.5})"}) {
    EXPECT_THROW(BiomeZone::fromJson(parseJson(text)), RecordError) << text;
  }
}

}  // namespace
}  // namespace rivok
