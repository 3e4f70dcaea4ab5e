#include "RivokCore/Workout/ScriptLine.hpp"
#include "RivokPlatform/Storage/JsonRecord.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace rivok {
namespace {

using Role = WorkoutStep::Role;
using Cue = WorkoutStep::Cue;
using AnchorKind = ScriptLine::Anchor::Kind;

WorkoutStep step(Role role, Cue cue, const char* label, double from = 0.6, double to = -1) {
  WorkoutStep s;
  s.role = role;
  s.cue = cue;
  s.seconds = 60;
  s.from = from;
  s.to = to < 0 ? from : to;
  s.label = label;
  return s;
}

// MARK: Anchors in JSON

TEST(ScriptLineAnchorJson, EveryKindRoundTripsWithItsSeconds) {
  const CoachCall call{"HOLD", "steady", CoachCall::Style::push, "Hold it."};
  struct Row {
    AnchorKind kind;
    double seconds;
    const char* anchor;
  };
  for (const Row& row : {Row{AnchorKind::start, 0, R"({"start":{"_0":0}})"},
                         Row{AnchorKind::start, 12.5, R"({"start":{"_0":12.5}})"},
                         Row{AnchorKind::end, 30, R"({"end":{"_0":30}})"},
                         Row{AnchorKind::ahead, 15.25, R"({"ahead":{"_0":15.25}})"}}) {
    const ScriptLine line{{row.kind, row.seconds}, call};
    const Json stored = line.toJson();
    EXPECT_EQ(stored["anchor"], Json::parse(row.anchor)) << row.anchor;
    // Keys in their stored order: anchor, then call.
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored.begin().key(), "anchor");
    EXPECT_EQ(ScriptLine::fromJson(Json::parse(dumpJson(stored))), line) << row.anchor;
  }
}

TEST(ScriptLineAnchorJson, KeysOtherThanTheThreeAreNotCounted) {
  const Json stored = Json::parse(
      R"({"anchor":{"note":{"_0":1},"end":{"_0":30}},"call":{"text":"GO","style":"go"}})");
  const ScriptLine line = ScriptLine::fromJson(stored);
  EXPECT_EQ(line.anchor, (ScriptLine::Anchor{AnchorKind::end, 30}));
  EXPECT_EQ(line, ScriptLine::toGo(30, CoachCall{"GO", std::nullopt, CoachCall::Style::go, std::nullopt}));
}

// MARK: Step context

TEST(ScriptStepContext, CountsKeysEffortsAndTheEffortBefore) {
  const WorkoutStep opener = step(Role::warmup, Cue::spin, "Spin up");
  const WorkoutStep warmup = step(Role::warmup, Cue::steady, "Warm up");
  const WorkoutStep first = step(Role::work, Cue::effort, "First", 1.1);
  const WorkoutStep rest = step(Role::rest, Cue::steady, "Easy", 0.5);
  const WorkoutStep second = step(Role::work, Cue::effort, "Second", 1.2);
  const WorkoutStep cooldown = step(Role::cooldown, Cue::steady, "Cool down", 0.5, 0.4);
  const Workout workout("w", "W", Workout::Focus::mixed, "",
                        {opener, warmup, first, rest, second, cooldown}, Workout::Origin::built);

  const std::vector<ScriptStep> context = ScriptStep::context(workout);
  ASSERT_EQ(context.size(), 6u);

  struct Expected {
    const char* key;
    int nth, of, effort;
    std::optional<WorkoutStep> before;
    bool isLast, isAfterWork, nextIsLast;
  };
  const Expected expected[] = {
      {"opener", 1, 1, 0, {}, false, false, false},
      {"warmup", 1, 1, 0, {}, false, false, false},
      {"work", 1, 2, 1, {}, false, false, false},
      {"rest", 1, 1, 1, first, false, false, true},
      {"work", 2, 2, 2, {}, true, false, false},
      {"cooldown", 1, 1, 2, second, false, true, false},
  };
  for (std::size_t i = 0; i < context.size(); ++i) {
    const ScriptStep& entry = context[i];
    const Expected& want = expected[i];
    EXPECT_EQ(entry.step, workout.steps()[i]) << i;
    EXPECT_EQ(ScriptStep::scriptKey(entry.step), want.key) << i;
    EXPECT_EQ(entry.nth, want.nth) << i;
    EXPECT_EQ(entry.of, want.of) << i;
    EXPECT_EQ(entry.effort, want.effort) << i;
    EXPECT_EQ(entry.efforts, 2) << i;
    EXPECT_EQ(entry.before, want.before) << i;
    EXPECT_EQ(entry.isLast(), want.isLast) << i;
    EXPECT_EQ(entry.isAfterWork(), want.isAfterWork) << i;
    EXPECT_EQ(entry.nextIsLast(), want.nextIsLast) << i;
  }
}

TEST(ScriptStepContext, WorkoutWithoutEffortsIsNeverAfterWork) {
  const Workout workout("w", "W", Workout::Focus::endurance, "",
                        {step(Role::steady, Cue::steady, "Ride"), step(Role::steady, Cue::steady, "Ride")},
                        Workout::Origin::built);
  const std::vector<ScriptStep> context = ScriptStep::context(workout);
  ASSERT_EQ(context.size(), 2u);
  EXPECT_EQ(context[1].nth, 2);
  EXPECT_EQ(context[1].of, 2);
  EXPECT_FALSE(context[1].isAfterWork());
  EXPECT_FALSE(context[1].nextIsLast());
  EXPECT_FALSE(context[1].before.has_value());

  EXPECT_TRUE(ScriptStep::context(Workout()).empty());
}

TEST(ScriptStepContext, NumbersDefaultToOneAndPctRoundsTheHigherEnd) {
  ScriptStep entry;
  entry.step = step(Role::work, Cue::effort, "Up", 0.5, 0.875);
  entry.step.rep = 3;
  EXPECT_EQ(entry.rep(), 3);
  EXPECT_EQ(entry.reps(), 1);
  EXPECT_FALSE(entry.isLastRep());
  EXPECT_EQ(entry.set(), 1);
  EXPECT_EQ(entry.sets(), 1);
  EXPECT_TRUE(entry.isLastSet());
  EXPECT_EQ(entry.pct(), 88);  // 87.5 goes up

  entry.step.from = 1.2;  // a falling step counts its start
  entry.step.to = 0.6;
  EXPECT_EQ(entry.pct(), 120);
}

}  // namespace
}  // namespace rivok
