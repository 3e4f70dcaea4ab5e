#include "RivokCore/Workout/Workout.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "RivokPlatform/Storage/JsonRecord.hpp"
#include "Support/LocalizedTexts.hpp"
#include "Support/RecordErrors.hpp"

namespace rivok {
namespace {

using Role = WorkoutStep::Role;
using Cue = WorkoutStep::Cue;
using Focus = Workout::Focus;
using Origin = Workout::Origin;
using ::rivok::testing::recordErrorOf;

WorkoutStep step(Role role, double seconds, double from, double to = -1) {
  WorkoutStep s;
  s.role = role;
  s.seconds = seconds;
  s.from = from;
  s.to = to < 0 ? from : to;
  s.label = "Step";
  return s;
}

WorkoutStep work(double seconds, double pct, std::optional<int> set = std::nullopt) {
  WorkoutStep s = step(Role::work, seconds, pct);
  s.cue = Cue::effort;
  s.set = set;
  return s;
}

Workout made(std::vector<WorkoutStep> steps, Origin origin = Origin::built) {
  return Workout("w", "Name", Focus::mixed, "Summary", std::move(steps), origin);
}

// MARK: Figures and look-ups

TEST(Workout, EmptyWorkoutHasNeutralFigures) {
  const Workout empty = made({});
  EXPECT_EQ(empty.duration(), 0);
  EXPECT_TRUE(empty.starts().empty());
  EXPECT_EQ(empty.minutes(), 0);
  EXPECT_EQ(empty.tss(), 0);
  EXPECT_EQ(empty.intensity(), 0);
  EXPECT_EQ(empty.stress(), Workout::Stress::light);
  EXPECT_EQ(empty.lengthBand(), Workout::LengthBand::short_);
  EXPECT_EQ(empty.workCount(), 0);
  EXPECT_EQ(empty.stepIndex(100), 0u);
  EXPECT_EQ(empty.pct(100), 0.6);
  EXPECT_EQ(empty.nextWork(0), std::nullopt);
}

TEST(Workout, StartsAreRunningSumsOfTheSteps) {
  const Workout w = made({step(Role::warmup, 300, 0.5), step(Role::work, 0, 1.0),
                          step(Role::rest, 120.5, 0.5)});
  EXPECT_EQ(w.starts(), (std::vector<double>{0, 300, 300}));
  EXPECT_EQ(w.duration(), 420.5);
}

TEST(Workout, StepLookupAtBoundariesAndOverZeroSecondSteps) {
  // 60 s, 0 s, 60 s, then two 0 s steps at the very end.
  const Workout w = made({step(Role::warmup, 60, 0.5), step(Role::work, 0, 1.2),
                          step(Role::rest, 60, 0.6), step(Role::work, 0, 1.3),
                          step(Role::cooldown, 0, 0.4)});
  struct Row {
    double t;
    std::size_t index;
  };
  for (const Row& row : {Row{-5, 0}, Row{0, 0}, Row{59.999, 0}, Row{60, 2}, Row{119.999, 2},
                         Row{120, 4}, Row{1e9, 4},
                         Row{std::numeric_limits<double>::quiet_NaN(), 0}}) {
    EXPECT_EQ(w.stepIndex(row.t), row.index) << row.t;
  }
  EXPECT_EQ(made({step(Role::work, 60, 1.0)}).stepIndex(1e6), 0u);
}

TEST(Workout, TargetFollowsRampsAndClampsOutsideTheWorkout) {
  const Workout w = made({step(Role::ramp, 100, 0.5, 0.9), step(Role::steady, 100, 0.7, 0.8)});
  struct Row {
    double t;
    double pct;
  };
  for (const Row& row : {Row{-10, 0.5}, Row{0, 0.5}, Row{50, 0.7}, Row{100, 0.7}, Row{150, 0.75},
                         Row{200, 0.8}, Row{5000, 0.8}}) {
    EXPECT_NEAR(w.pct(row.t), row.pct, 1e-12) << row.t;
  }
  const WorkoutStep empty = step(Role::work, 0, 1.1, 1.5);
  EXPECT_EQ(empty.pct(0), 1.1);
  EXPECT_EQ(empty.pct(10), 1.1);
}

TEST(Workout, NextWorkSkipsTheRunningStep) {
  const Workout w = made({step(Role::warmup, 60, 0.5), work(30, 1.2), step(Role::rest, 60, 0.5),
                          work(30, 1.2), step(Role::cooldown, 60, 0.4)});
  EXPECT_EQ(w.nextWork(0), 1u);
  EXPECT_EQ(w.nextWork(60), 3u);  // the running work step never counts
  EXPECT_EQ(w.nextWork(100), 3u);
  EXPECT_EQ(w.nextWork(150), std::nullopt);
  EXPECT_EQ(made({work(30, 1.2)}).nextWork(-1), std::nullopt);
}

TEST(Workout, RideStressOfSteadyHoursAndOfARamp) {
  const Workout threshold = made({step(Role::steady, 3600, 1.0)});
  EXPECT_NEAR(threshold.tss(), 100, 1e-9);
  EXPECT_NEAR(threshold.intensity(), 1.0, 1e-12);
  EXPECT_EQ(threshold.stress(), Workout::Stress::veryHard);

  const Workout endurance = made({step(Role::steady, 1800, 0.75), step(Role::steady, 1800, 0.75)});
  EXPECT_NEAR(endurance.tss(), 56.25, 1e-9);
  EXPECT_EQ(endurance.stress(), Workout::Stress::moderate);

  // A ramp is weighed at the middles of its sixths: the same as six steady steps there.
  const Workout ramp = made({step(Role::ramp, 600, 0.5, 1.0)});
  std::vector<WorkoutStep> sixths;
  for (int j = 0; j < 6; ++j) sixths.push_back(step(Role::steady, 100, 0.5 + 0.5 * (j + 0.5) / 6));
  EXPECT_NEAR(ramp.tss(), made(sixths).tss(), 1e-9);
  EXPECT_NEAR(ramp.tss(), 10.347784835527454, 1e-9);
  EXPECT_NEAR(ramp.intensity(), 0.7879511978109097, 1e-12);
}

TEST(Workout, MinutesAndBands) {
  struct Row {
    double seconds;
    int minutes;
  };
  for (const Row& row : {Row{29, 0}, Row{30, 1}, Row{90, 2}, Row{35 * 60 + 29, 35}}) {
    EXPECT_EQ(made({step(Role::steady, row.seconds, 0.6)}).minutes(), row.minutes) << row.seconds;
  }
  using Band = Workout::LengthBand;
  struct BandRow {
    int minutes;
    Band band;
  };
  for (const BandRow& row : {BandRow{0, Band::short_}, BandRow{35, Band::short_},
                             BandRow{36, Band::medium}, BandRow{52, Band::medium},
                             BandRow{53, Band::hour}, BandRow{67, Band::hour},
                             BandRow{68, Band::long_}, BandRow{99, Band::long_},
                             BandRow{100, Band::epic}}) {
    EXPECT_EQ(Workout::lengthBandOf(row.minutes), row.band) << row.minutes;
  }
  using Stress = Workout::Stress;
  struct StressRow {
    double tss;
    Stress stress;
  };
  for (const StressRow& row :
       {StressRow{34.999, Stress::light}, StressRow{35, Stress::moderate},
        StressRow{59.999, Stress::moderate}, StressRow{60, Stress::hard},
        StressRow{89.999, Stress::hard}, StressRow{90, Stress::veryHard}}) {
    EXPECT_EQ(Workout::stressOf(row.tss), row.stress) << row.tss;
  }
}

TEST(Workout, StepFlags) {
  WorkoutStep sprint = work(30, 1.5);
  sprint.free = true;
  EXPECT_TRUE(sprint.isShortFree());
  sprint.seconds = 31;
  EXPECT_FALSE(sprint.isShortFree());
  WorkoutStep freeRide = step(Role::steady, 20, 0.6);
  freeRide.free = true;
  EXPECT_FALSE(freeRide.isShortFree());

  WorkoutStep rep = work(30, 1.0);
  rep.rep = 3;
  EXPECT_FALSE(rep.isLastRepOfSet());
  rep.repCount = 3;
  EXPECT_TRUE(rep.isLastRepOfSet());
}

// MARK: Numbering

TEST(WorkoutNumbering, LoneEffortsBecomeSetsAndSetsAreRenumberedInOrder) {
  const WorkoutStep rest = step(Role::rest, 60, 0.5);
  const auto steps = Workout::numbered({work(60, 1.0, 5), rest, work(60, 1.0, 5), work(60, 1.0)});
  struct Expected {
    int set, setCount, rep, repCount, work;
  };
  const std::vector<std::pair<std::size_t, Expected>> expected = {
      {0, {1, 2, 1, 2, 1}}, {2, {1, 2, 2, 2, 2}}, {3, {2, 2, 1, 1, 3}}};
  for (const auto& [index, e] : expected) {
    const WorkoutStep& s = steps[index];
    EXPECT_EQ(s.set, e.set) << index;
    EXPECT_EQ(s.setCount, e.setCount) << index;
    EXPECT_EQ(s.rep, e.rep) << index;
    EXPECT_EQ(s.repCount, e.repCount) << index;
    EXPECT_EQ(s.work, e.work) << index;
  }
  EXPECT_EQ(steps[1], rest);
}

TEST(WorkoutNumbering, InterleavedSetsCountRepsPerSet) {
  // Sets 7 and 3 alternate; 7 appears first, so it becomes set 1.
  const auto steps = Workout::numbered({work(30, 1.1, 7), work(30, 1.1, 3), work(30, 1.1, 7)});
  EXPECT_EQ(steps[0].set, 1);
  EXPECT_EQ(steps[1].set, 2);
  EXPECT_EQ(steps[2].set, 1);
  EXPECT_EQ(steps[2].rep, 2);
  EXPECT_EQ(steps[0].repCount, 2);
  EXPECT_EQ(steps[1].repCount, 1);
}

TEST(WorkoutNumbering, RestSetsRaiseLoneNumbersButAreNotRenumbered) {
  WorkoutStep rest = step(Role::rest, 60, 0.5);
  rest.set = 1;
  rest.rep = 9;
  const auto steps = Workout::numbered({work(60, 1.0, 1), rest, work(60, 1.0)});
  EXPECT_EQ(steps[1], rest);
  // The lone effort took set 2 (one above the rest's 1), not set 1.
  EXPECT_EQ(steps[0].setCount, 2);
  EXPECT_EQ(steps[2].set, 2);

  // The highest stored set number does not overflow the next one.
  WorkoutStep huge = work(60, 1.0, INT_MAX);
  const auto wide = Workout::numbered({huge, work(60, 1.0)});
  EXPECT_EQ(wide[0].set, 1);
  EXPECT_EQ(wide[1].set, 2);
  EXPECT_EQ(wide[1].setCount, 2);
}

// MARK: JSON

Workout fullWorkout() {
  WorkoutStep warm = step(Role::warmup, 300, 0.45, 0.7);
  warm.cue = Cue::spin;
  warm.cadence = 95;
  WorkoutStep effort = work(240, 1.05, 1);
  effort.heartZone = 4;
  effort.free = false;
  effort.calls = std::vector<ScriptLine>{
      ScriptLine::toGo(30, CoachCall{"PUSH", "30 s", CoachCall::Style::push, "Thirty to go."}),
      ScriptLine::ahead(15, CoachCall{"GET READY", std::nullopt, CoachCall::Style::info, {}}),
  };
  WorkoutStep silent = step(Role::rest, 0, 0.5);
  silent.calls = std::vector<ScriptLine>{};  // no lines is not the same as the standard lines
  return Workout("mine", "My workout", Focus::threshold, "Two blocks",
                 Workout::numbered({warm, effort, silent, work(240, 1.05, 1)}), Origin::built,
                 "Hold steady.", CoachCall{"DONE", std::nullopt, CoachCall::Style::done, "Well done."});
}

TEST(WorkoutJson, RoundTripKeepsEveryFieldAndKeyOrder) {
  const Workout w = fullWorkout();
  const Json json = w.toJson();
  std::vector<std::string> keys;
  for (const auto& item : json.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "focus", "summary", "steps", "origin",
                                            "note", "finish"}));
  keys.clear();
  for (const auto& item : json["steps"][1].items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"role", "seconds", "from", "to", "cue", "label", "free",
                                            "heartZone", "rep", "repCount", "set", "setCount",
                                            "work", "calls"}));
  EXPECT_EQ(json["steps"][1]["calls"][0]["anchor"], Json::parse(R"({"end":{"_0":30.0}})"));
  EXPECT_FALSE(json["steps"][0].contains("rep"));

  const Workout back = Workout::fromJson(parseJson(dumpJson(json)));
  EXPECT_EQ(back, w);
  EXPECT_EQ(back.starts(), w.starts());
  EXPECT_EQ(back.duration(), w.duration());
  ASSERT_TRUE(back.steps()[2].calls.has_value());
  EXPECT_TRUE(back.steps()[2].calls->empty());
}

