#include "RivokCore/Course/SoloPlan.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RivokPlatform/Storage/JsonRecord.hpp"
#include "Support/LocalizedTexts.hpp"
#include "Support/RecordErrors.hpp"

namespace rivok {
namespace {

using Origin = Workout::Origin;

Workout own(std::string id, Origin origin, double seconds = 1200) {
  WorkoutStep step;
  step.role = WorkoutStep::Role::steady;
  step.seconds = seconds;
  step.from = step.to = 0.7;
  step.label = "Steady";
  return Workout(std::move(id), "Mine", Workout::Focus::endurance, "", {step}, origin);
}

TEST(SoloPlanJson, DefaultsAreWrittenInOrderWithoutAbsentKeys) {
  const Json json = SoloPlan().toJson();
  EXPECT_EQ(json, Json::parse(R"({"mode":"justRide","rideMinutes":45,"raceLaps":2,
      "raceFormat":"road","powerUps":true,"workoutID":"ss-30","company":true,
      "workoutBias":0.0,"freeSprints":true})"));
  std::vector<std::string> keys;
  for (const auto& item : json.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"mode", "rideMinutes", "raceLaps", "raceFormat",
                                            "powerUps", "workoutID", "company", "workoutBias",
                                            "freeSprints"}));
}

TEST(SoloPlanJson, RoundTripWithCustomWorkoutAndCap) {
  SoloPlan plan;
  plan.mode = SoloMode::workout;
  plan.rideMinutes = 90;
  plan.raceLaps = 5;
  plan.raceFormat = RaceFormat::elimination;
  plan.powerUps = false;
  plan.choose(own("built-1", Origin::built));
  plan.company = false;
  plan.workoutBias = -0.1;
  plan.freeSprints = false;
  plan.hrCap = 165;
  const Json json = plan.toJson();
  EXPECT_EQ(json["custom"]["id"], "built-1");
  EXPECT_EQ(SoloPlan::fromJson(parseJson(dumpJson(json))), plan);
}

TEST(SoloPlanJson, EachKeyFallsBackOnItsOwn) {
  struct Row {
    const char* json;
    std::function<bool(const SoloPlan&)> holds;
  };
  const SoloPlan defaults;
  const std::vector<Row> rows = {
      {R"({"mode":"sprint","rideMinutes":"long"})",
       [&](const SoloPlan& p) { return p == defaults; }},
      {R"({"mode":"race","rideMinutes":45.5,"raceLaps":null})",
       [](const SoloPlan& p) { return p.mode == SoloMode::race && p.rideMinutes == 45 && p.raceLaps == 2; }},
      {R"({"raceFormat":"points","powerUps":1,"company":"no"})",
       [](const SoloPlan& p) { return p.raceFormat == RaceFormat::points && p.powerUps && p.company; }},
      {R"({"workoutBias":0.5})", [](const SoloPlan& p) { return p.workoutBias == 0.2; }},
      {R"({"workoutBias":-1})", [](const SoloPlan& p) { return p.workoutBias == -0.2; }},
      {R"({"workoutBias":"hard","hrCap":"150"})",
       [](const SoloPlan& p) { return p.workoutBias == 0 && !p.hrCap; }},
      {R"({"hrCap":150,"workoutID":7,"freeSprints":false})",
       [](const SoloPlan& p) { return p.hrCap == 150 && p.workoutID == "ss-30" && !p.freeSprints; }},
      {R"({"rideMinutes":1e12,"hrCap":1e12})",
       [](const SoloPlan& p) { return p.rideMinutes == 45 && !p.hrCap; }},
      // A stored workout that no longer reads (here a negative step) is dropped.
      {R"({"workoutID":"x","custom":{"id":"x","name":"X","steps":[{"role":"work","seconds":-5,
          "from":1,"to":1,"cue":"effort","label":"Go"}]}})",
       [](const SoloPlan& p) { return p.workoutID == "x" && !p.custom; }},
      {R"({"custom":[]})", [](const SoloPlan& p) { return !p.custom; }},
  };
  for (const Row& row : rows) {
    SoloPlan plan;
    ASSERT_NO_THROW(plan = SoloPlan::fromJson(Json::parse(row.json))) << row.json;
    EXPECT_TRUE(row.holds(plan)) << row.json;
  }
}

TEST(SoloPlanJson, OnlyANonObjectFails) {
  for (const char* bad : {"[]", "3", "\"plan\"", "null"}) {
    EXPECT_NE(::rivok::testing::recordErrorOf([&] { SoloPlan::fromJson(Json::parse(bad)); }),
              "(no error)")
        << bad;
  }
}

