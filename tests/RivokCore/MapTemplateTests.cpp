#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "RivokCore/Maps/MapFile.hpp"
#include "RivokCore/Maps/MapTemplate.hpp"
#include "RivokCore/Maps/RouteDesign.hpp"
#include "RivokCore/Text/MapText.hpp"

namespace rivok {
namespace {

MapFile templateMapFile(const MapWad& wad) {
  std::vector<MapIssue> warnings;
  MapFile file = MapFile::read(wad.files.at("map.json"), warnings);
  EXPECT_TRUE(warnings.empty());
  return file;
}

TEST(MapTemplate, IdsAndNames) {
  for (const std::string& bad :
       {std::string("a"), std::string("-loop"), std::string("Loop"), std::string(41, 'a')}) {
    try {
      MapTemplate::make(bad);
      ADD_FAILURE() << bad;
    } catch (const MapWadError& error) {
      EXPECT_EQ(error.message,
                "\u201C" + bad + "\u201D isn't a map id: 2\u201340 of a\u2013z, 0\u20139 and hyphens");
    }
  }
  const std::string probe(MapText::nameRulesProbe);
  struct Case {
    std::string id;
    std::string name;
  };
  for (const Case& c :
       {Case{"my-first-loop", "My First Loop"}, Case{"my--loop", "My Loop"},
        Case{"x--y", "My Map"} /* "X Y": the word filter refuses a lone X */, Case{"loop-", "Loop"},
        Case{"ab", "Ab"}, Case{std::string(40, 'z'), "Z" + std::string(39, 'z')}, Case{"0-", "My Map"},
        Case{"col-" + probe, "My Map"}}) {
    const MapFile file = templateMapFile(MapTemplate::make(c.id));
    EXPECT_EQ(file.id, c.id);
    EXPECT_EQ(file.name, c.name) << c.id;
    ASSERT_EQ(file.routes.size(), 1u);
    EXPECT_EQ(file.routes.front().name, c.name) << c.id;
  }
}

TEST(MapTemplate, TheLoopReadsBack) {
  const MapWad wad = MapTemplate::make("my-first-loop");
  ASSERT_EQ(wad.files.size(), 2u);
  const Data& mapBytes = wad.files.at("map.json");
  const Data& themeBytes = wad.files.at("theme.json");
  const std::string themeText(themeBytes.begin(), themeBytes.end());
  EXPECT_EQ(themeText, "{\n  \"music\": \"driving\",\n  \"time\": \"any\",\n  \"weather\": \"any\"\n}\n");
  ASSERT_GE(mapBytes.size(), 2u);
  EXPECT_EQ(mapBytes.back(), '\n');
  EXPECT_NE(mapBytes[mapBytes.size() - 2], '\n');
  EXPECT_EQ(MapTemplate::make("my-first-loop").files, wad.files);

  const MapFile file = templateMapFile(wad);
  EXPECT_EQ(file.format, 2);
  EXPECT_EQ(file.author.name, "Your Name");
  EXPECT_EQ(file.license, "CC-BY-4.0");
  EXPECT_EQ(file.world.box, (MapBox{{-1000, -1000}, 2000}));
  const MapRoute& route = file.routes.front();
  EXPECT_EQ(route.id, "loop");
  EXPECT_TRUE(route.racing);

  // The points are the ellipse 520 × 340 in twelfths of a turn, rounded.
  ASSERT_EQ(route.points.size(), 12u);
  for (int j = 0; j < 12; ++j) {
    const double a = j / 12.0 * 2 * std::numbers::pi;
    EXPECT_EQ(route.points[static_cast<std::size_t>(j)],
              (Double2{std::round(520 * std::cos(a)), std::round(340 * std::sin(a))}))
        << j;
  }

  // Five fixed legs, and a sixth that closes the lap measured to 10 m.
  ASSERT_EQ(route.legs.size(), 6u);
  const std::vector<MapLeg> fixed{{600, 0, std::nullopt, "road"},
                                  {500, 5, "The Climb", "road"},
                                  {200, 0, std::nullopt, "road"},
                                  {500, -5, std::nullopt, "road"},
                                  {250, 0, "The Sprint", "sprint"}};
  EXPECT_EQ(std::vector<MapLeg>(route.legs.begin(), route.legs.begin() + 5), fixed);
  const RouteDesign design = RouteDesign::fromMap(file, route);
  const double lap = std::round(design.polyline(1600).cum.back() * 2000 / 10) * 10;
  double total = 0;
  for (const MapLeg& leg : route.legs) total += leg.length;
  EXPECT_EQ(total, lap);
  EXPECT_GT(route.legs.back().length, 0);
  EXPECT_EQ(route.legs.back().kind, "road");
}

}  // namespace
}  // namespace rivok