TEST(WorkoutJson, OptionalKeysAreLeftOutWhenAbsent) {
  const Json json = made({step(Role::steady, 60, 0.6)}).toJson();
  EXPECT_FALSE(json.contains("note"));
  EXPECT_FALSE(json.contains("finish"));
  EXPECT_FALSE(json.contains("starts"));
  EXPECT_FALSE(json.contains("duration"));
  EXPECT_EQ(json["steps"][0].size(), 6u);
}

TEST(WorkoutJson, LenientKeysFallBack) {
  const Json json = Json::parse(R"({"id":"x","name":"X","focus":"hills","steps":[],
      "note":7,"finish":{"text":"BYE","style":"wave"},"summary":false})");
  const Workout w = Workout::fromJson(json);
  EXPECT_EQ(w.focus(), Focus::mixed);
  EXPECT_EQ(w.origin(), Origin::imported);
  EXPECT_EQ(w.note(), std::nullopt);
  EXPECT_EQ(w.finish(), std::nullopt);
  EXPECT_EQ(w.summary(), "");
}

TEST(WorkoutJson, StoredNumbersAreNotRenumbered) {
  Json json = made({work(60, 1.0)}).toJson();
  json["steps"][0]["rep"] = 4;
  const Workout w = Workout::fromJson(json);
  EXPECT_EQ(w.steps()[0].rep, 4);
  EXPECT_EQ(w.steps()[0].set, std::nullopt);
}

