#include "RivokCore/Models/BunchLayout.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace rivok {
namespace {

using BunchRider = BunchLayout::Rider;

BunchRider freeRider(double along, float across, float wants, double speed, bool follows = true) {
  return BunchRider{along, across, wants, speed, follows, false};
}
BunchRider fixedRider(double along, float across, double speed) {
  return BunchRider{along, across, across, speed, false, true};
}

TEST(BunchLayoutNearestFree, KeepsClearOrPicksTheNearestSide) {
  struct Case {
    float to, now;
    std::vector<float> blockers;
    float half;
    float want;
  };
  const std::vector<Case> cases = {
      {0.8f, 0, {0}, 3.6f, 0.8f},     // 0.8 m from the blocker: free
      {0.75f, 0, {0}, 3.6f, 0.8f},    // too near: moved to the nearest free place
      {0.1f, 0.5f, {0}, 3.6f, 0.8f},  // ±0.8 and the road edges free; +0.8 nearest
      {0, -0.3f, {0}, 3.6f, -0.8f},   // equally near: the one nearer now
      {0, 0.3f, {0}, 3.6f, 0.8f},
      {0, 0, {0}, 3.6f, -0.8f},    // equal on both counts: the earlier candidate stays
      {0.3f, 0, {0}, 0.5f, 0.3f},  // nothing free: the clamped wish
      {5.0f, 0, {}, 3.6f, 3.6f},   // clamped to the road
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(BunchLayout::nearestFree(c.to, c.now, c.blockers, c.half), c.want)
        << c.to << " now " << c.now;
  }
}

TEST(BunchLayoutTargets, EmptyFixedAndSingle) {
  EXPECT_TRUE(BunchLayout::targets({}, 3.6f, 0).empty());
  EXPECT_EQ(BunchLayout::targets({fixedRider(10, 1.5f, 10), fixedRider(10, 1.6f, 10)}, 3.6f, 0),
            (std::vector<float>{1.5f, 1.6f}));
  EXPECT_EQ(BunchLayout::targets({freeRider(0, 0, 5.0f, 10)}, 3.6f, 0), std::vector<float>{3.6f});
}

TEST(BunchLayoutTargets, WheelsAndClosingRiders) {
  // B, 3 m behind A and barely faster, takes A's wheel, with shelter to its side.
  const BunchRider a = freeRider(100, 1.0f, 1.0f, 10);
  const BunchRider b = freeRider(97, -1.0f, -1.0f, 10.1);
  EXPECT_EQ(BunchLayout::targets({a, b}, 3.6f, 0), (std::vector<float>{1.0f, 1.0f}));
  EXPECT_EQ(BunchLayout::targets({b, a}, 3.6f, 0.5f), (std::vector<float>{1.5f, 1.0f}));

  // At 12 m/s B does not follow; A blocks it (reach 7 m) but B's wish is clear.
  const BunchRider fast = freeRider(97, -1.0f, -1.0f, 12);
  EXPECT_EQ(BunchLayout::targets({a, fast}, 3.6f, 0)[1], -1.0f);
  // Wishing A's place, 0.2 and 1.8 are equally near; 0.2 is nearer where B is.
  const BunchRider fastOnLine = freeRider(97, -1.0f, 1.0f, 12);
  EXPECT_FLOAT_EQ(BunchLayout::targets({a, fastOnLine}, 3.6f, 0)[1], 0.2f);

  // A rider 6 m/s faster counts one ahead as a blocker up to 16 m, not 17.
  const auto blockedAt = [](double gap) {
    return BunchLayout::targets({fixedRider(gap, 0, 4), freeRider(0, 0, 0, 10, false)}, 3.6f, 0)[1] != 0.0f;
  };
  EXPECT_TRUE(blockedAt(15.9));
  EXPECT_FALSE(blockedAt(16.5));

  // Behind: a blocker only when side by side.
  const auto blockedBehind = [](double gap) {
    return BunchLayout::targets({fixedRider(-gap, 0, 10), freeRider(0, 0, 0, 10)}, 3.6f, 0)[1] != 0.0f;
  };
  EXPECT_TRUE(blockedBehind(1.5));
  EXPECT_FALSE(blockedBehind(3));
}

TEST(BunchLayoutTargets, WheelReachBoundsAndEqualDistances) {
  // Exactly 2.0 m ahead is a wheel (and not side by side); exactly 6.0 m is none.
  const auto follows = [](double gap) {
    return BunchLayout::targets({fixedRider(gap, 2.0f, 10), freeRider(0, 0, -2.0f, 10)}, 3.6f, 0)[1] == 2.0f;
  };
  EXPECT_TRUE(follows(2.0));
  EXPECT_FALSE(follows(6.0));

  // Equal along: the earlier rider is placed first, the other keeps clear of it.
  const std::vector<float> level =
      BunchLayout::targets({freeRider(50, 0, 0, 10), freeRider(50, 0.1f, 0, 10)}, 3.6f, 0);
  EXPECT_EQ(level[0], 0.0f);
  EXPECT_FLOAT_EQ(level[1], 0.8f);
}

}  // namespace
}  // namespace rivok
