#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "RivokCore/Bots/BotProfile.hpp"
#include "RivokCore/Rewards/Badge.hpp"
#include "RivokCore/Kit/IntervalScore.hpp"
#include "RivokCore/Kit/Levels.hpp"
#include "RivokCore/Kit/PowerUp.hpp"
#include "RivokPlatform/Storage/JsonRecord.hpp"
#include "Support/LocalizedTexts.hpp"

namespace rivok {
namespace {

// MARK: Levels

TEST(Levels, CurveMatchesReferenceValues) {
  const std::vector<std::pair<std::int64_t, std::int64_t>> reference{
      {-3, 0},    {0, 0},      {1, 0},       {2, 250},     {3, 707},     {4, 1'299},    {5, 2'000},
      {6, 2'795}, {10, 6'750}, {18, 17'523}, {25, 29'393}, {50, 85'750}, {99, 242'537}, {100, 246'259}};
  for (const auto& [level, xp] : reference) EXPECT_EQ(Levels::xpNeeded(level), xp) << level;
  // Far beyond any real level the total saturates instead of overflowing.
  EXPECT_EQ(Levels::xpNeeded(std::numeric_limits<std::int64_t>::max()),
            std::numeric_limits<std::int64_t>::max());
  EXPECT_GT(Levels::xpNeeded(1'000'000), Levels::xpNeeded(999'999));
}

TEST(Levels, LevelAndFraction) {
  const std::vector<std::pair<std::int64_t, int>> levels{
      {-5, 1},  {0, 1},        {249, 1},      {250, 2},      {706, 2},
      {707, 3}, {242'536, 98}, {242'537, 99}, {246'259, 99}, {10'000'000, 99}};
  for (const auto& [xp, level] : levels) EXPECT_EQ(Levels::level(xp), level) << xp;

  EXPECT_EQ(Levels::fraction(0), 0.0);
  EXPECT_EQ(Levels::fraction(125), 0.5);
  EXPECT_EQ(Levels::fraction(2'000), 0.0);
  EXPECT_EQ(Levels::fraction(-250), -1.0);
  EXPECT_GT(Levels::fraction(300'000), 1.0);  // level 99 is not clamped
}

class LevelTexts : public testing::LocalizedTextsTest {};

TEST_F(LevelTexts, RankTitles) {
  const std::vector<std::pair<int, std::string>> titles{
      {-1, "Rookie"},   {0, "Rookie"},   {1, "Rookie"},   {2, "Pedaller"},  {3, "Domestique"},
      {4, "Rouleur"},   {5, "Puncheur"}, {6, "Puncheur"}, {7, "Baroudeur"}, {8, "Baroudeur"},
      {9, "Climber"},   {10, "Climber"}, {11, "Captain"}, {13, "Captain"},  {14, "Champion"},
      {17, "Champion"}, {18, "Legend"},  {24, "Legend"},  {25, "Immortal"}, {99, "Immortal"}};
  for (const auto& [level, title] : titles) EXPECT_EQ(Levels::title(level), title) << level;
  expectTexts(
      {{[] { return Levels::title(12); }, "Captain"}, {[] { return Levels::title(30); }, "Immortal"}});
}

// MARK: Rewards

TEST(RideRewards, DefaultsAndTotals) {
  RideRewards rewards;
  EXPECT_EQ(rewards.xp(), 0);
  EXPECT_EQ(rewards.levelBefore, 1);
  EXPECT_EQ(rewards.levelAfter, 1);
  EXPECT_TRUE(rewards.badges.empty() && rewards.unlocked.empty() && rewards.lines.empty());
  EXPECT_FALSE(rewards.challengeDone || rewards.courseRecord);

  rewards.lines = {{"Distance", 120}, {"Climbing", 35}, {"Today's challenge", 250}};
  EXPECT_EQ(rewards.xp(), 405);
  const RewardLine a{"Distance", 120};
  const RewardLine b{"Distance", 121};
  EXPECT_EQ(a.id(), b.id());
  EXPECT_NE(a, b);
}

TEST(RideRewards, JsonRequiresEveryKey) {
  RideRewards rewards;
  rewards.lines = {{"Distance", 5'000'000'000}};
  rewards.levelBefore = 4;
  rewards.levelAfter = 5;
  rewards.badges = {"first_win"};
  rewards.unlocked = {"Chevrons"};
  rewards.courseRecord = true;
  const Json encoded = rewards.toJson();
  EXPECT_EQ(
      dumpJson(encoded),
      R"({"lines":[{"title":"Distance","xp":5000000000}],"levelBefore":4,"levelAfter":5,"badges":["first_win"],)"
      R"("unlocked":["Chevrons"],"challengeDone":false,"courseRecord":true})");
  EXPECT_EQ(RideRewards::fromJson(encoded), rewards);

  for (const char* key :
       {"lines", "levelBefore", "levelAfter", "badges", "unlocked", "challengeDone", "courseRecord"}) {
    Json missing = encoded;
    missing.erase(key);
    EXPECT_THROW(RideRewards::fromJson(missing), RecordError) << key;
  }
  Json badLine = encoded;
  badLine["lines"][0].erase("xp");
  EXPECT_THROW(RideRewards::fromJson(badLine), RecordError);
  Json badFlag = encoded;
  badFlag["challengeDone"] = "no";
  EXPECT_THROW(RideRewards::fromJson(badFlag), RecordError);
}

// MARK: Badges

class BadgeTexts : public testing::LocalizedTextsTest {};

TEST_F(BadgeTexts, CatalogueAndLookups) {
  const std::vector<Badge> all = Badge::all();
  const auto& roster = BotProfile::roster();
  ASSERT_EQ(all.size(), 24 + roster.size());
  EXPECT_EQ(all.front().id, "first_ride");
  EXPECT_EQ(all[23].id, "level_10");
  EXPECT_EQ(all[24], (Badge{"beat_viri", "Beat Viri", "Finish ahead of Viri", "flag.checkered"}));
  EXPECT_EQ(all.back().id, "beat_ines");
  EXPECT_EQ(all.back().title, "Beat In\u00EAs");
  EXPECT_EQ(Badge::all(), all);

  EXPECT_EQ(Badge::find("kom")->title, "King of the Mountain");
  EXPECT_EQ(Badge::find("iron_legs")->blurb, "A ride with 150+ TSS");
  EXPECT_EQ(Badge::find("KOM"), std::nullopt);
  EXPECT_EQ(Badge::find(" kom"), std::nullopt);
  EXPECT_EQ(Badge::find("beat_hal")->blurb, "Finish ahead of Hal");
  EXPECT_EQ(Badge::find("beat_nobody"), std::nullopt);

  expectTexts({
      {[] { return Badge::find("everester")->blurb; }, "8,848 m of climbing in total"},
      {[] { return Badge::find("podium")->title; }, "On the Box"},
  });
}

// MARK: Interval scores

TEST(IntervalScore, StarsFromShareOnTarget) {
  const std::vector<std::pair<double, int>> cases{{0.9, 3},    {0.8999, 2}, {0.72, 2},
                                                  {0.7199, 1}, {0.45, 1},   {0.4499, 0},
                                                  {-0.1, 0},   {1.2, 3},    {std::nan(""), 0}};
  for (const auto& [onTarget, stars] : cases) {
    EXPECT_EQ((IntervalScore{.rep = 1, .onTarget = onTarget}).stars(), stars) << onTarget;
  }
}

TEST(IntervalScore, Json) {
  const IntervalScore bare =
      IntervalScore::fromJson(parseJson(R"({"rep": 3, "onTarget": 0.8, "label": null})"));
  EXPECT_EQ(bare, (IntervalScore{.rep = 3, .onTarget = 0.8}));
  EXPECT_THROW(IntervalScore::fromJson(parseJson(R"({"rep": 3})")), RecordError);
  EXPECT_THROW(IntervalScore::fromJson(parseJson(R"({"rep": 3, "onTarget": 1, "free": "yes"})")),
               RecordError);

  const IntervalScore full{.rep = 2,
                           .onTarget = 0.95,
                           .label = "VO2 #2",
                           .seconds = 180,
                           .target = 310,
                           .avgPower = 305.5,
                           .peakPower = 420,
                           .avgCadence = 96,
                           .avgHR = 171,
                           .cadenceTarget = 95,
                           .cadenceOn = 0.7,
                           .free = false,
                           .endedAt = 1260};
  EXPECT_EQ(IntervalScore::fromJson(full.toJson()), full);
  EXPECT_EQ(dumpJson(bare.toJson()), R"({"rep":3,"onTarget":0.8})");

  IntervalScore other = full;
  other.onTarget = 0.5;
  EXPECT_EQ(other.id(), full.id());
  EXPECT_NE(other, full);
  EXPECT_NE(std::hash<IntervalScore>{}(other), std::hash<IntervalScore>{}(full));
}

// MARK: Power-ups

class PowerUpTexts : public testing::LocalizedTextsTest {};

TEST_F(PowerUpTexts, CasesLooksAndTexts) {
  const auto cases = allCases<PowerUp>();
  ASSERT_EQ(cases.size(), 4u);
  EXPECT_EQ(cases.front(), PowerUp::feather);
  EXPECT_EQ(enumFromRaw<PowerUp>("nitro"), PowerUp::nitro);
  EXPECT_EQ(enumFromRaw<PowerUp>("Nitro"), std::nullopt);
  EXPECT_EQ(enumFromRaw<PowerUp>("boost"), std::nullopt);
  for (PowerUp p : cases) EXPECT_EQ(duration(p), p == PowerUp::nitro ? 15.0 : 30.0);
  EXPECT_EQ(colorHex(PowerUp::slipstream), 0x8B5CFFu);
  EXPECT_EQ(symbol(PowerUp::aero), "wind");
  expectTexts({
      {[] { return title(PowerUp::feather); }, "Featherweight"},
      {[] { return blurb(PowerUp::aero); }, "25% less drag for 30 s"},
      {[] { return blurb(PowerUp::nitro); }, "12% more virtual power for 15 s"},
      {[] { return title(PowerUp::slipstream); }, "Slipstream"},
  });
}

}  // namespace
}  // namespace rivok
