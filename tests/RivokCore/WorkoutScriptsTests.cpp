#include "RivokCore/Workout/WorkoutScripts.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "RivokCore/Localization/Localizer.hpp"

namespace rivok {
namespace {

using Role = WorkoutStep::Role;
using Cue = WorkoutStep::Cue;
using Style = CoachCall::Style;

WorkoutStep scriptedStep(Role role, double seconds, double share, const char* label, Cue cue = Cue::steady) {
  WorkoutStep s;
  s.role = role;
  s.seconds = seconds;
  s.from = share;
  s.to = share;
  s.label = label;
  s.cue = cue;
  return s;
}

Workout scriptedWorkout(std::vector<WorkoutStep> steps) {
  return Workout("w", "Test ride", Workout::Focus::mixed, "", Workout::numbered(std::move(steps)),
                 Workout::Origin::built);
}

/// A call as the rider meets it: when, and what is shown and said.
struct SaidLine {
  double at;
  CoachCall call;

  bool operator==(const SaidLine&) const = default;
};

void PrintTo(const SaidLine& line, std::ostream* out) {
  *out << line.at << " " << line.call.text << " / " << line.call.detail.value_or("-") << " / "
       << rawValue(line.call.style) << " / " << line.call.spoken.value_or("-");
}

/// The script's cues as said lines; only those of `step` when one is given.
std::vector<SaidLine> saidLines(const Workout& workout, std::optional<int> step = std::nullopt) {
  std::vector<SaidLine> said;
  for (const WorkoutCoach::Cue& cue : WorkoutScripts::lines(workout)) {
    EXPECT_EQ(cue.source, WorkoutCoach::Cue::Source::script);
    if (!step || cue.step == *step) said.push_back({cue.at, cue.call});
  }
  return said;
}

class WorkoutScriptsTest : public ::testing::Test {
 protected:
  // Descriptions write numbers in the C form whatever an earlier test chose.
  void SetUp() override { Localizer::shared().resetForTesting(); }
  void TearDown() override { Localizer::shared().resetForTesting(); }
};

TEST_F(WorkoutScriptsTest, ShorthandCallsCarryTheirStyle) {
  EXPECT_EQ(CoachCall::go("A"), (CoachCall{"A", std::nullopt, Style::go, std::nullopt}));
  EXPECT_EQ(CoachCall::push("A", "b"), (CoachCall{"A", "b", Style::push, std::nullopt}));
  EXPECT_EQ(CoachCall::info("A", "b", "c"), (CoachCall{"A", "b", Style::info, "c"}));
  EXPECT_EQ(CoachCall::relax("A", std::nullopt, "c"), (CoachCall{"A", std::nullopt, Style::relax, "c"}));
  EXPECT_EQ(CoachCall::done("A"), (CoachCall{"A", std::nullopt, Style::done, std::nullopt}));
}

TEST_F(WorkoutScriptsTest, SteadyFirstStepGetsFillersButNoIntroduction) {
  const Workout workout = scriptedWorkout({scriptedStep(Role::steady, 600, 0.65, "Endurance")});
  const std::vector<SaidLine> expected = {
      {100, CoachCall::info("FIND A RHYTHM", "Smooth, even pedalling")},
      {200, CoachCall::info("RELAX", "Loose hands, soft elbows")},
      {300, CoachCall::info("DRINK", "Little and often")},
      {400, CoachCall::info("BREATHE", "Calm, steady breathing")},
      {500, CoachCall::info("FORM CHECK", "Knees in line, smooth circles")},
      {600, CoachCall::done("WORKOUT COMPLETE", "Test ride", "Workout complete. Brilliant riding.")},
  };
  EXPECT_EQ(saidLines(workout), expected);
}

TEST_F(WorkoutScriptsTest, FirstWarmUpCountsSlotsOnTheWorkoutClock) {
  const Workout workout = scriptedWorkout({
      scriptedStep(Role::warmup, 600, 0.6, "Warm up"),
      scriptedStep(Role::work, 300, 1.0, "Threshold", Cue::effort),
  });
  const std::vector<SaidLine> expected = {
      {3, CoachCall::info("WARM UP EASY", "First effort in 10 min",
                          "Warm up easy. First effort in 10 minutes.")},
      {93, CoachCall::info("SPIN THE LEGS", "Light gear, quick and easy", "Spin the legs. Light and easy.")},
      {183,
       CoachCall::info("LOOSEN UP", "Drop your shoulders, soft hands", "Loosen up. Drop your shoulders.")},
      {273, CoachCall::info("BREATHE DEEP", "Long, slow breaths as it warms up", "Long, slow breaths.")},
      {363, CoachCall::info("DRINK", "A few sips before the work starts")},
      {453, CoachCall::info("SETTLE IN", "Find a smooth, easy rhythm")},
      {543, CoachCall::info("SPIN THE LEGS", "Light gear, quick and easy", "Spin the legs. Light and easy.")},
  };
  EXPECT_EQ(saidLines(workout, 0), expected);

  // A warm-up that is not first starts at 45 s; "minutes" stays plural for one.
  const Workout late = scriptedWorkout({
      scriptedStep(Role::steady, 20, 0.5, "Spin"),
      scriptedStep(Role::warmup, 100, 0.6, "Warm up"),
      scriptedStep(Role::work, 60, 1.0, "Go", Cue::effort),
  });
  const std::vector<SaidLine> lateLines = {
      {65,
       CoachCall::info("WARM UP EASY", "First effort in 2 min", "Warm up easy. First effort in 2 minutes.")},
  };
  EXPECT_EQ(saidLines(late, 1), lateLines);
  const Workout soon = scriptedWorkout({
      scriptedStep(Role::warmup, 60, 0.6, "Warm up"),
      scriptedStep(Role::work, 60, 1.0, "Go", Cue::effort),
  });
  const std::vector<SaidLine> soonLines = {
      {3,
       CoachCall::info("WARM UP EASY", "First effort in 1 min", "Warm up easy. First effort in 1 minutes.")},
  };
  EXPECT_EQ(saidLines(soon, 0), soonLines);
}

TEST_F(WorkoutScriptsTest, TheOnlyFiveMinuteEffort) {
  const Workout workout = scriptedWorkout({
      scriptedStep(Role::warmup, 300, 0.6, "Warm up"),
      scriptedStep(Role::work, 300, 1.0, "Threshold", Cue::effort),
      scriptedStep(Role::cooldown, 300, 0.5, "Cool down"),
  });
  const std::string description = "5 min · Threshold · 100%";
  const std::vector<SaidLine> expected = {
      {3,
       CoachCall::info("WARM UP EASY", "First effort in 5 min", "Warm up easy. First effort in 5 minutes.")},
      {93, CoachCall::info("SPIN THE LEGS", "Light gear, quick and easy", "Spin the legs. Light and easy.")},
      {183,
       CoachCall::info("LOOSEN UP", "Drop your shoulders, soft hands", "Loosen up. Drop your shoulders.")},
      {285, CoachCall::info("LAST EFFORT NEXT", description, "Last effort in fifteen. Make it count.")},
      {300, CoachCall::go("LAST ONE · GO!", description, "Last one! Make it count. Go!")},
      {360, CoachCall::info("RELAX UP TOP", "Loose shoulders, still upper body")},
      {450, CoachCall::push("HALFWAY", "Half of the last effort. Dig in",
                            "Halfway through the last one. Dig in.")},
      {540, CoachCall::push("STAY ON IT", "Don't let the power drift")},
      {570, CoachCall::push("30 SECONDS!", "The last 30 of the work. Hold it",
                            "Thirty seconds. The last of the work!")},
      {590, CoachCall::push("10 SECONDS!", "Empty the tank", "Ten seconds! Empty the tank!")},
      {603,
       CoachCall::relax("COOL DOWN", "1 efforts done. You've earned it", "Cool down now. You've earned it.")},
      {700, CoachCall::relax("SPIN IT OUT", "Easy gear. Let your heart rate fall",
                             "Spin it out. Let your heart rate fall.")},
      {800, CoachCall::relax("STRETCH", "Sit up tall, roll your shoulders")},
      {840, CoachCall::relax("ALMOST DONE", "One minute to go", "Almost done. One minute.")},
      {900, CoachCall::done("WORKOUT COMPLETE", "Test ride", "Workout complete. Brilliant riding.")},
  };
  EXPECT_EQ(saidLines(workout), expected);
}

TEST_F(WorkoutScriptsTest, EightMinuteEffortKeepsMarksApartAndSkipsFillersNearThem) {
  const Workout workout = scriptedWorkout({
      scriptedStep(Role::steady, 300, 0.6, "Endurance"),
      scriptedStep(Role::work, 480, 1.05, "Threshold", Cue::effort),
      scriptedStep(Role::rest, 180, 0.5, "Easy"),
      scriptedStep(Role::work, 120, 1.05, "Threshold", Cue::effort),
  });
  const std::string description = "8 min · Threshold · 105%";
  const std::vector<SaidLine> expected = {
      {285, CoachCall::info("GET READY", description, "Get ready. Next effort in fifteen.")},
      {300, CoachCall::go("GO!", description, "Go!")},
      {360, CoachCall::info("RELAX UP TOP", "Loose shoulders, still upper body")},
      // 30 s from the five-minutes mark: not too close.
      {450, CoachCall::push("BREATHE", "Deep and rhythmic. Don't hold it", "Breathe deep.")},
      {480, CoachCall::push("5 MIN TO GO", "Same steady pressure", "5 minutes to go.")},
      {540, CoachCall::push("HALFWAY", "Hold it right there", "Halfway through this one. Hold it.")},
      {630, CoachCall::info("FORM CHECK", "Knees in line, smooth circles")},
      {720, CoachCall::push("STAY FOCUSED", "Strong and steady to the end", "Stay focused.")},
      {750, CoachCall::push("30 SECONDS", "Hold it to the end", "Thirty seconds left.")},
      {770, CoachCall::push("10 SECONDS", "Nearly there", "Ten seconds.")},
  };
  EXPECT_EQ(saidLines(workout, 1), expected);
}

TEST_F(WorkoutScriptsTest, BackToBackEffortsHaveNoCountdownOrGetReadyBetween) {
  const Workout workout = scriptedWorkout({
      scriptedStep(Role::steady, 300, 0.6, "Endurance"),
      scriptedStep(Role::work, 120, 1.1, "VO₂", Cue::effort),
      scriptedStep(Role::work, 120, 1.1, "VO₂", Cue::effort),
  });
  const std::string description = "2 min · VO₂ · 110%";
  const std::vector<SaidLine> first = {
      {285, CoachCall::info("GET READY", description, "Get ready. Next effort in fifteen.")},
      {300, CoachCall::go("GO!", description, "Go!")},
      {360, CoachCall::info("RELAX UP TOP", "Loose shoulders, still upper body")},
      {390, CoachCall::push("30 SECONDS", "Hold it to the end", "Thirty seconds left.")},
  };
  EXPECT_EQ(saidLines(workout, 1), first);
  const std::vector<SaidLine> second = {
      {420, CoachCall::go("LAST ONE · GO!", description, "Last one! Make it count. Go!")},
      // 60 s is not past the middle: a work tip, not a last-effort one.
      {480, CoachCall::push("BREATHE", "Deep and rhythmic. Don't hold it", "Breathe deep.")},
      {510, CoachCall::push("30 SECONDS!", "The last 30 of the work. Hold it",
                            "Thirty seconds. The last of the work!")},
      {530, CoachCall::push("10 SECONDS!", "Empty the tank", "Ten seconds! Empty the tank!")},
      {540, CoachCall::done("WORKOUT COMPLETE", "Test ride", "Workout complete. Brilliant riding.")},
  };
  EXPECT_EQ(saidLines(workout, 2), second);
}

TEST_F(WorkoutScriptsTest, ShortStepsRestsAndTheCoolDown) {
  const Workout workout = scriptedWorkout({
      scriptedStep(Role::steady, 300, 0.6, "Endurance"),
      scriptedStep(Role::rest, 25, 0.5, "Easy"),  // before the first effort: introduced
      scriptedStep(Role::work, 20, 1.5, "Sprint", Cue::effort),
      scriptedStep(Role::rest, 25, 0.5, "Easy"),  // after an effort and under 30 s: silent
      scriptedStep(Role::work, 20, 1.5, "Sprint", Cue::effort),
      scriptedStep(Role::cooldown, 300, 0.5, "Cool down"),
  });
  const std::vector<SaidLine> expected = {
      {100, CoachCall::info("FIND A RHYTHM", "Smooth, even pedalling")},
      {200, CoachCall::info("RELAX", "Loose hands, soft elbows")},
      {300, CoachCall::info("EASY", "50% · settle into a rhythm")},
      // The 25 s rest is too short to warn in: no get-ready.
      {325, CoachCall::go("GO!", "20 s · Sprint · 150%", "Go!")},
      {370, CoachCall::go("LAST ONE · GO!", "20 s · Sprint · 150%", "Last one! Make it count. Go!")},
      {393,
       CoachCall::relax("COOL DOWN", "2 efforts done. You've earned it", "Cool down now. You've earned it.")},
      {490, CoachCall::relax("SPIN IT OUT", "Easy gear. Let your heart rate fall",
                             "Spin it out. Let your heart rate fall.")},
      {590, CoachCall::relax("STRETCH", "Sit up tall, roll your shoulders")},
      {630, CoachCall::relax("ALMOST DONE", "One minute to go", "Almost done. One minute.")},
      {690, CoachCall::done("WORKOUT COMPLETE", "Test ride", "Workout complete. Brilliant riding.")},
  };
  EXPECT_EQ(saidLines(workout), expected);
}

TEST_F(WorkoutScriptsTest, RecoveriesByPlaceAndTheirFillers) {
  const Workout workout = scriptedWorkout({
      scriptedStep(Role::work, 60, 1.2, "VO₂", Cue::effort),
      scriptedStep(Role::rest, 60, 0.5, "Easy"),
      scriptedStep(Role::work, 60, 1.2, "VO₂", Cue::effort),
      scriptedStep(Role::rest, 200, 0.5, "Easy"),
      scriptedStep(Role::work, 60, 1.2, "VO₂", Cue::effort),
      scriptedStep(Role::rest, 60, 0.5, "Easy"),
  });
  EXPECT_EQ(saidLines(workout, 1),
            (std::vector<SaidLine>{
                {63, CoachCall::relax("RECOVER", "Spin easy. Breathe it all out", "Recover. Spin easy.")}}));
  EXPECT_EQ(
      saidLines(workout, 3),
      (std::vector<SaidLine>{
          {183, CoachCall::relax("ONE LEFT", "Recover well. The last effort's next", "Spin easy. One left.")},
          // The second rest picks between-efforts tips from 2.
          {240, CoachCall::info("STAY LOOSE", "Relax your shoulders and grip")},
          {330, CoachCall::info("DRINK", "Sip while it's easy")},
      }));
  EXPECT_EQ(
      saidLines(workout, 5),
      (std::vector<SaidLine>{
          {443, CoachCall::relax("WORK DONE", "Spin easy. The hard part's over",
                                 "That's the work done. Spin easy.")},
          {500, CoachCall::done("WORKOUT COMPLETE", "Test ride", "Workout complete. Brilliant riding.")},
      }));
}

TEST_F(WorkoutScriptsTest, StartLinesNameTheLastRepSetAndEffort) {
  std::vector<WorkoutStep> steps = {scriptedStep(Role::steady, 20, 0.5, "Spin")};
  for (int set = 1; set <= 2; ++set) {
    for (int rep = 0; rep < 2; ++rep) {
      WorkoutStep work = scriptedStep(Role::work, 40, 1.2, "Hard", Cue::effort);
      work.set = set;
      steps.push_back(work);
      steps.push_back(scriptedStep(Role::rest, 40, 0.5, "Easy"));
    }
  }
  const Workout workout = scriptedWorkout(std::move(steps));
  std::vector<std::pair<std::string, std::string>> starts;
  for (const SaidLine& line : saidLines(workout)) {
    if (line.call.style == Style::go) starts.emplace_back(line.call.text, line.call.spoken.value_or(""));
  }
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"GO!", "Go!"},
      {"LAST REP · GO!", "Last rep of the set! Go!"},
      {"LAST SET · GO!", "Last set! Go!"},
      {"LAST ONE · GO!", "Last one! Make it count. Go!"},
  };
  EXPECT_EQ(starts, expected);
}

