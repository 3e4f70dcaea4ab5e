#include "RivokCore/Roadside/WoodMask.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace rivok {
namespace {

// Trees every `step` metres over a rectangle: dense enough to make wood.
std::vector<WoodMask::Tree> woodPatch(Float2 lo, Float2 hi, float step, float radius) {
  std::vector<WoodMask::Tree> trees;
  for (float y = lo.y; y <= hi.y; y += step) {
    for (float x = lo.x; x <= hi.x; x += step) {
      trees.push_back({{x, y}, radius});
    }
  }
  return trees;
}

// One cell of full wood at the origin, with one trunk: small enough to
// reason about every query by hand.
WoodMask oneCellMask() {
  WoodMask mask;
  mask.origin = {0, 0};
  mask.nx = 1;
  mask.nz = 1;
  mask.wood = {255};
  mask.bx = 1;
  mask.bz = 1;
  mask.blocks = {true};
  mask.trunks[{0, 0}] = {{3, 4}};
  mask.trunks[{2, 0}] = {{20, 4}};
  return mask;
}

TEST(WoodMaskBuild, NoMaskWithoutEnoughWood) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(WoodMask::make({}));
  EXPECT_FALSE(WoodMask::make({{{0, 0}, 3}}));
  // A grid of billions of cells, or one sized from a NaN point.
  auto far = woodPatch({0, 0}, {20, 20}, 2, 4);
  far.push_back({{1.0e6f, 1.0e6f}, 4});
  EXPECT_FALSE(WoodMask::make(far));
  auto bad = woodPatch({0, 0}, {20, 20}, 2, 4);
  bad.push_back({{nan, 0}, 4});
  EXPECT_FALSE(WoodMask::make(bad));
}

TEST(WoodMaskBuild, GridReachesFortyMetresBeyondTheTrees) {
  auto trees = woodPatch({0, 0}, {100, 48}, 4, 4);
  trees.push_back({{100, 50}, 4});
  const auto mask = WoodMask::make(trees);
  ASSERT_TRUE(mask);
  EXPECT_EQ(mask->origin, (Float2{-40, -40}));
  EXPECT_EQ(mask->nx, 24);
  EXPECT_EQ(mask->nz, 18);
  EXPECT_EQ(mask->bx, 3);
  EXPECT_EQ(mask->bz, 3);
  EXPECT_EQ(mask->wood.size(), 24u * 18u);
  // Deep inside the patch the cover is full; the grid's rim is bare.
  EXPECT_FLOAT_EQ(mask->at({52, 28}), 1.0f);
  EXPECT_EQ(mask->wood[0], 0);
  EXPECT_FALSE(mask->blocks.empty());
  for (std::int64_t z = 0; z < mask->bz; ++z) {
    for (std::int64_t x = 0; x < mask->bx; ++x) {
      bool anyWood = false;
      for (std::int64_t cz = z * 8; cz < std::min(z * 8 + 8, mask->nz); ++cz) {
        for (std::int64_t cx = x * 8; cx < std::min(x * 8 + 8, mask->nx); ++cx) {
          anyWood = anyWood || mask->wood[static_cast<std::size_t>(cz * mask->nx + cx)] != 0;
        }
      }
      EXPECT_EQ(mask->blocks[static_cast<std::size_t>(z * mask->bx + x)], anyWood) << x << ", " << z;
    }
  }
}

TEST(WoodMaskBuild, SmallCrownsCountAsHalfAMetre) {
  const auto tiny = WoodMask::make(woodPatch({0, 0}, {24, 24}, 1, 0.2f));
  const auto half = WoodMask::make(woodPatch({0, 0}, {24, 24}, 1, 0.5f));
  const auto larger = WoodMask::make(woodPatch({0, 0}, {24, 24}, 1, 0.7f));
  ASSERT_TRUE(tiny);
  ASSERT_TRUE(half);
  ASSERT_TRUE(larger);
  EXPECT_EQ(*tiny, *half);
  EXPECT_NE(tiny->wood, larger->wood);
}

