#include "RivokWorld/City/DistanceField.hpp"
#include "RivokWorld/City/GroundMask.hpp"
#include "RivokWorld/City/GroundPolygon.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace rivok {
namespace {

GroundPolygon builderSquare(float x0, float y0, float x1, float y1) {
  return GroundPolygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

float sample(const DistanceField& field, std::int64_t i, std::int64_t j) {
  return field.values[static_cast<std::size_t>(j * field.w + i)];
}

// Sample index of a coordinate that lies on the grid.
std::int64_t sampleAt(const DistanceField& field, float x, float origin) {
  return static_cast<std::int64_t>(std::lround((x - origin) / field.cell));
}

TEST(DistanceFieldBuilder, RiverSquare) {
  const DistanceField field({builderSquare(0, 0, 100, 100)}, 90, 5);
  EXPECT_EQ(field.origin, (Float2{-95, -95}));
  EXPECT_EQ(field.w, 60);
  EXPECT_EQ(field.h, 60);
  EXPECT_EQ(field.band, 90);
  EXPECT_FLOAT_EQ(field.value({50, 50}), -50);
  EXPECT_FLOAT_EQ(field.value({20, 35}), -20);
  EXPECT_FLOAT_EQ(field.value({-30, 50}), 30);
  EXPECT_FLOAT_EQ(sample(field, 0, 0), 90);  // far from every edge
  EXPECT_FLOAT_EQ(field.value({-90, -90}), 90);

  const std::int64_t left = sampleAt(field, 0, field.origin.x);
  const std::int64_t right = sampleAt(field, 100, field.origin.x);
  const std::int64_t bottom = sampleAt(field, 0, field.origin.y);
  const std::int64_t top = sampleAt(field, 100, field.origin.y);
  for (std::int64_t j = bottom; j < top; ++j) {
    // On the edges the distance is 0 up to rounding of the projection; the
    // left edge is unmarked (outside), the right edge marked (inside).
    EXPECT_NEAR(sample(field, left, j), 0.0f, 1e-5f);
    EXPECT_FALSE(std::signbit(sample(field, left, j))) << j;
    EXPECT_NEAR(sample(field, right, j), 0.0f, 1e-5f);
    EXPECT_TRUE(std::signbit(sample(field, right, j))) << j;
  }
  for (std::int64_t i = 0; i < field.w; ++i) {
    EXPECT_FALSE(std::signbit(sample(field, i, top))) << i;  // the top row has no marks
  }
  for (std::int64_t i = left; i <= right; ++i) {
    EXPECT_NEAR(sample(field, i, top), 0.0f, 1e-5f);
    EXPECT_NEAR(sample(field, i, bottom), 0.0f, 1e-5f);
  }
}

TEST(DistanceFieldBuilder, OverlapsAndHolesAreOutside) {
  const DistanceField overlap({builderSquare(0, 0, 100, 100), builderSquare(50, 0, 150, 100)}, 90, 5);
  EXPECT_GT(overlap.value({75, 50}), 0);
  EXPECT_LT(overlap.value({25, 50}), 0);
  EXPECT_LT(overlap.value({125, 50}), 0);

  const DistanceField hole({builderSquare(0, 0, 100, 100), builderSquare(40, 40, 60, 60)}, 90, 5);
  EXPECT_FLOAT_EQ(hole.value({50, 50}), 10);
  EXPECT_FLOAT_EQ(hole.value({30, 50}), -10);
}

TEST(DistanceFieldBuilder, ZeroLengthEdgesMeasureToTheirPoint) {
  for (const auto& pts : {std::vector<Float2>{{0, 0}}, std::vector<Float2>{{0, 0}, {0, 0}}}) {
    const DistanceField field({GroundPolygon(pts)}, 90, 5);
    EXPECT_EQ(field.origin, (Float2{-95, -95}));
    EXPECT_FLOAT_EQ(field.value({0, 0}), 0);
    EXPECT_FLOAT_EQ(field.value({15, 20}), 25);
    EXPECT_FLOAT_EQ(field.value({-60, 80}), 90);  // 100 m: the band
  }
}

TEST(GroundMaskBuilder, HouseGroundWithMargin) {
  const GroundMask mask({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}}, 22, 6);
  EXPECT_EQ(mask.origin, (Float2{-28, -28}));
  EXPECT_EQ(mask.w, 12);
  EXPECT_EQ(mask.h, 12);
  EXPECT_EQ(mask.cell, 6);
  EXPECT_EQ(mask.bits.size(), 144u);
  struct Case {
    Float2 centre;
    bool marked;
  };
  // Cell centres, with their distance from the house.
  const Case cases[] = {
      {{-19, 5}, true},     // 19 m
      {{35, 5}, false},     // 25 m
      {{5, 5}, true},       // inside
      {{-13, 23}, true},    // 18.4 m from the corner (0, 10)
      {{-19, -19}, false},  // 26.9 m from the corner (0, 0)
      {{29, 29}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mask.contains(c.centre), c.marked) << c.centre.x << ", " << c.centre.y;
  }
}

TEST(GroundMaskBuilder, EmptyAndUnmarkedMasks) {
  const GroundMask line({{{5, 0}, {5, 10}, {5, 20}}, {{5, 3}}}, 22, 6);
  EXPECT_EQ(line.w, 0);
  EXPECT_EQ(line.h, 0);
  EXPECT_TRUE(line.bits.empty());
  EXPECT_EQ(line.cell, 6);
  EXPECT_FALSE(line.contains({5, 5}));
  EXPECT_EQ(GroundMask({}, 22, 6), GroundMask({{}}, 22, 6));

  const GroundMask pairs({{{0, 0}, {10, 10}}, {{50, 50}, {60, 40}}}, 22, 6);
  EXPECT_GT(pairs.w, 0);
  EXPECT_GT(pairs.h, 0);
  for (const std::uint8_t bit : pairs.bits) {
    EXPECT_EQ(bit, 0);
  }
  // A ring of two points widens the grid; a triangle beside it is marked.
  const GroundMask mixed({{{0, 0}, {200, 0}}, {{0, 0}, {10, 0}, {0, 10}}}, 2, 2);
  EXPECT_TRUE(mixed.contains({2, 2}));
  EXPECT_FALSE(mixed.contains({150, 0}));
  EXPECT_GE(mixed.w, 100);
}

}  // namespace
}  // namespace rivok
