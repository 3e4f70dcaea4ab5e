#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "RivokCore/Books/CityKit.hpp"
#include "RivokWorld/City/ShopParades.hpp"
#include "RivokWorld/Route/RouteMap.hpp"

namespace rivok {
namespace {

using Parades = CityWorld::ShopParades;
using ParadeShop = CityDetail::World::Shop;

CityKit::Style paradeStyle(const char* name, bool parades) {
  CityKit::Style style;
  style.name = name;
  style.parades = parades;
  return style;
}

CityKit paradeCityKit() {
  CityKit kit;
  kit.styles = {paradeStyle("house", false), paradeStyle("parade", true)};
  kit.numbers = {{"parade.terrace.low", 5}, {"parade.terrace.high", 15}, {"parade.height", 4},
                 {"parade.pavement", 3},    {"parade.depth.min", 1},     {"parade.depth.max", 16},
                 {"parade.unit", 5},        {"parade.join", 1.5f},       {"parade.run", 0}};
  return kit;
}

TEST(ShopParadesKit, EveryNumberIsNeededAndTheRangesMustHold) {
  const auto kit = Parades::Kit::make(paradeCityKit());
  ASSERT_TRUE(kit);
  EXPECT_EQ(*kit, (Parades::Kit{.styles = {1},
                                .terrace = {5, 15},
                                .height = 4,
                                .pavement = 3,
                                .depth = {1, 16},
                                .unit = 5,
                                .join = 1.5f,
                                .run = 0}));
  EXPECT_EQ(Parades::Kit::make(std::nullopt), std::nullopt);
  const auto without = [](auto&& change) {
    CityKit kit = paradeCityKit();
    change(kit);
    return Parades::Kit::make(kit);
  };
  EXPECT_EQ(without([](CityKit& k) { k.numbers.erase("parade.run"); }), std::nullopt);
  EXPECT_EQ(without([](CityKit& k) { k.numbers["parade.unit"] = 0; }), std::nullopt);
  EXPECT_EQ(without([](CityKit& k) { k.numbers["parade.depth.min"] = 16.5f; }), std::nullopt);
  EXPECT_EQ(without([](CityKit& k) { k.numbers["parade.terrace.low"] = 15.5f; }), std::nullopt);
  EXPECT_EQ(without([](CityKit& k) { k.styles[1].parades = false; }), std::nullopt);
  EXPECT_TRUE(without([](CityKit& k) { k.numbers["parade.depth.min"] = 16; }));
}

// A course road and a street run east along y = 0; buildings stand north of
// them with their front walls facing south. The road keeps extensions 8 m off
// (pavement 3 + 5), so a free front wall at y = 20 reaches 11.8 m.
struct ParadeFixture {
  Parades::Kit kit{.styles = {0},
                   .terrace = {5, 15},
                   .height = 4,
                   .pavement = 3,
                   .depth = {1, 16},
                   .unit = 5,
                   .join = 1.5f,
                   .run = 0};
  std::vector<CityWorld::Building> buildings{};
  std::vector<ParadeShop> shops{};
  std::vector<GroundPolygon> greens{};
  std::vector<GroundPolygon> footprints{};
  float roadY = 0;

  static std::vector<Float2> box(float x0, float y0, float x1, float y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  }
  // A parade building: its edge 0 is the front wall from (x0, y0) to (x1, y0).
  void building(float x0, float y0, float x1, float y1) {
    buildings.push_back({.ring = box(x0, y0, x1, y1), .height = 10});
  }
  void shop(float x, float width, std::int64_t kind = 0, float y = 20) {
    shops.push_back({.at = {x, y}, .out = {0, -1}, .width = width, .kind = kind, .name = "S"});
  }