TEST(WoodMaskBuild, KeepIsAskedAtCellCentresAndMayRefuse) {
  const auto trees = woodPatch({0, 0}, {60, 60}, 4, 4);
  std::vector<Float2> asked;
  EXPECT_FALSE(WoodMask::make(trees, [&](Float2 c) {
    asked.push_back(c);
    return false;
  }));
  ASSERT_FALSE(asked.empty());
  for (const Float2& c : asked) {
    EXPECT_EQ(std::fmod(c.x + 4, 8.0f), 0.0f);
    EXPECT_EQ(std::fmod(c.y + 4, 8.0f), 0.0f);
  }
  // Refusing the left half leaves only the right half wooded.
  const auto right = WoodMask::make(trees, [](Float2 c) { return c.x > 30; });
  ASSERT_TRUE(right);
  EXPECT_EQ(right->at({12, 28}), 0.0f);
  EXPECT_GT(right->at({44, 28}), 0.5f);
}

TEST(WoodMaskBuild, TrunksAreKeptOnlyNearWood) {
  auto trees = woodPatch({0, 0}, {40, 40}, 4, 4);
  trees.push_back({{90, 20}, 1});  // a lone tree outside the wood
  const auto mask = WoodMask::make(trees);
  ASSERT_TRUE(mask);
  EXPECT_TRUE(mask->nearTrunk({20.5f, 20}, 1));
  EXPECT_FALSE(mask->nearTrunk({90.5f, 20}, 1));
  EXPECT_EQ(mask->trunks.count(WoodMask::cellKey({90, 20})), 0u);
  const auto& bucket = mask->trunks.at(WoodMask::cellKey({20, 20}));
  EXPECT_NE(std::find(bucket.begin(), bucket.end(), Float2{20, 20}), bucket.end());
}

TEST(WoodMaskQueries, CoverIsBilinearBetweenCellCentres) {
  const WoodMask mask = oneCellMask();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    Float2 p;
    float cover;
  };
  const Case cases[] = {
      {{4, 4}, 1.0f},    // the cell's centre
      {{8, 4}, 0.5f},    // halfway to an outside neighbour
      {{4, 0}, 0.5f},    // halfway below
      {{8, 8}, 0.25f},   // between four centres, one of them wooded
      {{500, -500}, 0},  // far outside
      {{nan, 4}, 0},     // not a point
      {{4, std::numeric_limits<float>::infinity()}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(mask.at(c.p), c.cover) << c.p.x << ", " << c.p.y;
  }
}

TEST(WoodMaskQueries, AnyLooksOneBlockBeyondTheRectangle) {
  const WoodMask mask = oneCellMask();
  EXPECT_TRUE(mask.any({0, 0}, {1, 1}));
  EXPECT_TRUE(mask.any({100, 100}, {120, 120}));     // the block next door
  EXPECT_FALSE(mask.any({140, 0}, {150, 10}));       // two blocks away
  EXPECT_FALSE(mask.any({300, 300}, {-300, -300}));  // from above to: empty range
  EXPECT_FALSE(mask.any({std::numeric_limits<float>::quiet_NaN(), 0}, {10, 10}));
}

TEST(WoodMaskQueries, NearTrunkIsStrictAndSearchesNineCells) {
  const WoodMask mask = oneCellMask();
  struct Case {
    Float2 p;
    float r;
    bool near;
  };
  const Case cases[] = {
      {{0, 4}, 3, false},  // exactly r away
      {{0, 4}, 3.001f, true},
      {{0, 4}, 30, true},     // the trunk in its own cell
      {{-4, 4}, 30, true},    // a neighbouring cell's trunk
      {{-12, 4}, 30, false},  // (20, 4) lies three cells away: never searched
      {{0, 4}, std::numeric_limits<float>::infinity(), false},
      {{std::numeric_limits<float>::quiet_NaN(), 4}, 5, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mask.nearTrunk(c.p, c.r), c.near) << c.p.x << ", " << c.p.y << " within " << c.r;
  }
  // 20 m from the trunk at (20, 4), with r = 30: beyond the nine cells.
  WoodMask lone = oneCellMask();
  lone.trunks.erase({0, 0});
  EXPECT_FALSE(lone.nearTrunk({0, 4}, 30));
}

TEST(WoodMaskQueries, CellKeysFloorEightMetreCells) {
  EXPECT_EQ(WoodMask::cellKey({-0.1f, 8.0f}), (WoodMask::CellKey{-1, 1}));
  EXPECT_EQ(WoodMask::cellKey({7.99f, -8.0f}), (WoodMask::CellKey{0, -1}));
  EXPECT_EQ(WoodMask::cellKey({1e30f, -1e30f}),
            (WoodMask::CellKey{std::numeric_limits<std::int32_t>::max(),
                               std::numeric_limits<std::int32_t>::min()}));
}

}  // namespace
}  // namespace rivok