TEST_F(WorkoutScriptsTest, StartLinesByCueAndShortEfforts) {
  struct Row {
    const char* why;
    Cue cue;
    double seconds;
    std::optional<int> cadence;
    std::optional<bool> free;
    bool last;
    // The effort starts at 60, right after another; the last one also holds
    // the closing call.
    std::vector<SaidLine> expected;
  };
  const CoachCall closing =
      CoachCall::done("WORKOUT COMPLETE", "Test ride", "Workout complete. Brilliant riding.");
  const Row rows[] = {
      {"spin shows the cadence",
       Cue::spin,
       20,
       110,
       {},
       false,
       {{60,
         CoachCall::go("SPIN IT UP!", "Quick feet, light pressure · 110 rpm", "Spin it up! Quick feet.")}}},
      {"climb",
       Cue::climb,
       20,
       {},
       {},
       false,
       {{60, CoachCall::go("CLIMB!", "20 s · Effort · 120%", "Climb! Settle in and drive.")}}},
      {"a free sprint",
       Cue::sprint,
       20,
       {},
       true,
       false,
       {{60, CoachCall::go("SPRINT!", "Everything you've got", "Sprint! Everything you've got!")}}},
      {"a held sprint",
       Cue::sprint,
       20,
       {},
       {},
       false,
       {{60, CoachCall::go("SPRINT!", "20 s · Effort · 120%", "Sprint! Everything you've got!")}}},
      {"a short effort with cadence holds it at the middle",
       Cue::effort,
       45,
       95,
       {},
       false,
       {{60, CoachCall::go("GO!", "45 s · Effort · 120% · 95 rpm", "Go!")},
        {83, CoachCall::push("HOLD 95 RPM", "Smooth, even strokes", "Cadence 95. Hold it.")}}},
      {"a short effort",
       Cue::effort,
       30,
       {},
       {},
       false,
       {{60, CoachCall::go("GO!", "30 s · Effort · 120%", "Go!")},
        {75, CoachCall::push("HOLD IT", "Breathe deep. Stay smooth", "Hold it.")}}},
      {"a short last effort digs deep",
       Cue::effort,
       25,
       {},
       {},
       true,
       {{60, CoachCall::go("LAST ONE · GO!", "25 s · Effort · 120%", "Last one! Make it count. Go!")},
        {73, CoachCall::push("DIG DEEP", "The last effort. Hold it", "Dig deep!")}}},
      {"a long effort's first filler is the cadence",
       Cue::effort,
       120,
       90,
       {},
       true,
       {{60,
         CoachCall::go("LAST ONE · GO!", "2 min · Effort · 120% · 90 rpm", "Last one! Make it count. Go!")},
        {120,
         CoachCall::info("90 RPM", "Hold the cadence. Round, even strokes", "Cadence 90. Smooth and even.")},
        {150, CoachCall::push("30 SECONDS!", "The last 30 of the work. Hold it",
                              "Thirty seconds. The last of the work!")},
        {170, CoachCall::push("10 SECONDS!", "Empty the tank", "Ten seconds! Empty the tank!")}}},
  };
  for (const Row& row : rows) {
    WorkoutStep work = scriptedStep(Role::work, row.seconds, 1.2, "Effort", row.cue);
    work.cadence = row.cadence;
    work.free = row.free;
    // An effort before it: no get-ready line.
    std::vector<WorkoutStep> steps = {scriptedStep(Role::work, 60, 1.2, "Lead", Cue::effort), work};
    if (!row.last) steps.push_back(scriptedStep(Role::work, 20, 1.2, "After", Cue::effort));
    std::vector<SaidLine> expected = row.expected;
    if (row.last) expected.push_back({60 + row.seconds, closing});
    EXPECT_EQ(saidLines(scriptedWorkout(steps), 1), expected) << row.why;
  }
}

