#include "RivokCore/Bots/FleetSettings.hpp"

#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "RivokCore/Events/EventCalendar.hpp"
#include "RivokCore/Maps/MapLibrary.hpp"
#include "RivokPlatform/Storage/JsonRecord.hpp"

namespace rivok {
namespace {

std::vector<RouteDesign> fleetTestMaps(int count) {
  std::vector<RouteDesign> designs;
  for (int i = 0; i < count; ++i) {
    RouteDesign design;
    design.id = "fleet-map-" + std::to_string(i);
    design.index = i + 1;
    designs.push_back(design);
  }
  return designs;
}

std::map<BotStyle, int> styleCounts(const std::vector<BotStyle>& styles) {
  std::map<BotStyle, int> counts;
  for (BotStyle style : styles) ++counts[style];
  return counts;
}

template <class Key>
int previewTotal(const std::map<Key, int>& preview) {
  int total = 0;
  for (const auto& entry : preview) total += entry.second;
  return total;
}

TEST(FleetSettings, StylesFollowTheMix) {
  const FleetSettings defaults;
  EXPECT_EQ(styleCounts(defaults.styles()), (std::map<BotStyle, int>{{BotStyle::climber, 4},
                                                                     {BotStyle::sprinter, 4},
                                                                     {BotStyle::rouleur, 4},
                                                                     {BotStyle::puncheur, 4},
                                                                     {BotStyle::timeTrialist, 2},
                                                                     {BotStyle::allRounder, 4},
                                                                     {BotStyle::pace, 2}}));
  // Interleaved, not in blocks.
  const auto styles = defaults.styles();
  EXPECT_NE(styles[0], styles[1]);

  FleetSettings none;
  none.count = 5;
  none.mix = {{"climber", 0}, {"pace", -3}, {"unknown", 9}};
  EXPECT_EQ(none.styles(), std::vector<BotStyle>(5, BotStyle::allRounder));
  none.count = -2;
  EXPECT_TRUE(none.styles().empty());

  FleetSettings single;
  single.count = 7;
  single.mix = {{"time-trialist", 0.5}, {"climber", -1}};
  EXPECT_EQ(single.styles(), std::vector<BotStyle>(7, BotStyle::timeTrialist));
  EXPECT_EQ(single.weight(BotStyle::climber), 0);
}

TEST(FleetSettings, AtMostMaxBotsWithThreeMaps) {
  const MapLibrary::TestCatalogue catalogue(fleetTestMaps(3));
  EXPECT_EQ(FleetSettings::maxBots(), 200);
  FleetSettings big;
  big.count = 1000;
  EXPECT_EQ(big.styles().size(), 200u);
  EXPECT_EQ(big.women().size(), 200u);
  EXPECT_EQ(big.mapIDs().size(), 3u);
  EXPECT_EQ(previewTotal(big.categoryPreview()), 200);
  EXPECT_EQ(previewTotal(big.agePreview()), 200);
  // An all-zero mix is limited the same way.
  big.mix = {};
  EXPECT_EQ(big.styles().size(), 200u);
}

TEST(FleetSettings, MapsFollowTheCalendar) {
  const MapLibrary::TestCatalogue catalogue(fleetTestMaps(5));
  EXPECT_EQ(EventCalendar::maps().size(), 5u);
  FleetSettings fleet;
  fleet.maps = {"fleet-map-3", "nowhere", "fleet-map-1", "fleet-map-3"};
  fleet.count = 100;
  const auto calendar = EventCalendar::maps();
  const auto ids = fleet.mapIDs();
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_LT(std::find(calendar.begin(), calendar.end(), ids[0]),
            std::find(calendar.begin(), calendar.end(), ids[1]));
  fleet.maps = FleetSettings().maps;
  fleet.count = 24;  // four bands: 24 / 12 = two maps
  EXPECT_EQ(fleet.mapIDs().size(), 2u);
  fleet.count = 1;
  EXPECT_EQ(fleet.mapIDs().size(), 1u);
}

TEST(FleetSettings, CategoryBands) {
  using Band = FleetSettings::CategoryBand;
  FleetSettings fleet;
  fleet.wkgLow = 4.5;
  fleet.wkgHigh = 3.0;
  EXPECT_EQ(fleet.categoryBands(),
            (std::vector<Band>{
                {RiderCategory::c, 3.0, 3.14}, {RiderCategory::b, 3.2, 3.94}, {RiderCategory::a, 4.0, 4.5}}));
  fleet.wkgLow = 2.5;
  fleet.wkgHigh = 3.14;
  EXPECT_EQ(fleet.categoryBands(), (std::vector<Band>{{RiderCategory::c, 2.5, 3.14}}));
  fleet.wkgLow = 3.95;
  fleet.wkgHigh = 3.99;
  EXPECT_TRUE(fleet.categoryBands().empty());
  EXPECT_EQ(fleet.botsPerMap(), 3);
  const double plain = fleet.wkg(0.5, BotStyle::climber, 1);
  fleet.evenCategories = true;
  EXPECT_EQ(fleet.wkg(0.5, BotStyle::climber, 1), plain);
  EXPECT_EQ(FleetSettings().botsPerMap(), 12);
}

TEST(FleetSettings, StrengthAndAge) {
  const FleetSettings fleet;
  EXPECT_EQ(fleet.wkg(0.5, BotStyle::pace, 0), 3.1);
  EXPECT_EQ(fleet.wkg(0.5, BotStyle::climber, 0), 3.1);
  EXPECT_EQ(fleet.wkg(0.333, BotStyle::climber, 0), 2.73);
  EXPECT_EQ(fleet.wkg(0.333, BotStyle::pace, 0), 2.7);
  EXPECT_EQ(fleet.wkg(7, BotStyle::climber, 0), 4.2);
  EXPECT_EQ(fleet.wkg(-1, BotStyle::climber, 0), 2.0);

  FleetSettings even;
  even.evenCategories = true;
  EXPECT_EQ(even.wkg(0, BotStyle::climber, 0), 2.0);   // D
  EXPECT_EQ(even.wkg(0, BotStyle::climber, -3), 2.5);  // slot −3 is band 1, C
  EXPECT_EQ(even.wkg(1, BotStyle::climber, 3), 4.2);   // A

  FleetSettings ages;
  ages.ageLow = 60;
  ages.ageHigh = 30;
  EXPECT_EQ(ages.youngest(), 30);
  EXPECT_EQ(ages.oldest(), 60);
  EXPECT_EQ(ages.age(0), 30);
  EXPECT_EQ(ages.age(1), 60);
  EXPECT_EQ(ages.age(0.999), 60);
  ages.ageLow = std::numeric_limits<int>::min();
  ages.ageHigh = std::numeric_limits<int>::max();
  EXPECT_EQ(ages.age(1), std::numeric_limits<int>::max());
  const double seed = FleetSettings::ageSeed(Data{1, 2, 3});
  EXPECT_GE(seed, 0);
  EXPECT_LT(seed, 1);
}

TEST(FleetSettings, LimitsOfFillAndWomen) {
  FleetSettings fleet;
  EXPECT_EQ(fleet.fillLimit(), 48);
  fleet.fillMax = 0;
  EXPECT_EQ(fleet.fillLimit(), 1);
  fleet.fillMax = 500;
  EXPECT_EQ(fleet.fillLimit(), 96);
  EXPECT_TRUE(fleet.fills());

  const MapLibrary::TestCatalogue catalogue(fleetTestMaps(1));
  FleetSettings women;
  women.count = 100;
  for (double share : {0.0, 0.3, 0.5, 1.0}) {
    women.womenShare = share;
    const auto list = women.women();
    EXPECT_EQ(std::count(list.begin(), list.end(), true), static_cast<long>(share * 100)) << share;
  }
  women.womenShare = 7;
  EXPECT_EQ(women.womenFraction(), 1);
}

TEST(FleetSettings, CodedForm) {
  FleetSettings fleet;
  fleet.count = 12;
  fleet.mix = {{"pace", 3}, {"climber", 1.5}};
  const Json plain = fleet.toJson();
  EXPECT_FALSE(plain.contains("evenCategories"));
  EXPECT_FALSE(plain.contains("fillMax"));
  const FleetSettings back = FleetSettings::fromJson(plain);
  EXPECT_EQ(back, fleet);
  EXPECT_FALSE(back.evenCategories.has_value());
  EXPECT_EQ(back.toJson(), plain);

  fleet.evenCategories = false;
  fleet.womenShare = 0.4;
  fleet.ageLow = 18;
  fleet.ageHigh = 80;
  fleet.fillRaces = false;
  fleet.fillMax = 10;
  EXPECT_EQ(FleetSettings::fromJson(fleet.toJson()), fleet);

  for (const char* key : {"count", "maps", "mix", "useLAN", "network"}) {
    Json missing = plain;
    missing.erase(key);
    EXPECT_THROW(FleetSettings::fromJson(missing), RecordError) << key;
  }
  Json wrong = plain;
  wrong["racing"] = "yes";
  EXPECT_THROW(FleetSettings::fromJson(wrong), RecordError);
  wrong = plain;
  wrong["mix"]["pace"] = "3";
  EXPECT_THROW(FleetSettings::fromJson(wrong), RecordError);
  Json extra = plain;
  extra["future"] = 1;
  extra["count"] = -5;
  EXPECT_EQ(FleetSettings::fromJson(extra).count, -5);
}

}  // namespace
}  // namespace rivok
