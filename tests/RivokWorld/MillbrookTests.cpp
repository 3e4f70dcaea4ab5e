#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "RivokCore/Books/CityKit.hpp"
#include "RivokCore/Maps/RouteDesign.hpp"
#include "RivokPlatform/Files/FileIO.hpp"
#include "RivokPlatform/Files/ResourceLocator.hpp"
#include "RivokWorld/City/CityData.hpp"
#include "RivokWorld/City/CityDetail.hpp"
#include "RivokWorld/City/SyntheticCity.hpp"

namespace rivok {
namespace {

std::string committedText(const char* relative) {
  const auto file = ResourceLocator::standard().locate(relative);
  if (!file) return "(missing " + std::string(relative) + ")";
  const Data bytes = readFileBounded(*file, 16u << 20);
  return std::string(bytes.begin(), bytes.end());
}

const RouteDesign millbrookDesign{.id = "millbrook-test", .dataFile = "millbrook", .dataSize = 2000};

TEST(Millbrook, CommittedFilesAreTheToolsOutput) {
  const SyntheticCity made = SyntheticCity::make();
  EXPECT_EQ(committedText(SyntheticCity::cityPath), made.city) << "run tools/MakeCity";
  EXPECT_EQ(committedText(SyntheticCity::detailPath), made.detail) << "run tools/MakeCity";
  EXPECT_EQ(committedText(SyntheticCity::kitPath), made.kit) << "run tools/MakeCity";
  EXPECT_NE(SyntheticCity::make(SyntheticCity::seed + 1).city, made.city);
}

TEST(Millbrook, CityLoadsWithEveryKindOfGround) {
  const auto city = CityData::load(millbrookDesign);
  ASSERT_TRUE(city);
  EXPECT_EQ(city->river.size(), 1u);
  EXPECT_GE(city->riverCentre.size(), 2u);
  EXPECT_FALSE(city->islands.empty() || city->lakes.empty() || city->greens.empty() ||
               city->gardens.empty() || city->paved.empty() || city->parkland.empty() || city->walls.empty());
  EXPECT_GE(city->buildings.size(), 150u);
  EXPECT_LE(city->buildings.size(), 260u);

  const auto kit = CityKit::read(asBytes(committedText(SyntheticCity::kitPath)));
  std::set<std::int64_t> styles;
  for (const auto& building : city->buildings) {
    ASSERT_GE(building.style, 0);
    ASSERT_LT(building.style, static_cast<std::int64_t>(kit.styles.size()));
    styles.insert(building.style);
  }
  const auto has = [&](auto&& test) {
    return std::any_of(city->buildings.begin(), city->buildings.end(), test);
  };
  EXPECT_TRUE(has([](const auto& b) { return b.kind == 1; }));
  EXPECT_TRUE(has([&](const auto& b) { return kit.styles[std::size_t(b.style)].period; }));
  EXPECT_TRUE(has([&](const auto& b) { return kit.styles[std::size_t(b.style)].parades; }));
  EXPECT_TRUE(has([](const auto& b) { return b.name && b.minHeight > 0; }));
  EXPECT_TRUE(
      std::any_of(city->trees.begin(), city->trees.end(), [](const auto& t) { return t.height == 0; }));

  ASSERT_EQ(city->bridges.size(), 2u);
  EXPECT_NE(city->bridges[0].ridden, city->bridges[1].ridden);
  EXPECT_TRUE(std::any_of(city->rails.begin(), city->rails.end(), [](const auto& r) {
    return std::all_of(r.rise.begin(), r.rise.end(), [](double z) { return z == 6.5; });
  }));
  EXPECT_TRUE(
      std::any_of(city->rails.begin(), city->rails.end(), [](const auto& r) { return r.rise[0] != 6.5; }));
  EXPECT_TRUE(
      std::any_of(city->platforms.begin(), city->platforms.end(), [](const auto& p) { return p.covered; }));
  EXPECT_EQ(city->stations.size(), 1u);
  std::set<std::string> footprintKinds;
  for (const auto& f : city->footprints) footprintKinds.insert(f.kind);
  EXPECT_EQ(footprintKinds.size(), 3u);
  EXPECT_TRUE(std::any_of(city->streets.begin(), city->streets.end(), [](const auto& s) { return s.near; }));
}

TEST(Millbrook, DetailFillsEveryListAndNamesItsShops) {
  const auto detail = CityDetail::load(millbrookDesign);
  ASSERT_TRUE(detail);
  const auto& d = *detail;
  for (std::size_t size :
       {d.names.size(),      d.signals.size(),   d.crossings.size(),   d.stops.size(),   d.postboxes.size(),
        d.benches.size(),    d.bollards.size(),  d.bikeParking.size(), d.bins.size(),    d.cabinets.size(),
        d.lamps.size(),      d.flagpoles.size(), d.clocks.size(),      d.phones.size(),  d.fountains.size(),
        d.hire.size(),       d.statues.size(),   d.barriers.size(),    d.pitches.size(), d.playgrounds.size(),
        d.bandstands.size(), d.kiosks.size(),    d.shops.size()}) {
    EXPECT_GT(size, 0u);
  }
  for (const auto& shop : d.shops) {
    EXPECT_GE(shop.name, 0);
    EXPECT_LT(shop.name, static_cast<std::int64_t>(d.names.size()));
  }
}

}  // namespace
}  // namespace rivok