TEST(WorkoutJson, StrictPartsFailTheWholeWorkout) {
  const Json good = made({step(Role::warmup, 60, 0.5), work(60, 1.0)}).toJson();
  struct Row {
    const char* what;
    std::function<void(Json&)> change;
    std::string message;
  };
  const std::vector<Row> rows = {
      {"no id", [](Json& j) { j.erase("id"); }, "workout.id: missing"},
      {"name a number", [](Json& j) { j["name"] = 3; }, "workout.name"},
      {"steps an object", [](Json& j) { j["steps"] = Json::object(); }, "workout.steps"},
      {"second step without label", [](Json& j) { j["steps"][1].erase("label"); },
       "workout.steps[1].label"},
      {"unknown role", [](Json& j) { j["steps"][0]["role"] = "sprint"; }, "workout.steps[0].role"},
      {"cadence as text", [](Json& j) { j["steps"][1]["cadence"] = "90"; },
       "workout.steps[1].cadence"},
      {"free as a number", [](Json& j) { j["steps"][1]["free"] = 1; }, "workout.steps[1].free"},
      {"calls not a list", [](Json& j) { j["steps"][1]["calls"] = "none"; },
       "workout.steps[1].calls"},
      {"negative length", [](Json& j) { j["steps"][1]["seconds"] = -1; },
       "workout.steps[1].seconds"},
      {"infinite length",
       [](Json& j) { j["steps"][0]["seconds"] = std::numeric_limits<double>::infinity(); },
       "workout.steps[0].seconds"},
      {"length not a number",
       [](Json& j) { j["steps"][0]["seconds"] = std::numeric_limits<double>::quiet_NaN(); },
       "workout.steps[0].seconds"},
  };
  for (const Row& row : rows) {
    Json changed = good;
    row.change(changed);
    const std::string message = recordErrorOf([&] { Workout::fromJson(changed); });
    EXPECT_NE(message.find(row.message), std::string::npos) << row.what << ": " << message;
  }
  Json zero = good;
  zero["steps"][1]["seconds"] = 0;
  EXPECT_EQ(Workout::fromJson(zero).duration(), 60);
}