TEST(SoloPlan, ChoosingKeepsOwnWorkoutsAndTestsClearTheOptions) {
  SoloPlan plan;
  plan.workoutBias = 0.1;
  plan.hrCap = 160;
  plan.choose(own("imp-1", Origin::imported));
  EXPECT_EQ(plan.workoutID, "imp-1");
  ASSERT_TRUE(plan.custom.has_value());
  EXPECT_EQ(plan.chosenWorkout().id(), "imp-1");

  plan.choose(own("lib-1", Origin::library));
  EXPECT_EQ(plan.workoutID, "lib-1");
  EXPECT_FALSE(plan.custom.has_value());
  EXPECT_EQ(plan.workoutBias, 0.1);
  EXPECT_EQ(plan.hrCap, 160);

  plan.choose(own("test-1", Origin::test));
  EXPECT_FALSE(plan.custom.has_value());
  EXPECT_EQ(plan.workoutBias, 0);
  EXPECT_EQ(plan.hrCap, std::nullopt);
}

TEST(SoloPlan, ChosenWorkoutFallsBackToTheLibrary) {
  SoloPlan plan;
  plan.custom = own("other", Origin::built);
  plan.workoutID = Workout::rampTest().id();
  EXPECT_EQ(plan.chosenWorkout(), Workout::rampTest());  // the custom one's id differs

  plan.workoutID = "no such workout";
  const Workout fallback = plan.chosenWorkout();
  if (Workout::library().empty()) {
    EXPECT_EQ(fallback, Workout());
  } else {
    EXPECT_EQ(fallback, Workout::library().front());
  }
}

TEST(SoloPlan, PlannedSecondsByMode) {
  SoloPlan plan;
  plan.rideMinutes = 30;
  EXPECT_EQ(plan.plannedSeconds(), 1800);
  EXPECT_EQ(plan.workout(), std::nullopt);
  plan.mode = SoloMode::race;
  plan.raceLaps = 40;
  EXPECT_EQ(plan.plannedSeconds(), std::nullopt);
  plan.mode = SoloMode::workout;
  plan.choose(own("built-2", Origin::built, 754.5));
  EXPECT_EQ(plan.plannedSeconds(), 754.5);
  EXPECT_EQ(plan.workout(), plan.custom);
}

TEST(SoloPlan, HeartRateIsHeldOffEffortsRampsAndFreeSteps) {
  using Role = WorkoutStep::Role;
  struct Row {
    Role role;
    std::optional<bool> free;
    bool holds;
  };
  for (const Row& row : {Row{Role::steady, std::nullopt, true}, Row{Role::steady, false, true},
                         Row{Role::steady, true, false}, Row{Role::rest, std::nullopt, true},
                         Row{Role::work, std::nullopt, false}, Row{Role::work, false, false},
                         Row{Role::ramp, std::nullopt, false}}) {
    WorkoutStep step;
    step.role = row.role;
    step.free = row.free;
    EXPECT_EQ(SoloPlan::holdsHeartRate(step), row.holds) << rawValue(row.role);
  }
}

TEST(SoloPlan, EnumerationsAndConstants) {
  EXPECT_EQ(id(SoloMode::justRide), "justRide");
  EXPECT_EQ(enumFromRaw<RaceFormat>("elimination"), RaceFormat::elimination);
  EXPECT_EQ(enumFromRaw<SoloMode>("Race"), std::nullopt);
  EXPECT_EQ(symbol(SoloMode::workout), "waveform.path.ecg");
  EXPECT_EQ(symbol(RaceFormat::points), "star.circle.fill");
  EXPECT_EQ(raceBannerPoints, (std::array<int, 4>{5, 3, 2, 1}));
  EXPECT_EQ(raceFinishPoints, (std::array<int, 4>{10, 6, 4, 2}));
  EXPECT_EQ(SoloPlan::rideLengths.front(), 20);
}

using SoloTexts = ::rivok::testing::LocalizedTextsTest;

TEST_F(SoloTexts, TitlesAndBlurbsAreLookedUp) {
  expectTexts({
      {[] { return title(SoloMode::justRide); }, "Just ride"},
      {[] { return blurb(SoloMode::race); }, "Race the computer riders over laps of the route."},
      {[] { return title(RaceFormat::points); }, "Points race"},
      {[] { return blurb(RaceFormat::elimination); },
       "The last rider over each checkpoint is out. The last two sprint for the line."},
  });
}

}  // namespace
}  // namespace rivok
