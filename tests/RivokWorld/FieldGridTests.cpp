#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <vector>

#include "RivokWorld/Model/FieldGrid.hpp"

namespace rivok {
namespace {

// A 3 × 3 lattice at (100, 200) whose fields are linear in the node
// (column i, row j), so bilinear answers are exact: base 10i + 100j, sea
// 0.25i, roadDist 1000 − 40j; weights split between coast (i / 2) and village.
FieldGrid fieldGridLattice() {
  FieldGrid g;
  g.cell = 40;
  g.origin = {100, 200};
  g.w = 3;
  g.h = 3;
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) {
      g.base.push_back(10.0f * static_cast<float>(i) + 100.0f * static_cast<float>(j));
      FieldGrid::Weights lanes{};
      lanes[0] = 0.5f * static_cast<float>(i);
      lanes[1] = 1.0f - lanes[0];
      g.weights.push_back(lanes);
      g.sea.push_back(0.25f * static_cast<float>(i));
      g.roadDist.push_back(1000.0f - 40.0f * static_cast<float>(j));
    }
  }
  return g;
}

TEST(FieldGridSampleTest, InterpolatesEveryFieldBetweenTheFourNodes) {
  const FieldGrid g = fieldGridLattice();
  struct Case {
    Float2 p;
    float base, coast, sea, roadDist;
  };
  const Case cases[] = {
      {{100, 200}, 0, 0, 0, 1000},           // node (0, 0)
      {{140, 240}, 110, 0.5f, 0.25f, 960},   // node (1, 1)
      {{120, 200}, 5, 0.25f, 0.125f, 1000},  // halfway along x
      {{140, 210}, 35, 0.5f, 0.25f, 990},    // a quarter along y
      {{150, 230}, 87.5f, 0.625f, 0.3125f, 970},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.p.x << ", " << c.p.y);
    const FieldGrid::Value v = g.sample(c.p);
    EXPECT_FLOAT_EQ(v.base, c.base);
    EXPECT_FLOAT_EQ(v.weights[0], c.coast);
    EXPECT_FLOAT_EQ(v.weights[1], 1.0f - c.coast);
    EXPECT_FLOAT_EQ(v.weights[0] + v.weights[1], 1.0f);
    EXPECT_EQ(v.weights[2], 0.0f);
    EXPECT_FLOAT_EQ(v.sea, c.sea);
    EXPECT_FLOAT_EQ(v.roadDist, c.roadDist);
  }
}

TEST(FieldGridSampleTest, HalfwayBetweenBasesTenAndTwentyIsFifteen) {
  FieldGrid g = fieldGridLattice();
  g.base = {10, 20, 20, 10, 20, 20, 10, 20, 20};
  EXPECT_EQ(g.sample({120, 200}).base, 15.0f);
  EXPECT_EQ(g.sample({120, 260}).base, 15.0f);
}

TEST(FieldGridSampleTest, PointsOffTheLatticeTakeItsEdge) {
  const FieldGrid g = fieldGridLattice();
  // Left of and above the first column and row: the first node.
  EXPECT_EQ(g.sample({-5000, -5000}), g.sample({100, 200}));
  EXPECT_EQ(g.sample({100, 240}), g.sample({40, 240}));
  // Beyond the last column: fx = 1.999, 0.999 of the way from column 1 to 2.
  const FieldGrid::Value far = g.sample({9000, 200});
  EXPECT_FLOAT_EQ(far.base, 19.99f);
  EXPECT_FLOAT_EQ(far.sea, 0.49975f);
  EXPECT_LT(far.base, 20.0f);
  // Below the last row likewise.
  EXPECT_FLOAT_EQ(g.sample({100, 9000}).base, 199.9f);
  // NaN counts as left of the lattice rather than reading anywhere.
  EXPECT_EQ(g.sample({std::numeric_limits<float>::quiet_NaN(), 200}).base, 0.0f);
}

TEST(FieldGridSampleTest, RiverAndCoastFieldsOnlyWhenFilled) {
  FieldGrid g = fieldGridLattice();
  const FieldGrid::Value dry = g.sample({120, 220});
  EXPECT_EQ(dry.riverDist, 3.4028235e38f);
  EXPECT_EQ(dry.shore, 0.0f);
  EXPECT_EQ(dry.seaBed, -10.0f);

  g.riverDist = {0, 40, 80, 0, 40, 80, 0, 40, 80};
  g.shore = {-100, 0, 100, -100, 0, 100, -100, 0, 100};
  g.seaBed = {-30, -2.6f, -2.6f, -30, -2.6f, -2.6f, -30, -2.6f, -2.6f};
  const FieldGrid::Value wet = g.sample({120, 220});
  EXPECT_FLOAT_EQ(wet.riverDist, 20.0f);
  EXPECT_FLOAT_EQ(wet.shore, -50.0f);
  EXPECT_FLOAT_EQ(wet.seaBed, -16.3f);
}

TEST(FieldGridSampleTest, AnUnfilledGridAnswersDefaultsWithoutReadingPastItsLists) {
  const FieldGrid empty;
  const FieldGrid::Value v = empty.sample({10, 10});
  EXPECT_EQ(v.base, 0.0f);
  EXPECT_EQ(v.riverDist, std::numeric_limits<float>::max());
  EXPECT_EQ(v.seaBed, -10.0f);
}

}  // namespace
}  // namespace rivok