  Parades::Result run() const {
    RouteMap map;
    for (float x = -100; x <= 100; x += 5) {
      map.main.xz.push_back({x, roadY});
      map.main.h.push_back(0);
    }
    map.main.length = 200;
    map.lo = {-100, roadY};
    map.hi = {100, roadY};
    std::vector<GroundPolygon> rings;
    for (const auto& b : buildings) rings.emplace_back(b.ring);
    const StreetIndex streets({{.line = {{-100, roadY}, {100, roadY}}, .halfWidth = 3}});
    return Parades::build(kit, buildings, PolygonIndex(rings, 80), shops, map, streets,
                          PolygonIndex(greens, 120), PolygonIndex(footprints, 120));
  }
};

void expectParadePoint(Float2 actual, Float2 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4);
  EXPECT_NEAR(actual.y, expected.y, 1e-4);
}

/// The extension's outward depth, read from its ring.
float extensionDepth(const CityWorld::Building& extension) {
  return extension.ring[0].y - extension.ring[3].y;
}

TEST(ShopParadesBuild, AShopOnAFreeWallGetsAnExtensionAndMovesOntoItsFace) {
  ParadeFixture f;
  f.building(0, 20, 30, 32);
  f.shop(15, 4);
  f.kit.run = 80;  // the parade runs from corner to corner
  const Parades::Result r = f.run();
  ASSERT_EQ(r.extensions.size(), 1u);
  const auto& e = r.extensions[0];
  EXPECT_EQ(e.kind, 3);
  EXPECT_EQ(e.height, 4);
  EXPECT_EQ(e.minHeight, 0);
  EXPECT_EQ(e.style, 0);
  EXPECT_FALSE(e.name || e.hipped || e.period);
  ASSERT_EQ(e.ring.size(), 4u);
  expectParadePoint(e.ring[0], {0, 19.96f});
  expectParadePoint(e.ring[1], {30, 19.96f});
  expectParadePoint(e.ring[2], {30, 19.96f - 11.8f});
  expectParadePoint(e.ring[3], {0, 19.96f - 11.8f});
  // 13 m of wall each side of the shop: round(13 / 5) = 3 fillers each.
  EXPECT_EQ(r.units, 7);
  ASSERT_EQ(r.shops.size(), 7u);
  expectParadePoint(r.shops[0].at, {15, 20 - 11.84f});
  EXPECT_EQ(r.shops[0].out, (Float2{0, -1}));
  EXPECT_EQ(r.shops[0].width, 4 - 0.35f);
  EXPECT_EQ(r.shops[0].name, "S");
  const float fillerMiddles[] = {13.0f / 6,      13.0f / 2,      65.0f / 6,
                                 17 + 13.0f / 6, 17 + 13.0f / 2, 17 + 65.0f / 6};
  for (std::size_t i = 1; i < 7; ++i) {
    expectParadePoint(r.shops[i].at, {fillerMiddles[i - 1], 20 - 11.84f});
    EXPECT_NEAR(r.shops[i].width, 13.0f / 3 - 0.35f, 1e-5);
    EXPECT_EQ(r.shops[i].kind, 0);
    EXPECT_EQ(r.shops[i].name, "");
    EXPECT_EQ(r.shops[i].out, (Float2{0, -1}));
  }
}

TEST(ShopParadesBuild, ShopsThatFailATestStayPut) {
  struct Case {
    const char* why;
    void (*change)(ParadeFixture&);
  };
  const Case cases[] = {
      {"41 m from the road", [](ParadeFixture& f) { f.roadY = -21; }},
      {"nothing behind", [](ParadeFixture& f) { f.shops[0].at.y = 19; }},
      {"a building in front", [](ParadeFixture& f) { f.building(10, 18, 20, 19.5f); }},
      {"in a green", [](ParadeFixture& f) { f.greens.emplace_back(ParadeFixture::box(10, 15, 20, 21)); }},
      {"named", [](ParadeFixture& f) { f.buildings[0].name = "Hall"; }},
      {"raised", [](ParadeFixture& f) { f.buildings[0].minHeight = 0.5f; }},
      {"kind 2", [](ParadeFixture& f) { f.buildings[0].kind = 2; }},
      {"not a parade style", [](ParadeFixture& f) { f.buildings[0].style = 1; }},
      {"too tall", [](ParadeFixture& f) { f.buildings[0].height = 15.5f; }},
      {"facing askew",
       [](ParadeFixture& f) {
         f.shops[0].out = {0.3f, -0.9539392f};
       }},
      {"only kind-1 shops", [](ParadeFixture& f) { f.shops[0].kind = 1; }},
      {"a parade of 2 m",
       [](ParadeFixture& f) {
         f.buildings[0].ring = ParadeFixture::box(10, 20, 20, 32);  // corners 4 m from the span
         f.shops[0].width = 2;
       }},
  };
  for (const Case& c : cases) {
    ParadeFixture f;
    f.building(0, 20, 30, 32);
    f.shop(15, 4);
    c.change(f);
    const Parades::Result r = f.run();
    EXPECT_EQ(r.shops, f.shops) << c.why;
    EXPECT_EQ(r.units, 0) << c.why;
    EXPECT_TRUE(r.extensions.empty()) << c.why;
  }
  // A shop 39 m from the road is considered (a footprint 10 m out gives it depth).
  ParadeFixture near;
  near.building(0, 20, 30, 32);
  near.shop(15, 4);
  near.roadY = -19;
  near.footprints.emplace_back(ParadeFixture::box(0, 5, 30, 10));
  EXPECT_EQ(near.run().extensions.size(), 1u);
  // One shop of another kind brings the kind-1 shops on its wall along.
  ParadeFixture mixed;
  mixed.building(0, 20, 30, 32);
  mixed.shop(10, 4, 1);
  mixed.shop(20, 4, 0);
  const auto r = mixed.run();
  EXPECT_EQ(r.extensions.size(), 1u);
  expectParadePoint(r.shops[0].at, {10, 8.16f});
}

TEST(ShopParadesBuild, AShopAtAVertexBetweenTwoFrontEdgesTakesTheLowerEdge) {
  ParadeFixture f;
  f.buildings.push_back({.ring = {{0, 20}, {10, 20}, {20, 20}, {20, 32}, {0, 32}}, .height = 10});
  f.shop(10, 6);
  const auto r = f.run();
  ASSERT_EQ(r.extensions.size(), 1u);
  // Laid out on edge 0: the span 7 … 10 ends at that edge's far corner.
  expectParadePoint(r.extensions[0].ring[0], {7, 19.96f});
  expectParadePoint(r.extensions[0].ring[1], {10, 19.96f});
}

TEST(ShopParadesBuild, NoShopsOrNoBuildingsChangeNothing) {
  ParadeFixture f;
  f.building(0, 20, 30, 32);
  EXPECT_EQ(f.run(), Parades::Result{});
  ParadeFixture lone;
  lone.shop(15, 4);
  const auto r = lone.run();
  EXPECT_EQ(r.shops, lone.shops);
  EXPECT_EQ(r.units, 0);
}

TEST(ShopParadesBuild, SmallGapsAreSplitAndWideOnesFilled) {
  // Spans 8..12 and 13..17 with join 1.5: the units meet at 12.5.
  ParadeFixture close;
  close.building(0, 20, 30, 32);
  close.kit.run = 0;
  close.shop(10, 4);
  close.shop(15, 4);
  auto r = close.run();
  EXPECT_EQ(r.units, 2);
  ASSERT_EQ(r.shops.size(), 2u);
  expectParadePoint(r.shops[0].at, {10.25f, 8.16f});
  expectParadePoint(r.shops[1].at, {14.75f, 8.16f});
  ASSERT_EQ(r.extensions.size(), 1u);
  expectParadePoint(r.extensions[0].ring[0], {8, 19.96f});
  expectParadePoint(r.extensions[0].ring[1], {17, 19.96f});

  // Spans 8..12 and 17..21: 5 m of gap in units of 2 rounds 2.5 up to 3 fillers.
  ParadeFixture apart = close;
  apart.shops[1].at.x = 19;
  apart.kit.unit = 2;
  r = apart.run();
  EXPECT_EQ(r.units, 5);
  ASSERT_EQ(r.shops.size(), 5u);
  expectParadePoint(r.shops[0].at, {10, 8.16f});
  expectParadePoint(r.shops[1].at, {19, 8.16f});
  const float fillerMiddles[] = {12 + 5.0f / 6, 12 + 2.5f, 17 - 5.0f / 6};
  for (std::size_t i = 0; i < 3; ++i) {
    expectParadePoint(r.shops[2 + i].at, {fillerMiddles[i], 8.16f});
    EXPECT_EQ(r.shops[2 + i].width, 1.8f);  // 5 / 3 − 0.35 is less
  }
  EXPECT_EQ(r.shops[0].width, 4 - 0.35f);  // a unit 4 m long leaves room for 3.65
}

TEST(ShopParadesBuild, AParadeReachesACornerCloserThan3Point5Metres) {
  for (const auto& [shopX, paradeStart] : {std::pair{5.0f, 0.0f}, std::pair{6.0f, 4.0f}}) {
    ParadeFixture f;
    f.building(0, 20, 30, 32);
    f.shop(shopX, 4);  // the span starts 3 or 4 m from the corner
    const auto r = f.run();
    ASSERT_EQ(r.extensions.size(), 1u) << shopX;
    EXPECT_NEAR(r.extensions[0].ring[0].x, paradeStart, 1e-5) << shopX;
  }
}

TEST(ShopParadesBuild, DepthIsWhereTheFirstProbeIsBlocked) {
  // Nothing in reach: depth 0, no extension.
  ParadeFixture free;
  free.building(0, 20, 30, 32);
  free.shop(15, 4);
  free.kit.depth = {0.1f, 5};
  free.roadY = -15;
  EXPECT_TRUE(free.run().extensions.empty());

  // A footprint right in front blocks the first probe at 0.6 m.
  ParadeFixture blocked = free;
  blocked.footprints.emplace_back(ParadeFixture::box(0, 15, 30, 19.5f));
  const auto r = blocked.run();
  ASSERT_EQ(r.extensions.size(), 1u);
  EXPECT_NEAR(extensionDepth(r.extensions[0]), 0.2f, 1e-5);
}

TEST(ShopParadesBuild, DepthsWithin2MetresEvenOutToTheLeast) {
  struct Case {
    float depths[3];
    std::vector<float> extensions;
  };
  const Case cases[] = {
      {{3.0f, 3.4f, 5.4f}, {3.0f, 3.4f, 5.4f}},
      {{3.0f, 3.4f, 4.6f}, {3.0f}},
  };
  for (const Case& c : cases) {
    ParadeFixture f;
    f.building(0, 20, 30, 32);
    for (int i = 0; i < 3; ++i) {
      const float x = 6.0f + 4.0f * static_cast<float>(i);
      f.shop(x, 4);
      // Blocks the probe at depth + 0.4 m but not the one before it.
      const float near = 20 - c.depths[i] - 0.2f;
      f.footprints.emplace_back(ParadeFixture::box(x - 1.9f, near - 3, x + 1.9f, near));
    }
    const auto r = f.run();
    ASSERT_EQ(r.extensions.size(), c.extensions.size()) << c.depths[2];
    for (std::size_t i = 0; i < c.extensions.size(); ++i) {
      EXPECT_NEAR(extensionDepth(r.extensions[i]), c.extensions[i], 1e-4) << c.depths[2];
    }
    EXPECT_EQ(r.units, 3);
  }
}

TEST(ShopParadesBuild, LaterWallsStopAtExtensionsMadeForEarlierOnes) {
  ParadeFixture f;
  f.building(0, 20, 10, 30);
  f.shop(5, 6);
  // A second building east of the first's extension, its west wall facing it.
  f.buildings.push_back({.ring = ParadeFixture::box(14, 10, 24, 22), .height = 10});
  f.shops.push_back({.at = {14, 16}, .out = {-1, 0}, .width = 6, .name = "West"});
  const auto r = f.run();
  ASSERT_EQ(r.extensions.size(), 2u);
  EXPECT_NEAR(extensionDepth(r.extensions[0]), 11.8f, 1e-4);
  // The second reaches from x = 14 − 0.04 to the first one's side at x = 10.
  EXPECT_NEAR(r.extensions[1].ring[0].x - r.extensions[1].ring[3].x, 3.8f, 1e-4);
  expectParadePoint(r.shops[1].at, {14 - 3.84f, 16});
  EXPECT_EQ(r.shops[1].out, (Float2{-1, 0}));
}

}  // namespace
}  // namespace rivok
