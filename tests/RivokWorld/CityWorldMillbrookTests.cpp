#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "RivokCore/Maps/RouteDesign.hpp"
#include "RivokCore/Settings/LaunchFlags.hpp"
#include "RivokWorld/City/CityData.hpp"
#include "RivokWorld/City/CityDetail.hpp"
#include "RivokWorld/City/CityWorld.hpp"
#include "RivokWorld/City/GroundGrid.hpp"
#include "RivokWorld/City/WorldPoints.hpp"
#include "RivokWorld/Route/RouteMap.hpp"

namespace rivok {
namespace {

// The built-in city at 2.2 world metres per file metre, centred, with the
// course running along its high street (file y = 1200, world y = 440). At this
// scale the street stops the parades' probes some 12 m out from the shops.
const RouteDesign highStreetDesign{.id = "millbrook-world", .dataFile = "millbrook", .dataSize = 2000};

RouteMap highStreetMap() {
  RouteMap map;
  map.scale = 4400;
  map.centre = {2200, 2200};
  for (float x = -600; x <= 600; x += 5) {
    map.main.xz.push_back({x, 440});
    map.main.h.push_back(0);
  }
  map.main.length = 1200;
  map.lo = {-600, 440};
  map.hi = {600, 440};
  return map;
}

TEST(CityWorldMillbrook, TheHighStreetGetsParadesTheSameWayEveryTime) {
  const auto data = CityData::load(highStreetDesign);
  ASSERT_TRUE(data);
  const auto placed = CityDetail::load(highStreetDesign);
  ASSERT_TRUE(placed);
  const RouteMap map = highStreetMap();
  const LaunchFlags perf{{"rivok", "-rivok-perf"}};

  ::testing::internal::CaptureStdout();
  const auto city = CityWorld::build(*data, highStreetDesign, map, perf);
  const std::string log = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(city);
  const auto again = CityWorld::build(*data, highStreetDesign, map, LaunchFlags({"rivok"}));
  ASSERT_TRUE(again);
  EXPECT_TRUE(*city == *again);

  // The file's buildings first, as the file gives them, then the extensions.
  const std::size_t fileCount = data->buildings.size();
  ASSERT_GT(city->buildings.size(), fileCount) << log;
  for (std::size_t i = 0; i < fileCount; ++i) {
    ASSERT_EQ(city->buildings[i].ring, worldPoints(data->buildings[i].ring, map, highStreetDesign));
  }
  std::vector<const CityWorld::Building*> extensions;
  for (std::size_t i = fileCount; i < city->buildings.size(); ++i) {
    const auto& e = city->buildings[i];
    EXPECT_EQ(e.kind, 3);
    EXPECT_EQ(e.height, 10);
    EXPECT_EQ(e.style, 2);
    ASSERT_EQ(e.ring.size(), 4u);
    const Float2 middle{(e.ring[0].x + e.ring[2].x) / 2, (e.ring[0].y + e.ring[2].y) / 2};
    EXPECT_FALSE(city->houseGround.contains(middle));
    EXPECT_EQ(city->buildingsIndex.first(middle), std::int64_t(i));
    extensions.push_back(&e);
  }
  ASSERT_EQ(city->buildingsIndex.polys.size(), city->buildings.size());
  for (std::size_t i = 0; i < city->buildings.size(); ++i) {
    ASSERT_EQ(city->buildingsIndex.polys[i].pts, city->buildings[i].ring);
  }

  // Every shop the parades moved stands on the outer face of an extension,
  // facing out of it; the fillers come after the file's shops.
  ASSERT_TRUE(city->detail);
  const auto& shops = city->detail->shops;
  const CityDetail::World original(*placed, map, highStreetDesign, streetScaleOf(map, highStreetDesign));
  ASSERT_GT(shops.size(), original.shops.size());
  std::size_t moved = 0;
  for (std::size_t i = 0; i < shops.size(); ++i) {
    const bool filler = i >= original.shops.size();
    if (!filler && shops[i] == original.shops[i]) continue;
    moved += filler ? 0 : 1;
    bool onFace = false;
    for (const auto* e : extensions) {
      const Float2 c = ground::closestOnSegment(e->ring[3], e->ring[2], shops[i].at);
      const Float2 out{e->ring[3].x - e->ring[0].x, e->ring[3].y - e->ring[0].y};
      const float depth = std::sqrt(out.x * out.x + out.y * out.y);
      if (ground::squaredDistance(c, shops[i].at) < 1e-4f &&
          std::fabs(out.x / depth - shops[i].out.x) < 1e-5f &&
          std::fabs(out.y / depth - shops[i].out.y) < 1e-5f) {
        onFace = true;
      }
    }
    EXPECT_TRUE(onFace) << "shop " << i;
  }
  EXPECT_GT(moved, 0u);
  const std::size_t units = moved + (shops.size() - original.shops.size());
  EXPECT_NE(log.find("[city] shop parades: " + std::to_string(units) + " units in " +
                     std::to_string(extensions.size()) + " extensions\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("[city] streets "), std::string::npos) << log;
}

}  // namespace
}  // namespace rivok