TEST(WorkoutJson, NonFiniteNumbersAreNeverWritten) {
  WorkoutStep broken = step(Role::steady, 60, std::numeric_limits<double>::quiet_NaN());
  EXPECT_NE(recordErrorOf([&] { made({broken}).toJson(); }), "(no error)");
}

TEST(CoachCallJson, OptionalTextsAndStyles) {
  const CoachCall plain = CoachCall::fromJson(Json::parse(R"({"text":"GO","style":"go"})"));
  EXPECT_EQ(plain, (CoachCall{"GO", std::nullopt, CoachCall::Style::go, std::nullopt}));
  EXPECT_EQ(plain.toJson().dump(), R"({"text":"GO","style":"go"})");
  for (const char* bad : {R"({"text":"GO","style":"go","detail":3})", R"({"text":"GO","style":"shout"})",
                          R"({"style":"go"})", R"({"text":"GO"})"}) {
    EXPECT_NE(recordErrorOf([&] { CoachCall::fromJson(Json::parse(bad)); }), "(no error)") << bad;
  }
  EXPECT_GT(CoachCall::priority(CoachCall::Style::done), CoachCall::priority(CoachCall::Style::go));
  EXPECT_GT(CoachCall::priority(CoachCall::Style::relax), CoachCall::priority(CoachCall::Style::info));
}