TEST_F(WorkoutScriptsTest, PlainIntroductionsOpenersAndRamps) {
  struct Row {
    const char* why;
    WorkoutStep step;
    bool afterEffort;
    SaidLine expected;  // the step starts at 60
  };
  WorkoutStep cadenced = scriptedStep(Role::steady, 60, 0.65, "Tempo");
  cadenced.cadence = 90;
  WorkoutStep free = scriptedStep(Role::steady, 60, 0.8, "Free ride");
  free.free = true;
  free.cadence = 95;
  WorkoutStep heart = scriptedStep(Role::steady, 60, 0.6, "Zone two");
  heart.heartZone = 2;
  WorkoutStep opener = scriptedStep(Role::warmup, 45.5, 0.7, "Openers", Cue::spin);
  opener.cadence = 110;
  WorkoutStep ramp = scriptedStep(Role::ramp, 60, 0.8, "Ramp");
  ramp.to = 1.05;
  const Row rows[] = {
      {"share, cadence and rhythm",
       cadenced,
       false,
       {60, CoachCall::info("TEMPO", "65% · 90 rpm · settle into a rhythm")}},
      {"a long label becomes STEADY",
       scriptedStep(Role::steady, 60, 0.6, "Endurance at a chatty pace"),
       false,
       {60, CoachCall::info("STEADY", "60% · settle into a rhythm")}},
      {"upper case by full mapping",
       scriptedStep(Role::steady, 60, 0.6, "Straße"),
       false,
       {60, CoachCall::info("STRASSE", "60% · settle into a rhythm")}},
      {"free", free, false, {60, CoachCall::info("FREE RIDE", "Ride as you like · 95 rpm")}},
      {"heart zone", heart, false, {60, CoachCall::info("ZONE TWO", "Heart zone 2 · settle in")}},
      {"after the last effort",
       scriptedStep(Role::steady, 60, 0.6, "Spin"),
       true,
       {60, CoachCall::info("SPIN", "The hard work's done. Ride steady")}},
      {"free after the last effort keeps its own detail",
       free,
       true,
       {60, CoachCall::info("FREE RIDE", "Ride as you like · 95 rpm")}},
      {"opener",
       opener,
       false,
       {60, CoachCall::info("OPENER", "45 s of quick feet · 110 rpm", "Opener. Quick feet.")}},
      {"ramp shows its top share", ramp, false, {60, CoachCall::push("105%", "Hold it as long as you can")}},
  };
  for (const Row& row : rows) {
    const WorkoutStep first =
        scriptedStep(row.afterEffort ? Role::work : Role::steady, 60, row.afterEffort ? 1.1 : 0.5, "Lead");
    const std::vector<SaidLine> said = saidLines(scriptedWorkout({first, row.step}), 1);
    ASSERT_FALSE(said.empty()) << row.why;
    EXPECT_EQ(said.front(), row.expected) << row.why;
  }
}

