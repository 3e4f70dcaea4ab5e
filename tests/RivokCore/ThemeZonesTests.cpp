#include "RivokCore/Maps/ThemeZones.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "RivokCore/Maps/MapTheme.hpp"
#include "RivokCore/Vocabulary/Atmosphere.hpp"

namespace rivok {
namespace {

ThemeZone stretch(double from, double to, double blend = 40) {
  return {.route = "loop", .from = from, .to = to, .blend = blend};
}

ThemeZone withSky(ThemeZone zone, std::string picture) {
  zone.look->sky.texture = std::move(picture);
  return zone;
}

ThemeZone indoorZone(ThemeZone zone, double ceiling = 6, double width = 14, double clear = 30) {
  zone.indoors = MapTheme::Indoors{.ceiling = ceiling, .width = width, .clear = clear};
  return zone;
}

ThemeZones zonesOf(std::vector<ThemeZone> zones, double length = 10'000,
                   std::optional<std::string> sky = std::nullopt) {
  MapTheme theme;
  theme.sky.texture = std::move(sky);
  theme.zones = std::move(zones);
  auto resolved = ThemeZones::make(theme, "loop", length);
  if (!resolved) throw std::logic_error("no zones on loop");
  return *resolved;
}

Atmosphere dayAtmosphere() {
  return Atmosphere::make(TimeOfDay::day, Weather::clear, 0.3f, false, false);
}

// MARK: One zone on a lap

TEST(ThemeZoneGeometry, RampsOverTheBlendAtEachEdge) {
  const ThemeZone zone = stretch(0.1, 0.2);
  struct Row {
    double s;
    double weight;
  };
  for (const Row& row : {Row{980, 0}, Row{1000, 0.5}, Row{1020, 1}, Row{1500, 1}, Row{1980, 1},
                         Row{2000, 0.5}, Row{2020, 0}, Row{11'000, 0.5}, Row{-8'500, 1}}) {
    EXPECT_DOUBLE_EQ(zone.weight(row.s, 10'000), row.weight) << row.s;
  }
  EXPECT_DOUBLE_EQ(zone.weight(1010, 10'000), 0.84375);  // three quarters up the smoothstep

  const ThemeZone hard = stretch(0.1, 0.2, 0);
  for (const Row& row : {Row{999.9, 0}, Row{1000, 1}, Row{1500, 1}, Row{2000, 1}, Row{2000.1, 0}}) {
    EXPECT_EQ(hard.weight(row.s, 10'000), row.weight) << row.s;
  }
  EXPECT_EQ(zone.weight(1500, 0), 0);
}

TEST(ThemeZoneGeometry, APointOutsideCountsFromTheNearerEdge) {
  // 4,000 m past the end and 5,000 m before the start: the end edge counts,
  // and a ramp this wide still reaches it.
  const ThemeZone wide = stretch(0.1, 0.2, 10'000);
  EXPECT_NEAR(wide.weight(6'000, 10'000), 0.028, 1e-12);
  // Either side of the outside stretch's middle (6,500 m) the two edges meet.
  EXPECT_NEAR(wide.weight(6'400, 10'000), wide.weight(6'600, 10'000), 1e-12);
  EXPECT_NEAR(wide.weight(6'600, 10'000), 0.010368, 1e-12);
}

TEST(ThemeZoneGeometry, AcrossTheStartLineAndRoundTheWholeLap) {
  const ThemeZone across = stretch(0.8, 0.2);
  EXPECT_NEAR(across.span(), 0.4, 1e-12);
  EXPECT_EQ(across.weight(0, 10'000), 1);
  EXPECT_EQ(across.weight(8'000, 10'000), 0.5);
  EXPECT_EQ(across.weight(2'000, 10'000), 0.5);
  EXPECT_EQ(across.weight(5'000, 10'000), 0);
  EXPECT_TRUE(across.contains(9'999, 10'000));
  EXPECT_TRUE(across.contains(0, 10'000));
  EXPECT_FALSE(across.contains(2'000, 10'000));

  const ThemeZone whole{.route = "loop"};
  EXPECT_EQ(whole.span(), 1);
  EXPECT_TRUE(whole.coversWholeLap());
  EXPECT_EQ(whole.weight(123, 10'000), 1);
  EXPECT_TRUE(whole.contains(-5, 10'000));
  EXPECT_FALSE(whole.contains(5, 0));
}

TEST(ThemeZoneGeometry, ContainsTakesTheStartButNotTheEnd) {
  const ThemeZone zone = stretch(0.1, 0.2);
  EXPECT_FALSE(zone.contains(999.99, 10'000));
  EXPECT_TRUE(zone.contains(1'000, 10'000));
  EXPECT_TRUE(zone.contains(1'999.99, 10'000));
  EXPECT_FALSE(zone.contains(2'000, 10'000));
}

TEST(ThemeZoneGeometry, WhatALookPlaces) {
  ThemeZone zone{.route = "loop"};
  EXPECT_FALSE(zone.placesGround());
  EXPECT_FALSE(zone.placesRoad());
  zone.look->water.flow = 1;
  EXPECT_TRUE(zone.placesGround());
  zone.look->water = {};
  zone.look->ground.tile = 2;
  EXPECT_TRUE(zone.placesGround());
  zone.look->road.edge = 0xFFFFFF;
  EXPECT_TRUE(zone.placesRoad());
}

// MARK: Resolving a theme onto a lap

TEST(ThemeZones, BuildsOnlyForARouteWithZonesAndALength) {
  MapTheme theme;
  theme.zones = {ThemeZone{.route = "a"}, stretch(0.1, 0.2), ThemeZone{.route = "b"}};
  EXPECT_FALSE(ThemeZones::make(std::nullopt, "loop", 1'000));
  EXPECT_FALSE(ThemeZones::make(theme, "loop", 0));
  EXPECT_FALSE(ThemeZones::make(theme, "loop", -5));
  EXPECT_FALSE(ThemeZones::make(theme, "c", 1'000));
  EXPECT_FALSE(ThemeZones::make(MapTheme{}, "loop", 1'000));
  const auto zones = ThemeZones::make(theme, "loop", 1'000);
  ASSERT_TRUE(zones);
  EXPECT_EQ(zones->zones(), std::vector<ThemeZone>{stretch(0.1, 0.2)});
  EXPECT_EQ(zones->wrap(-1), 999);
  EXPECT_EQ(zones->wrap(2'005), 5);
}

TEST(ThemeZones, AtmosphereBlendsZonesAboveTheFaintLimit) {
  ThemeZone night{.route = "loop"};
  night.look->sky.zenith = 0x000010;
  const ThemeZones zones = zonesOf({night, stretch(0.5, 0.6)});
  const Atmosphere base = dayAtmosphere();
  Atmosphere full = base;
  night.apply(full);

  EXPECT_EQ(zones.weights(3'000), (std::vector<double>{1, 0}));
  EXPECT_EQ(zones.atmosphere(base, zones.weights(3'000)), full);
  EXPECT_EQ(zones.atmosphere(base, {}), base);
  EXPECT_EQ(zones.atmosphere(base, std::vector<double>{0.0005}), base);
  EXPECT_EQ(zones.atmosphere(base, std::vector<double>{0.0006}), Atmosphere::mix(base, full, 0.0006f));
}

TEST(ThemeZones, AtmosphereAppliesLaterZonesOverEarlierOnes) {
  ThemeZone hall = indoorZone(ThemeZone{.route = "loop"});
  ThemeZone inner = indoorZone(ThemeZone{.route = "loop"});
  hall.look->fog.far = 400;
  const ThemeZones zones = zonesOf({hall, inner});
  Atmosphere expected = dayAtmosphere();
  hall.apply(expected);
  // The second hall finds the first already indoors and keeps its fog.
  const Atmosphere a = zones.atmosphere(dayAtmosphere(), std::vector<double>{1, 1});
  EXPECT_FLOAT_EQ(a.fogDensity, expected.fogDensity);
  EXPECT_FLOAT_EQ(a.fogDensity, 3.0f / 400);
}

TEST(ThemeZones, IndoorHallWeightAndSize) {
  const ThemeZones halls = zonesOf(
      {indoorZone(stretch(0.1, 0.2), 8, 20), indoorZone(stretch(0.1, 0.2), 12, 30), stretch(0.1, 0.2)});
  EXPECT_EQ(halls.indoors(std::vector<double>{0.5, 0.5}), (ThemeZones::Hall{0.75, 8, 20}));
  EXPECT_EQ(halls.indoors(std::vector<double>{0.5, 0.5, 1}), (ThemeZones::Hall{0, 8, 20}));
  const ThemeZones::Hall stronger = halls.indoors(std::vector<double>{0.2, 0.6});
  EXPECT_NEAR(stronger.weight, 0.68, 1e-12);
  EXPECT_EQ(stronger.ceiling, 12);
  EXPECT_EQ(stronger.width, 30);
  // The first hall gives its size even at weight 0.
  EXPECT_EQ(halls.indoors(std::vector<double>{0, 0}), (ThemeZones::Hall{0, 8, 20}));

  const ThemeZones outdoors = zonesOf({stretch(0.1, 0.2)});
  EXPECT_EQ(outdoors.indoors(std::vector<double>{1}), (ThemeZones::Hall{0, 6, 14}));
}

TEST(ThemeZones, MusicOfTheLastZoneOverHalfWeight) {
  ThemeZone bright{.route = "loop"};
  bright.look->music = MapTheme::Music::bright;
  ThemeZone dark{.route = "loop"};
  dark.look->music = MapTheme::Music::dark;
  const ThemeZones zones = zonesOf({bright, dark, ThemeZone{.route = "loop"}});
  EXPECT_EQ(zones.music(std::vector<double>{0.5, 0.5, 1}), std::nullopt);
  EXPECT_EQ(zones.music(std::vector<double>{0.6, 0.51, 1}), MapTheme::Music::dark);
  EXPECT_EQ(zones.music(std::vector<double>{0.6}), MapTheme::Music::bright);
}

TEST(ThemeZones, SkyPictureShares) {
  using Shares = std::map<std::string, double>;
  const ThemeZones bare = zonesOf({withSky(stretch(0.1, 0.2), "dusk")});
  EXPECT_EQ(bare.skyPictures(std::vector<double>{0.0005}), (Shares{{"", 1}}));
  EXPECT_EQ(bare.skyPictures(std::vector<double>{1}), (Shares{{"dusk", 1}}));

  const ThemeZones hall = zonesOf({indoorZone(stretch(0.1, 0.2)), stretch(0.3, 0.4)}, 10'000, "day");
  const Shares shares = hall.skyPictures(std::vector<double>{0.3, 1});
  ASSERT_EQ(shares.size(), 2u);
  EXPECT_NEAR(shares.at("day"), 0.7, 1e-12);
  EXPECT_NEAR(shares.at(""), 0.3, 1e-12);

  const ThemeZones many = zonesOf({withSky(stretch(0.1, 0.2), "b"), withSky(stretch(0.2, 0.3), "a"),
                                   indoorZone(stretch(0.3, 0.4)), withSky(stretch(0.4, 0.5), "b")},
                                  10'000, "a");
  EXPECT_EQ(many.allSkyPictures(), (std::vector<std::string>{"a", "b"}));
}

TEST(ThemeZones, GroundAndWaterOfTheFirstTwoPlacingZones) {
  ThemeZone meadow = stretch(0.1, 0.5);
  meadow.look->ground.color = 0x00FF00;
  ThemeZone lake = stretch(0.1, 0.5);
  lake.look->water.color = 0x0000FF;
  ThemeZone sand = stretch(0.4, 0.6);
  sand.look->ground.color = 0xFFFF00;
  const ThemeZones zones = zonesOf({stretch(0, 0.9), meadow, lake, sand});
  EXPECT_EQ(zones.placing(), (std::vector<std::size_t>{1, 2}));
  EXPECT_EQ(zones.placedWeights(2'000), (std::vector<float>{0, 1}));
  // The third placing zone has no entry but still covers the other two.
  EXPECT_EQ(zones.placedWeights(4'500), (std::vector<float>{0, 0}));
  EXPECT_EQ(zones.placedWeights(8'000), (std::vector<float>{0, 0}));
  EXPECT_TRUE(zonesOf({stretch(0.1, 0.2)}).placedWeights(1'500).empty());
}

TEST(ThemeZones, RoadSlotsEdgesAndSharing) {
  const auto road = [](ThemeZone zone, std::uint32_t colour) {
    zone.look->road.color = colour;
    return zone;
  };
  const ThemeZones zones =
      zonesOf({road(stretch(0.1, 0.2), 1), road(stretch(0.2, 0.3), 2), stretch(0.3, 0.4),
               road(stretch(0.9, 0.05), 1), road(stretch(0.5, 0.6), 3), road(stretch(0.6, 0.7), 4)});
  EXPECT_EQ(zones.roads().size(), 3u);
  EXPECT_EQ(zones.roadSlots(), (std::vector<int>{1, 2, 0, 1, 3, 0}));
  EXPECT_EQ(zones.roadSlot(1'000), 1);
  EXPECT_EQ(zones.roadSlot(2'000), 2);  // one zone's end is the next one's start
  EXPECT_EQ(zones.roadSlot(3'000), 0);
  EXPECT_EQ(zones.roadSlot(-100), 1);
  EXPECT_EQ(zones.roadSlot(6'500), 0);  // the fourth road found no slot
  EXPECT_EQ(zones.roadEdges(), (std::vector<double>{1'000, 2'000, 2'000, 3'000, 9'000, 500, 5'000, 6'000}));
}

TEST(ThemeZones, GatesByPositionRoundTheLap) {
  const auto gated = [](ThemeZone zone, MapTheme::Gate::At at) {
    zone.gate = MapTheme::Gate{.at = at};
    return zone;
  };
  using At = MapTheme::Gate::At;
  using G = ThemeZones::GatePlace;
  EXPECT_EQ(zonesOf({gated(stretch(0.9, 0.1), At::both)}, 1'000).gates(),
            (std::vector<G>{{100, 0, false}, {900, 0, true}}));
  EXPECT_EQ(zonesOf({gated(stretch(0, 0.5), At::both)}, 1'000).gates(),
            (std::vector<G>{{0, 0, true}, {500, 0, false}}));
  EXPECT_EQ(zonesOf({stretch(0.2, 0.3), gated(stretch(1, 0.5), At::start)}, 1'000).gates(),
            (std::vector<G>{{0, 1, true}}));
  // Equal places keep the order the gates were added in.
  EXPECT_EQ(zonesOf({gated(stretch(0.5, 0.7), At::end), gated(stretch(0.7, 0.8), At::start)}, 1'000).gates(),
            (std::vector<G>{{700, 0, false}, {700, 1, true}}));
}

TEST(ThemeZones, ClearanceOfIndoorZones) {
  const ThemeZones zones = zonesOf({indoorZone(stretch(0.1, 0.2), 6, 14, 50), stretch(0.1, 0.3),
                                    indoorZone(stretch(0.25, 0.3, 0), 6, 14, 80)});
  EXPECT_EQ(zones.clear(500), 0);
  EXPECT_EQ(zones.clear(1'500), 50);
  EXPECT_EQ(zones.clear(980), 0);    // weight 0
  EXPECT_EQ(zones.clear(2'020), 0);  // weight 0 past the end
  EXPECT_EQ(zones.clear(2'500), 80);
  EXPECT_EQ(zones.clear(3'000), 80);  // both edges held without a ramp
  EXPECT_EQ(zonesOf({indoorZone(ThemeZone{.route = "loop"}, 6, 14, 12)}).clear(7), 12);
}

}  // namespace
}  // namespace rivok