TEST(ScriptLineJson, AnchorHoldsExactlyOneKey) {
  const Json ahead = Json::parse(R"({"anchor":{"ahead":{"_0":15}},"call":{"text":"UP","style":"info"}})");
  const ScriptLine line = ScriptLine::fromJson(ahead);
  EXPECT_EQ(line.anchor, (ScriptLine::Anchor{ScriptLine::Anchor::Kind::ahead, 15}));
  EXPECT_EQ(ScriptLine::fromJson(line.toJson()), line);
  EXPECT_EQ(line.toJson()["anchor"], Json::parse(R"({"ahead":{"_0":15}})"));

  const Json both = Json::parse(
      R"({"anchor":{"start":{"_0":1},"end":{"_0":2}},"call":{"text":"UP","style":"info"}})");
  EXPECT_NE(recordErrorOf([&] { ScriptLine::fromJson(both); })
                .find("Invalid number of keys found, expected one."),
            std::string::npos);
  for (const char* bad : {R"({"anchor":{"later":{"_0":1}},"call":{"text":"UP","style":"info"}})",
                          R"({"anchor":{"start":{"_1":1}},"call":{"text":"UP","style":"info"}})",
                          R"({"anchor":{"start":{"_0":"1"}},"call":{"text":"UP","style":"info"}})",
                          R"({"anchor":{"start":{"_0":1}}})"}) {
    EXPECT_NE(recordErrorOf([&] { ScriptLine::fromJson(Json::parse(bad)); }), "(no error)") << bad;
  }
}

// A start line must begin more than 2 s before its step ends; an end line at
// least 3 s after the step begins.
TEST(ScriptLine, AnchorTimesInsideAStep) {
  using Kind = ScriptLine::Anchor::Kind;
  struct Row {
    Kind kind;
    double t;
    double seconds;
    std::optional<double> time;
  };
  const CoachCall call{"X", std::nullopt, CoachCall::Style::info, std::nullopt};
  for (const Row& row : {Row{Kind::start, 38, 40, std::nullopt}, Row{Kind::start, 37.9, 40, 137.9},
                         Row{Kind::start, 30, 40, 130},
                         Row{Kind::start, 0, 40, 100}, Row{Kind::start, 0, 1, 100},
                         Row{Kind::end, 37, 40, 103}, Row{Kind::end, 38, 40, std::nullopt},
                         Row{Kind::ahead, 15, 40, 85}, Row{Kind::ahead, 15, 0, std::nullopt},
                         Row{Kind::start, 0, 0, std::nullopt}}) {
    const ScriptLine line{{row.kind, row.t}, call};
    EXPECT_EQ(line.time(100, row.seconds), row.time) << static_cast<int>(row.kind) << " " << row.t;
  }
}

// MARK: Library

TEST(WorkoutLibrary, FindPrefersTheRampTestThenTheFirstLibraryWorkout) {
  const Workout& test = Workout::rampTest();
  EXPECT_EQ(&test, &Workout::rampTest());
  EXPECT_EQ(test.origin(), Origin::test);
  EXPECT_EQ(Workout::find(test.id()), test);
  EXPECT_EQ(Workout::find("no such workout"), std::nullopt);
  for (const Workout& w : Workout::library()) {
    const auto found = Workout::find(w.id());
    ASSERT_TRUE(found.has_value()) << w.id();
    EXPECT_EQ(found->id(), w.id());
  }
  const auto& lengths = Workout::lengths();
  EXPECT_TRUE(std::is_sorted(lengths.begin(), lengths.end()));
  EXPECT_EQ(std::adjacent_find(lengths.begin(), lengths.end()), lengths.end());
  for (const Workout& w : Workout::library()) {
    EXPECT_TRUE(std::binary_search(lengths.begin(), lengths.end(), w.minutes())) << w.id();
  }
}

TEST(Workout, RampThresholdRoundsHalvesUp) {
  EXPECT_EQ(Workout::rampThreshold(300), 225);
  EXPECT_EQ(Workout::rampThreshold(301), 226);
  EXPECT_EQ(Workout::rampThreshold(302), 227);
  EXPECT_EQ(Workout::rampThreshold(0), 0);
}

// MARK: Labels