TEST_F(WorkoutScriptsTest, WorkoutWithoutEffortsAndTinyCoolDown) {
  const Workout easy = scriptedWorkout({
      scriptedStep(Role::warmup, 200, 0.5, "Warm up"),
      scriptedStep(Role::cooldown, 200, 0.5, "Cool down"),
  });
  const std::vector<SaidLine> expected = {
      {3, CoachCall::info("WARM UP EASY", "Let the legs wake up gently", "Warm up easy.")},
      {93, CoachCall::info("SPIN THE LEGS", "Light gear, quick and easy", "Spin the legs. Light and easy.")},
      {203,
       CoachCall::relax("COOL DOWN", "Ease right off. You've earned it", "Cool down now. You've earned it.")},
      {300, CoachCall::relax("SPIN IT OUT", "Easy gear. Let your heart rate fall",
                             "Spin it out. Let your heart rate fall.")},
      {340, CoachCall::relax("ALMOST DONE", "One minute to go", "Almost done. One minute.")},
      {400, CoachCall::done("WORKOUT COMPLETE", "Test ride", "Workout complete. Brilliant riding.")},
  };
  EXPECT_EQ(saidLines(easy), expected);

  // 3 s is not below 5 − 2: the cool-down's only line does not fit.
  const Workout tiny = scriptedWorkout({
      scriptedStep(Role::steady, 60, 0.5, "Spin"),
      scriptedStep(Role::cooldown, 5, 0.4, "Cool down"),
  });
  EXPECT_EQ(saidLines(tiny, 1),
            (std::vector<SaidLine>{{65, CoachCall::done("WORKOUT COMPLETE", "Test ride",
                                                        "Workout complete. Brilliant riding.")}}));
}

