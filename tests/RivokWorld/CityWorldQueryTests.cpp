#include <gtest/gtest.h>

#include <vector>

#include "RivokWorld/City/CityWorld.hpp"

namespace rivok {
namespace {

GroundPolygon queryBox(float x0, float y0, float x1, float y1) {
  return GroundPolygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

TEST(CityWorldQueries, WithoutARiverTheBankIsFarEverywhere) {
  const CityWorld city;
  for (const Float2 p : {Float2{0, 0}, Float2{-1e6f, 3}, Float2{55, 1e7f}}) {
    EXPECT_EQ(city.bankDistance(p), 90);
    EXPECT_FALSE(city.inRiver(p));
  }
}

TEST(CityWorldQueries, TheRiverFieldGivesTheSignedBankDistance) {
  CityWorld city;
  city.river = {queryBox(-500, -20, 500, 20)};  // 40 m wide
  city.riverField = DistanceField(city.river, 90, 5);
  EXPECT_NEAR(city.bankDistance({0, 0}), -20, 0.5);
  EXPECT_TRUE(city.inRiver({0, 0}));
  EXPECT_NEAR(city.bankDistance({0, 50}), 30, 0.5);
  EXPECT_FALSE(city.inRiver({0, 50}));
  EXPECT_EQ(city.bankDistance({0, 220}), 90);
  EXPECT_FALSE(city.inRiver({0, 220}));
}

TEST(CityWorldQueries, NearBridgeNeedsASegmentStrictlyWithinReach) {
  struct Case {
    std::vector<Float2> line;
    bool near;
  };
  const Case cases[] = {
      {{{-10, 5}, {10, 5}}, false},           // exactly 5 m
      {{{-10, 4.9f}, {10, 4.9f}}, true},      // 4.9 m
      {{{0, 0}}, false},                      // one point is no bridge
      {{{50, 50}, {50, 4}, {-50, 4}}, true},  // the second segment passes
      {{{3, 3}, {3, 3}}, true},               // a segment without length is its point
      {{{30, 0}, {40, 0}}, false},
  };
  for (const Case& c : cases) {
    CityWorld city;
    city.bridges = {{.name = "far", .line = {{1000, 1000}, {1001, 1000}}}, {.name = "test", .line = c.line}};
    EXPECT_EQ(city.nearBridge({0, 0}, 5), c.near) << c.line.front().x << ", " << c.line.front().y;
  }
}

TEST(CityWorldQueries, ParklandIsAskedThroughItsIndex) {
  CityWorld city;
  EXPECT_FALSE(city.inParkland({0, 0}));
  city.parkland = PolygonIndex({queryBox(0, 0, 100, 100)}, 250);
  EXPECT_TRUE(city.inParkland({50, 50}));
  EXPECT_FALSE(city.inParkland({150, 50}));
}

TEST(CityWorldQueries, FootprintMarginsCountOnlyStrictlyCloserPoints) {
  CityWorld city;
  city.footprints = PolygonIndex({queryBox(0, 0, 10, 10), queryBox(300, 0, 310, 10)}, 120);
  struct Case {
    Float2 p;
    float margin;
    bool inside;
  };
  const Case cases[] = {
      {{11, 5}, 0, false},   {{11, 5}, 1, false},     {{11, 5}, 2, true},     {{5, 5}, 0, true},
      {{5, 5}, 3, true},     {{11, 11}, 1.4f, false}, {{11, 11}, 1.5f, true}, {{299, 5}, 1.5f, true},
      {{150, 5}, 20, false}, {{-0.5f, 5}, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(city.inFootprint(c.p, c.margin), c.inside) << c.p.x << ", " << c.p.y << " margin " << c.margin;
  }
}

TEST(CityWorldQueries, PhonesAreSurveyedExactlyWhenThereIsStreetDetail) {
  CityWorld city;
  EXPECT_FALSE(city.phonesSurveyed());
  city.detail = CityDetail::World{};
  EXPECT_TRUE(city.phonesSurveyed());
}

}  // namespace
}  // namespace rivok
