#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <variant>

#include "RivokCore/Bots/BotProfile.hpp"
#include "RivokCore/Rewards/DailyChallenge.hpp"
#include "Support/LocalizedTexts.hpp"

namespace rivok {
namespace {

constexpr double secondsPerDay = 86'400;

// Seconds since 1970 of a UTC date and time.
Date utc(int year, int month, int day, int hour = 12, int minute = 0) {
  // Days from civil (proleptic Gregorian), enough for the dates used here.
  const int y = year - (month <= 2 ? 1 : 0);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const double days = era * 146097.0 + doe - 719468;
  return Date::fromSecondsSince1970(days * secondsPerDay + hour * 3600.0 + minute * 60.0);
}

class DailyChallengeTexts : public testing::LocalizedTextsTest {};

TEST_F(DailyChallengeTexts, WorkedExamples) {
  struct Case {
    Date date;
    std::uint64_t seed;
    DailyChallenge::Goal goal;
    std::string title;
    std::string symbol;
  };
  const std::vector<Case> cases{
      {utc(2026, 12, 15), 160'448'561'585u, DailyChallenge::SegmentWin{}, "Win a KOM or sprint", "bolt.fill"},
      {utc(2026, 1, 1), 160'439'739'819u, DailyChallenge::PerfectIntervals{},
       "Three stars on an interval session", "star.fill"},
      {utc(2025, 6, 30), 160'364'738'970u, DailyChallenge::TakeFork{}, "Take the other road at a fork",
       "arrow.triangle.branch"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DailyChallenge::seed(c.date, "UTC"), c.seed);
    EXPECT_EQ(DailyChallenge::today(c.date, "UTC"), (DailyChallenge{c.goal, c.title, c.symbol}));
  }
  EXPECT_EQ(DailyChallenge::xp, 250);
}

TEST(DailyChallenge, DayKeysFollowTheLocalDay) {
  // 5 January 2027 in Berlin (UTC+1): 23:30 UTC on the 4th is already the 5th there.
  EXPECT_EQ(DailyChallenge::dayKey(utc(2027, 1, 4, 23, 30), "Europe/Berlin"), "2027-1-5");
  EXPECT_EQ(DailyChallenge::dayKey(utc(2027, 1, 4, 23, 30), "UTC"), "2027-1-4");
  // 23:59 and 00:01 local either side of Berlin's midnight.
  const Date before = utc(2027, 1, 4, 22, 59);
  const Date after = utc(2027, 1, 4, 23, 1);
  EXPECT_EQ(DailyChallenge::dayKey(before, "Europe/Berlin"), "2027-1-4");
  EXPECT_EQ(DailyChallenge::dayKey(after, "Europe/Berlin"), "2027-1-5");
  EXPECT_EQ(DailyChallenge::dayKey(utc(2027, 1, 5, 0, 1), "Europe/Berlin"), "2027-1-5");
  // In the far east of the dateline the same instant is a day later.
  EXPECT_EQ(DailyChallenge::dayKey(utc(2026, 3, 6, 12), "Pacific/Kiritimati"), "2026-3-7");
  // The same local day gives the same challenge.
  EXPECT_EQ(DailyChallenge::today(after, "Europe/Berlin"),
            DailyChallenge::today(utc(2027, 1, 5, 21, 0), "Europe/Berlin"));
  EXPECT_EQ(DailyChallenge::seed(before, "Europe/Berlin") + 7919,
            DailyChallenge::seed(after, "Europe/Berlin"));
}

TEST(DailyChallenge, DrawsOverYears) {
  const auto& roster = BotProfile::roster();
  std::unordered_set<std::size_t> kinds;
  const Date start = utc(2024, 1, 1);
  for (int day = 0; day < 4 * 366; ++day) {
    const DailyChallenge challenge = DailyChallenge::today(
        Date::fromSecondsSince1970(start.secondsSince1970 + day * secondsPerDay), "UTC");
    EXPECT_FALSE(std::holds_alternative<DailyChallenge::Rain>(challenge.goal)) << day;
    if (const auto* beat = std::get_if<DailyChallenge::Beat>(&challenge.goal)) {
      const auto rival = BotProfile::find(beat->personaID);
      ASSERT_TRUE(rival) << beat->personaID;
      EXPECT_EQ(challenge.title, "Beat " + rival->short_);
    }
    kinds.insert(challenge.goal.index());
  }
  EXPECT_EQ(kinds.size(), 10u);  // every candidate but rain comes up
  EXPECT_EQ(roster.size(), 12u);
}

TEST(DailyChallenge, GoalEquality) {
  using Goal = DailyChallenge::Goal;
  EXPECT_EQ(Goal(DailyChallenge::Distance{20'000}), Goal(DailyChallenge::Distance{20'000}));
  EXPECT_NE(Goal(DailyChallenge::Distance{20'000}), Goal(DailyChallenge::Ascent{20'000}));
  EXPECT_NE(hashValue(DailyChallenge::Distance{20'000}), hashValue(DailyChallenge::Ascent{20'000}));
  EXPECT_EQ(hashValue(DailyChallenge::Distance{0.0}), hashValue(DailyChallenge::Distance{-0.0}));
  EXPECT_NE(Goal(DailyChallenge::Beat{"viri"}), Goal(DailyChallenge::Beat{"sven"}));
}

}  // namespace
}  // namespace rivok