TEST_F(WorkoutScriptsTest, OwnLinesReplaceTheStandardOnesAndTimesComeFromTheirAnchors) {
  const CoachCall a = CoachCall::info("A");
  const CoachCall b = CoachCall::push("B");
  const CoachCall c = CoachCall::relax("C");
  const CoachCall d = CoachCall::go("D");
  WorkoutStep first = scriptedStep(Role::work, 300, 1.0, "Effort", Cue::effort);
  // Said at 0: dropped, like every line at the workout's very start.
  first.calls = std::vector<ScriptLine>{ScriptLine::at(0, a), ScriptLine::at(10, b), ScriptLine::toGo(5, c),
                                        ScriptLine::at(299, a)};
  WorkoutStep second = scriptedStep(Role::rest, 100, 0.5, "Easy");
  second.calls = std::vector<ScriptLine>{};  // no lines at all, not the standard ones
  WorkoutStep third = scriptedStep(Role::steady, 100, 0.6, "Ride");
  // At the very end, before the closing call; ahead reaches into the step before.
  third.calls = std::vector<ScriptLine>{ScriptLine::toGo(0, d), ScriptLine::ahead(20, a)};
  Workout workout = scriptedWorkout({first, second, third});
  const CoachCall finish = CoachCall::done("DONE", "Own words");
  workout.setFinish(finish);

  const std::vector<WorkoutCoach::Cue> cues = WorkoutScripts::lines(workout);
  const std::vector<WorkoutCoach::Cue> expected = {
      {10, b, 0, WorkoutCoach::Cue::Source::script},       {295, c, 0, WorkoutCoach::Cue::Source::script},
      {380, a, 2, WorkoutCoach::Cue::Source::script},      {500, d, 2, WorkoutCoach::Cue::Source::script},
      {500, finish, 2, WorkoutCoach::Cue::Source::script},
  };
  EXPECT_EQ(cues, expected);

  EXPECT_TRUE(WorkoutScripts::lines(Workout()).empty());
  // No length, no closing call either.
  EXPECT_TRUE(
      WorkoutScripts::lines(scriptedWorkout({scriptedStep(Role::steady, 0, 0.5, "Nothing")})).empty());
}

TEST_F(WorkoutScriptsTest, CheckInsPickCyclicallyByRole) {
  struct Row {
    Role role;
    long long k;
    CoachCall expected;
  };
  const Row rows[] = {
      {Role::rest, 0, CoachCall::relax("STAY EASY", "Spin light. Let the legs refill")},
      {Role::rest, 1, CoachCall::relax("BREATHE", "Slow it right down")},
      {Role::rest, 2, CoachCall::relax("STAY EASY", "Spin light. Let the legs refill")},
      {Role::rest, -1, CoachCall::relax("BREATHE", "Slow it right down")},
      {Role::warmup, 1, CoachCall::info("STAY LOOSE", "Soft hands, relaxed shoulders")},
      {Role::work, -4, CoachCall::push("STAY ON IT", "Steady pressure. Breathe deep")},
      {Role::steady, 3, CoachCall::info("DRINK", "A sip while you ride")},
      {Role::cooldown, 0, CoachCall::relax("EASY SPIN", "Let everything settle")},
      {Role::ramp, -7, CoachCall::push("HOLD IT", "Keep the legs turning")},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(WorkoutScripts::checkIn(row.role, row.k), row.expected) << rawValue(row.role) << " " << row.k;
  }
}

}  // namespace
}  // namespace rivok
