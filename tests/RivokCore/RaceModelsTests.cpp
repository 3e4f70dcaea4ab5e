#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "RivokCore/Bots/RacePlan.hpp"
#include "RivokCore/Events/RiderCategory.hpp"
#include "RivokCore/Events/WPrimeBalance.hpp"

namespace rivok {
namespace {

TEST(WPrimeBalance, DrainsAboveAndRefillsBelowThreshold) {
  const WPrimeBalance low = WPrimeBalance::make(40, 20000);
  EXPECT_EQ(low.cp, 50);
  EXPECT_EQ(low.balance, 20000);

  WPrimeBalance w = WPrimeBalance::make(250, 20000);
  w.update(400, 10);
  EXPECT_DOUBLE_EQ(w.balance, 18500);

  w.balance = 0;
  w.update(150, 1);
  EXPECT_DOUBLE_EQ(w.balance, 100);
  w.balance = 10000;
  w.update(150, 1);
  EXPECT_DOUBLE_EQ(w.balance, 10050);

  w.update(2000, 100);
  EXPECT_EQ(w.balance, 0);
  EXPECT_EQ(w.fraction(), 0);
  w.balance = 19999;
  w.update(0, 1000);
  EXPECT_LE(w.balance, w.capacity);
  EXPECT_LE(w.fraction(), 1);
}

TEST(LaneDraft, ShelterByGapLaneWindAndLap) {
  using O = LaneDraft::Other;
  const std::vector<O> ahead1{{11, 0}};
  EXPECT_DOUBLE_EQ(LaneDraft::drag(10, 0, ahead1, 0, std::nullopt), 0.68);
  const std::vector<O> ahead525{{15.25, 0}};
  EXPECT_NEAR(LaneDraft::drag(10, 0, ahead525, 0, std::nullopt), 0.84, 1e-12);
  for (double gap : {9.0, 0.3, -1.0}) {
    const std::vector<O> one{{gap, 0}};
    EXPECT_EQ(LaneDraft::drag(0, 0, one, 0, std::nullopt), 1) << gap;
  }
  // A crosswind moves the pocket one lane down.
  EXPECT_EQ(LaneDraft::pocket(0, 6), -1);
  EXPECT_EQ(LaneDraft::pocket(-2, 6), -2);
  EXPECT_EQ(LaneDraft::pocket(2, -6), 2);
  EXPECT_EQ(LaneDraft::pocket(0, 4), 0);
  EXPECT_EQ(LaneDraft::drag(10, 0, ahead1, 6, std::nullopt), 1);
  EXPECT_DOUBLE_EQ(LaneDraft::drag(10, -1, ahead1, 6, std::nullopt), 0.68);
  // Across the lap line.
  const std::vector<O> pastLine{{1, 0}};
  EXPECT_NEAR(LaneDraft::drag(999, 0, pastLine, 0, 1000.0), 1 - 0.32 * (1 - 0.5 / 7.5), 1e-9);
}

TEST(RiderCategory, PlacementLimitsAndHeadStart) {
  EXPECT_EQ(riderCategoryOf(400, 100), RiderCategory::a);
  EXPECT_EQ(riderCategoryOf(320, 100), RiderCategory::b);
  EXPECT_EQ(riderCategoryOf(319, 100), RiderCategory::c);
  EXPECT_EQ(riderCategoryOf(249, 100), RiderCategory::d);
  EXPECT_EQ(riderCategoryOf(3.3, 1), RiderCategory::b);  // weight not above 1: ftp is W/kg

  EXPECT_FALSE(isOutOf(RiderCategory::c, 336, 0, 100));  // equal stays in
  EXPECT_TRUE(isOutOf(RiderCategory::c, 337, 0, 100));
  EXPECT_TRUE(isOutOf(RiderCategory::c, 0, 385, 100));
  EXPECT_FALSE(isOutOf(RiderCategory::a, 9999, 9999, 70));
  EXPECT_FALSE(isOutOf(RiderCategory::d, 9999, 9999, 0));

  EXPECT_EQ(chaseHeadStart(RiderCategory::b, 20), 180);
  EXPECT_EQ(chaseHeadStart(RiderCategory::c, 20), 360);
  EXPECT_EQ(chaseHeadStart(RiderCategory::d, 20), 560);
  EXPECT_EQ(chaseHeadStart(RiderCategory::a, 20), 0);
  EXPECT_EQ(chaseHeadStart(RiderCategory::b, 0.5), 5);  // 4.5 rounds away from zero

  EXPECT_EQ(raceable(RiderCategory::c),
            (std::vector<RiderCategory>{RiderCategory::c, RiderCategory::b, RiderCategory::a}));
  EXPECT_LT(RiderCategory::d, RiderCategory::c);
  EXPECT_GT(RiderCategory::a, RiderCategory::b);
  const std::map<RiderCategory, int> byStrength{{RiderCategory::a, 1}, {RiderCategory::d, 2}};
  EXPECT_EQ(byStrength.begin()->first, RiderCategory::d);
  EXPECT_FALSE(enumFromRaw<RiderCategory>(std::string_view("a")));
}

TEST(RaceTactic, RawValuesAndTitles) {
  EXPECT_EQ(rawValue(RaceTactic::swingOff), "swingOff");
  EXPECT_FALSE(enumFromRaw<RaceTactic>(std::string_view("SitIn")));
  EXPECT_EQ(title(RaceTactic::defend), "Fighting to stay in");
  EXPECT_EQ(title(RaceTactic::tempo), "Riding tempo");
}

}  // namespace
}  // namespace rivok