TEST(WorkoutLabels, ZoneLabelsAtTheirBounds) {
  struct Row {
    double level;
    const char* label;
  };
  for (const Row& row : {Row{0.559, "Easy"}, Row{0.56, "Endurance"}, Row{0.76, "Tempo"},
                         Row{0.88, "Sweet spot"}, Row{0.95, "Threshold"}, Row{1.2, "VO₂"},
                         Row{1.21, "Anaerobic"}, Row{-1, "Easy"}}) {
    EXPECT_EQ(Workout::zoneLabel(row.level), row.label) << row.level;
  }
}

TEST(WorkoutLabels, FocusWithoutWorkComesFromThePeak) {
  const auto easy = [](double peak) {
    return std::vector<WorkoutStep>{step(Role::warmup, 600, 0.4, peak), step(Role::steady, 600, 0.5),
                                    step(Role::cooldown, 300, 0.45, 0.3)};
  };
  EXPECT_EQ(Workout::focusOf({}), Focus::endurance);
  EXPECT_EQ(Workout::focusOf(easy(0.59)), Focus::recovery);
  EXPECT_EQ(Workout::focusOf(easy(0.6)), Focus::endurance);
  EXPECT_EQ(Workout::focusOf(easy(0.75)), Focus::endurance);
  auto tempo = easy(0.75);
  tempo.push_back(step(Role::steady, 60, 0.8));
  EXPECT_EQ(Workout::focusOf(tempo), Focus::tempo);
}

TEST(WorkoutLabels, FocusOfWorkCountsShortEffortsAsAMinute) {
  std::vector<WorkoutStep> steps;
  for (int i = 0; i < 10; ++i) {
    WorkoutStep sprint = work(15, 1.6);
    sprint.cue = Cue::sprint;
    steps.push_back(sprint);
  }
  steps.push_back(work(240, 1.0));
  EXPECT_EQ(Workout::focusOf(steps), Focus::sprint);  // 600 s against 240 s

  WorkoutStep freeEffort = work(300, 0.9);
  freeEffort.free = true;
  WorkoutStep climb = work(200, 0.9);
  climb.cue = Cue::climb;
  EXPECT_EQ(Workout::focusOf({freeEffort, climb}), Focus::sprint);
  climb.seconds = 400;
  EXPECT_EQ(Workout::focusOf({freeEffort, climb}), Focus::climbing);

  struct Row {
    double from, to;
    Focus focus;
  };
  for (const Row& row : {Row{0.7, 1.0, Focus::threshold}, Row{0.5, 0.5, Focus::endurance},
                         Row{0.87, 0.87, Focus::tempo}, Row{0.9, 0.9, Focus::sweetSpot},
                         Row{1.1, 1.1, Focus::vo2}, Row{1.21, 1.21, Focus::anaerobic}}) {
    WorkoutStep s = work(300, row.from);
    s.to = row.to;
    EXPECT_EQ(Workout::focusOf({s}), row.focus) << row.from << "→" << row.to;
  }
}

using WorkoutTexts = ::rivok::testing::LocalizedTextsTest;

TEST_F(WorkoutTexts, TitlesAreLookedUpButOwnWorkoutsShowTheirNames) {
  Workout library = made({}, Origin::library);
  Workout built = made({}, Origin::built);
  expectTexts({
      {[] { return title(Focus::vo2); }, "VO₂ max"},
      {[] { return title(Focus::mixed); }, "Race sim"},
      {[] { return title(Workout::LengthBand::long_); }, "75–90 MIN"},
      {[] { return title(Workout::Stress::veryHard); }, "VERY HARD"},
      {[] { return why(Focus::test); },
       "A test finds your threshold, so every target in Rivok is set right for you."},
      {[] { return feel(Focus::recovery); },
       "It should feel almost too easy. If you're breathing hard, back off."},
      {[=] { return library.title(); }, "Name"},
      {[=] { return library.subtitle(); }, "Summary"},
      {[=] { return built.title(); }, "Name", false},
      {[=] { return built.subtitle(); }, "Summary", false},
  });
}

TEST(Workout, WhyPrefersANonEmptyNote) {
  Workout w = made({});
  EXPECT_EQ(w.why(), why(Focus::mixed));
  w.setNote("");
  EXPECT_EQ(w.why(), why(Focus::mixed));
  w.setNote("Because.");
  EXPECT_EQ(w.why(), "Because.");
  EXPECT_EQ(symbol(Focus::threshold), "gauge.with.dots.needle.67percent");
  EXPECT_EQ(Workout::trainingFocuses.back(), Focus::mixed);
}

}  // namespace
}  // namespace rivok
