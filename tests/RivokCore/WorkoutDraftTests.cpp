#include "RivokCore/Workout/WorkoutDraft.hpp"
#include "RivokPlatform/Storage/JsonRecord.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "RivokCore/Localization/AppLanguage.hpp"
#include "RivokCore/Localization/Localizer.hpp"
#include "RivokCore/Localization/StringsTable.hpp"
#include "RivokCore/Workout/WorkoutOutline.hpp"
#include "Support/LocalizedTexts.hpp"
#include "Support/Numbers.hpp"
#include "Support/RecordErrors.hpp"

namespace rivok {
namespace {

using Block = WorkoutDraft::Block;
using BlockKind = WorkoutDraft::Block::Kind;
using BlockTarget = WorkoutDraft::Block::Target;
using DraftStepRole = WorkoutStep::Role;

/// `block` with its id replaced, so blocks compare by their numbers alone.
Block withoutIdentity(Block block) {
  block.id = Uuid{};
  return block;
}

class WorkoutDraftTest : public testing::LocalizedTextsTest {};

TEST_F(WorkoutDraftTest, StartingValues) {
  const Block block;
  EXPECT_EQ(block.seconds, 300);
  EXPECT_EQ(block.pct, 0.7);
  EXPECT_EQ(block.fromPct, 0.6);
  EXPECT_EQ(block.reps, 4);
  EXPECT_EQ(block.onSeconds, 240);
  EXPECT_EQ(block.offSeconds, 180);
  EXPECT_EQ(block.offPct, 0.5);
  EXPECT_EQ(block.cadence, 0);
  EXPECT_EQ(block.target, BlockTarget::ftp);
  EXPECT_EQ(block.watts, 200);
  EXPECT_EQ(block.fromWatts, 150);
  EXPECT_EQ(block.heartZone, 2);
  EXPECT_EQ(block.sets, 1);
  EXPECT_EQ(block.setRestSeconds, 300);

  // Two new blocks differ only in their ids.
  const Block other;
  EXPECT_NE(block.id, other.id);
  EXPECT_EQ(withoutIdentity(block), withoutIdentity(other));

  struct Row {
    BlockKind kind;
    double seconds, pct, fromPct;
    int reps;
    double onSeconds, offSeconds;
  };
  const Row rows[] = {
      {BlockKind::warmup, 480, 0.72, 0.6, 4, 240, 180},   {BlockKind::steady, 600, 0.7, 0.6, 4, 240, 180},
      {BlockKind::intervals, 300, 1.0, 0.6, 4, 240, 180}, {BlockKind::sprints, 300, 1.7, 0.6, 6, 15, 105},
      {BlockKind::ramp, 300, 1.0, 0.7, 4, 240, 180},      {BlockKind::freeRide, 600, 0.65, 0.6, 4, 240, 180},
      {BlockKind::cooldown, 300, 0.6, 0.6, 4, 240, 180},
  };
  for (const Row& row : rows) {
    Block expected(row.kind);
    expected.seconds = row.seconds;
    expected.pct = row.pct;
    expected.fromPct = row.fromPct;
    expected.reps = row.reps;
    expected.onSeconds = row.onSeconds;
    expected.offSeconds = row.offSeconds;
    EXPECT_EQ(withoutIdentity(Block::fresh(row.kind)), withoutIdentity(expected)) << id(row.kind);
  }

  const WorkoutDraft draft;
  EXPECT_EQ(draft.name, "My workout");
  ASSERT_EQ(draft.blocks.size(), 3u);
  EXPECT_EQ(withoutIdentity(draft.blocks[0]), withoutIdentity(Block::fresh(BlockKind::warmup)));
  EXPECT_EQ(withoutIdentity(draft.blocks[1]), withoutIdentity(Block::fresh(BlockKind::intervals)));
  EXPECT_EQ(withoutIdentity(draft.blocks[2]), withoutIdentity(Block::fresh(BlockKind::cooldown)));
  EXPECT_NE(draft.blocks[0].id, draft.blocks[1].id);
  EXPECT_NE(draft.blocks[1].id, draft.blocks[2].id);
  EXPECT_NE(draft.blocks[0].id, draft.blocks[2].id);
}

TEST_F(WorkoutDraftTest, KindsAndTargets) {
  struct Row {
    BlockKind kind;
    const char* raw;
    const char* symbol;
    std::vector<BlockTarget> targets;
    bool takesCadence;
  };
  const Row rows[] = {
      {BlockKind::warmup, "warmup", "sunrise.fill", {BlockTarget::ftp}, false},
      {BlockKind::steady,
       "steady",
       "equal.circle.fill",
       {BlockTarget::ftp, BlockTarget::watts, BlockTarget::heart},
       true},
      {BlockKind::intervals,
       "intervals",
       "square.stack.3d.up.fill",
       {BlockTarget::ftp, BlockTarget::watts, BlockTarget::heart},
       true},
      {BlockKind::sprints, "sprints", "bolt.fill", {BlockTarget::ftp, BlockTarget::watts}, false},
      {BlockKind::ramp, "ramp", "chart.line.uptrend.xyaxis", {BlockTarget::ftp, BlockTarget::watts}, true},
      {BlockKind::freeRide, "freeRide", "wind", {BlockTarget::ftp}, true},
      {BlockKind::cooldown, "cooldown", "sunset.fill", {BlockTarget::ftp}, false},
  };
  ASSERT_EQ(allCases<BlockKind>().size(), std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    EXPECT_EQ(allCases<BlockKind>()[i], row.kind);
    EXPECT_EQ(id(row.kind), row.raw);
    EXPECT_EQ(enumFromRaw<BlockKind>(row.raw), row.kind);
    EXPECT_EQ(symbol(row.kind), row.symbol);
    const auto offered = targets(row.kind);
    EXPECT_EQ(std::vector<BlockTarget>(offered.begin(), offered.end()), row.targets) << row.raw;
    EXPECT_EQ(takesCadence(row.kind), row.takesCadence) << row.raw;
  }
  for (const char* other : {"freeride", "FreeRide", "free-ride", ""}) {
    EXPECT_FALSE(enumFromRaw<BlockKind>(other).has_value()) << other;
  }

  expectTexts({
      {[] { return title(BlockKind::warmup); }, "Warm-up"},
      {[] { return title(BlockKind::steady); }, "Steady block"},
      {[] { return title(BlockKind::intervals); }, "Intervals"},
      {[] { return title(BlockKind::sprints); }, "Sprints"},
      {[] { return title(BlockKind::ramp); }, "Ramp"},
      {[] { return title(BlockKind::freeRide); }, "Free ride"},
      {[] { return title(BlockKind::cooldown); }, "Cool-down"},
      {[] { return title(BlockTarget::ftp); }, "% FTP"},
      {[] { return title(BlockTarget::watts); }, "Watts"},
      {[] { return title(BlockTarget::heart); }, "Heart zone"},
  });
}

TEST_F(WorkoutDraftTest, DurationsOfBlocksAndDrafts) {
  Block intervals = Block::fresh(BlockKind::intervals);
  intervals.sets = 2;
  EXPECT_EQ(intervals.duration(), 3300);  // 2 × (960 + 540) + 300
  intervals.reps = 0;
  intervals.sets = 0;
  EXPECT_EQ(intervals.duration(), 240);
  intervals.reps = INT_MIN;  // wide arithmetic: no overflow
  EXPECT_EQ(intervals.duration(), 240);

  Block sprints = Block::fresh(BlockKind::sprints);
  sprints.sets = 5;  // sprints have one set
  EXPECT_EQ(sprints.duration(), 6 * 15 + 5 * 105);
  Block steady = Block::fresh(BlockKind::steady);
  steady.sets = 3;
  EXPECT_EQ(steady.duration(), 600);

  EXPECT_EQ(WorkoutDraft().duration(), 480 + 4 * 240 + 3 * 180 + 300);
  EXPECT_EQ((WorkoutDraft{"", {}}.duration()), 0);
}

TEST_F(WorkoutDraftTest, LevelsAreHeldToTheirRange) {
  Block block = Block::fresh(BlockKind::steady);
  block.target = BlockTarget::watts;
  EXPECT_EQ(block.level(0), 3.0);  // 200 W over an FTP taken as 1 W
  block.watts = 40;
  EXPECT_EQ(block.level(250), 0.2);
  block.watts = 300;
  EXPECT_DOUBLE_EQ(block.level(250), 1.2);
  block.fromWatts = 125;
  EXPECT_DOUBLE_EQ(block.fromLevel(250), 0.5);

  block.target = BlockTarget::heart;
  for (const auto& [zone, share] :
       std::vector<std::pair<int, double>>{{1, 0.45}, {3, 0.82}, {5, 1.1}, {0, 0.65}, {6, 0.65}}) {
    block.heartZone = zone;
    EXPECT_EQ(block.level(250), share) << zone;
    EXPECT_EQ(block.fromLevel(250), share) << zone;
  }

  block.target = BlockTarget::ftp;
  block.pct = 5;
  block.fromPct = 0.1;
  EXPECT_EQ(block.level(250), 3.0);
  EXPECT_EQ(block.fromLevel(250), 0.2);
}

TEST_F(WorkoutDraftTest, SwitchingTargetKeepsTheLevel) {
  const auto switched = [](BlockKind kind, double pct, BlockTarget target, double ftp) {
    Block block = Block::fresh(kind);
    block.pct = pct;
    block.setTarget(target, ftp);
    return block;
  };
  EXPECT_EQ(switched(BlockKind::steady, 0.72, BlockTarget::watts, 250).watts, 180);
  EXPECT_EQ(switched(BlockKind::steady, 0.73, BlockTarget::watts, 250).watts, 185);    // 182.5 rounds up
  EXPECT_EQ(switched(BlockKind::ramp, 0.73, BlockTarget::watts, 250).fromWatts, 175);  // 0.7 × 250
  EXPECT_EQ(switched(BlockKind::steady, 0.735, BlockTarget::heart, 250).heartZone,
            2);  // a tie: the lower zone
  EXPECT_EQ(switched(BlockKind::steady, 0.74, BlockTarget::heart, 250).heartZone, 3);
  EXPECT_EQ(switched(BlockKind::steady, 1.2, BlockTarget::heart, 250).heartZone, 5);
  EXPECT_EQ(switched(BlockKind::steady, 0.2, BlockTarget::heart, 250).heartZone, 1);

  // A target the kind does not offer changes nothing.
  const Block sprints = Block::fresh(BlockKind::sprints);
  Block unchanged = sprints;
  unchanged.setTarget(BlockTarget::heart, 250);
  EXPECT_EQ(unchanged, sprints);
  const Block warmup = Block::fresh(BlockKind::warmup);
  unchanged = warmup;
  unchanged.setTarget(BlockTarget::watts, 250);
  EXPECT_EQ(unchanged, warmup);
  // Nor does the target already in force.
  Block watts = Block::fresh(BlockKind::steady);
  watts.target = BlockTarget::watts;
  watts.watts = 203;
  Block same = watts;
  same.setTarget(BlockTarget::watts, 250);
  EXPECT_EQ(same, watts);

  // Back to shares of FTP, to two decimals.
  watts.fromWatts = 151;
  watts.setTarget(BlockTarget::ftp, 250);
  EXPECT_EQ(watts.target, BlockTarget::ftp);
  EXPECT_DOUBLE_EQ(watts.pct, 0.81);     // 0.812
  EXPECT_DOUBLE_EQ(watts.fromPct, 0.6);  // 0.604

  // An FTP too large for whole watts saturates; one that is not a number gives 0.
  EXPECT_EQ(switched(BlockKind::steady, 1.0, BlockTarget::watts, testing::inf).watts, INT_MAX);
  EXPECT_EQ(switched(BlockKind::steady, 1.0, BlockTarget::watts, testing::nan).watts, 0);
}

TEST_F(WorkoutDraftTest, EnglishSummaries) {
  const auto with = [](BlockKind kind, auto change) {
    Block block = Block::fresh(kind);
    change(block);
    return block.summary(250);
  };
  const auto none = [](Block&) {};
  EXPECT_EQ(with(BlockKind::sprints, none), "6 × 15 s flat out, 1:45 easy");
  EXPECT_EQ(with(BlockKind::sprints, [](Block& b) { b.onSeconds = 15.9; }), "6 × 15 s flat out, 1:45 easy");
  EXPECT_EQ(with(BlockKind::intervals, none), "4 × 4:00 at 100%, 3:00 easy");
  EXPECT_EQ(with(BlockKind::intervals, [](Block& b) { b.sets = 3; }),
            "3 sets of 4 × 4:00 at 100%, 3:00 easy");
  EXPECT_EQ(with(BlockKind::intervals, [](Block& b) { b.cadence = 100; }),
            "4 × 4:00 at 100%, 3:00 easy · 100 rpm");
  EXPECT_EQ(with(BlockKind::steady, [](Block& b) { b.cadence = 90; }), "10:00 at 70% · 90 rpm");
  EXPECT_EQ(with(BlockKind::warmup, [](Block& b) { b.cadence = 90; }), "8:00 up to 72%");
  EXPECT_EQ(with(BlockKind::ramp, none), "5:00 from 70% to 100%");
  EXPECT_EQ(with(BlockKind::ramp, [](Block& b) { b.target = BlockTarget::watts; }),
            "5:00 from 150 W to 200 W");
  EXPECT_EQ(with(BlockKind::freeRide, [](Block& b) { b.cadence = 85; }), "10:00 ridden free · 85 rpm");
  EXPECT_EQ(with(BlockKind::cooldown, none), "5:00 down from 60%");
  EXPECT_EQ(with(BlockKind::steady, [](Block& b) { b.target = BlockTarget::heart; }),
            "10:00 at heart zone 2");
  EXPECT_EQ(with(BlockKind::steady, [](Block& b) { b.pct = 0.725; }), "10:00 at 73%");
  // Shares too large for a whole number saturate instead of overflowing.
  EXPECT_EQ(with(BlockKind::steady, [](Block& b) { b.pct = 1e300; }), "10:00 at 9223372036854775807%");
}

TEST_F(WorkoutDraftTest, SummariesAreLookedUp) {
  Localizer::shared().setStrings(StringsTable({{"%@ ridden free", "%@ frei gefahren"},
                                               {"%lld rpm", "%lld U/min"},
                                               {"heart zone %lld", "Pulszone %lld"},
                                               {"%@ at %@", "%@ bei %@"}}),
                                 "de");
  Localizer::shared().setLanguage(*AppLanguage::named("de"));
  Block free = Block::fresh(BlockKind::freeRide);
  free.cadence = 85;
  EXPECT_EQ(free.summary(250), "10:00 frei gefahren · 85 U/min");
  Block heart = Block::fresh(BlockKind::steady);
  heart.target = BlockTarget::heart;
  EXPECT_EQ(heart.summary(250), "10:00 bei Pulszone 2");
}

TEST_F(WorkoutDraftTest, BlocksReadAndWrite) {
  const Block read = Block::fromJson(Json::parse(R"({"kind":"steady"})"));
  EXPECT_EQ(withoutIdentity(read), withoutIdentity(Block(BlockKind::steady)));
  EXPECT_NE(read.id, Uuid{});

  Block block = Block::fresh(BlockKind::ramp);
  block.cadence = 88;
  block.target = BlockTarget::watts;
  block.sets = 3;
  const Json stored = block.toJson();
  const std::vector<std::string> keys = {
      "id",     "kind",    "seconds", "pct",   "fromPct",   "reps",      "onSeconds", "offSeconds",
      "offPct", "cadence", "target",  "watts", "fromWatts", "heartZone", "sets",      "setRestSeconds"};
  std::vector<std::string> written;
  for (auto it = stored.begin(); it != stored.end(); ++it) written.push_back(it.key());
  EXPECT_EQ(written, keys);
  EXPECT_EQ(stored["id"], block.id.text());
  EXPECT_EQ(Block::fromJson(Json::parse(dumpJson(stored))), block);

  struct Bad {
    const char* json;
    const char* error;
  };
  const Bad bad[] = {
      {R"({"seconds":300})", "block.kind: missing"},
      {R"({"kind":"tempo"})", "block.kind: unknown value \"tempo\""},
      {R"({"kind":"steady","target":"power"})", "block.target: unknown value \"power\""},
      {R"({"kind":"steady","reps":"4"})", "block.reps"},
      {R"({"kind":"steady","id":"not-a-uuid"})", "block.id: not a UUID"},
  };
  for (const Bad& row : bad) {
    const std::string error = testing::recordErrorOf([&] { Block::fromJson(Json::parse(row.json)); });
    EXPECT_NE(error.find(row.error), std::string::npos) << row.json << ": " << error;
  }
  const Block lowerCaseId = Block::fromJson(
      Json::parse(R"({"kind":"sprints","id":"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d","reps":8})"));
  EXPECT_EQ(lowerCaseId.id.text(), "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
  EXPECT_EQ(lowerCaseId.reps, 8);
}

TEST_F(WorkoutDraftTest, DraftsReadAndWrite) {
  WorkoutDraft draft;
  draft.name = "Tuesday";
  const Json stored = draft.toJson();
  EXPECT_EQ(stored.begin().key(), "name");
  EXPECT_EQ(WorkoutDraft::fromJson(Json::parse(dumpJson(stored))), draft);

  EXPECT_EQ(WorkoutDraft::fromJson(Json::parse(R"({"name":"","blocks":[]})")), (WorkoutDraft{"", {}}));
  EXPECT_EQ(testing::recordErrorOf([] { WorkoutDraft::fromJson(Json::parse(R"({"blocks":[]})")); }),
            "draft.name: missing");
  EXPECT_EQ(testing::recordErrorOf([] { WorkoutDraft::fromJson(Json::parse(R"({"name":"A"})")); }),
            "draft.blocks: missing");
  const std::string nested = testing::recordErrorOf(
      [] { WorkoutDraft::fromJson(Json::parse(R"({"name":"A","blocks":[{"kind":"steady"},{}]})")); });
  EXPECT_NE(nested.find("kind: missing"), std::string::npos) << nested;
  EXPECT_NE(nested.find("[1]"), std::string::npos) << nested;
}

struct BuiltStep {
  DraftStepRole role;
  double seconds;
  std::optional<int> set;

  bool operator==(const BuiltStep&) const = default;
};

std::vector<BuiltStep> outlineOf(const Workout& workout) {
  std::vector<BuiltStep> steps;
  for (const WorkoutStep& step : workout.steps()) steps.push_back({step.role, step.seconds, step.set});
  return steps;
}

TEST_F(WorkoutDraftTest, BuildingIntervalsInSets) {
  Block intervals = Block::fresh(BlockKind::intervals);
  intervals.reps = 3;
  intervals.sets = 2;
  const WorkoutDraft draft{"Sets",
                           {Block::fresh(BlockKind::warmup), intervals, Block::fresh(BlockKind::cooldown)}};
  const Workout workout = draft.build("built-1", 250);

  using R = DraftStepRole;
  const std::vector<BuiltStep> expected = {
      {R::warmup, 480, {}},   {R::work, 240, 1}, {R::rest, 180, {}}, {R::work, 240, 1},
      {R::rest, 180, {}},     {R::work, 240, 1}, {R::rest, 300, {}}, {R::work, 240, 2},
      {R::rest, 180, {}},     {R::work, 240, 2}, {R::rest, 180, {}}, {R::work, 240, 2},
      {R::cooldown, 300, {}},
  };
  EXPECT_EQ(outlineOf(workout), expected);

  EXPECT_EQ(workout.id(), "built-1");
  EXPECT_EQ(workout.name(), "Sets");
  EXPECT_EQ(workout.origin(), Workout::Origin::built);
  EXPECT_EQ(workout.focus(), Workout::Focus::threshold);  // from the steps, not left mixed
  EXPECT_FALSE(workout.summary().empty());
  EXPECT_EQ(workout.summary(),
            described(Workout("x", "x", Workout::Focus::mixed, "", workout.steps(), Workout::Origin::built))
                .summary());
  EXPECT_EQ(workout.duration(), draft.duration());

  const WorkoutStep& work = workout.steps()[7];
  EXPECT_EQ(work.cue, WorkoutStep::Cue::effort);
  EXPECT_EQ(work.label, "Threshold");
  EXPECT_EQ(work.rep, 1);
  EXPECT_EQ(work.repCount, 3);
  EXPECT_EQ(work.setCount, 2);
  EXPECT_EQ(work.work, 4);
  const WorkoutStep& easy = workout.steps()[2];
  EXPECT_EQ(easy.from, 0.5);
  EXPECT_EQ(easy.label, "Easy");
  EXPECT_EQ(easy.cue, WorkoutStep::Cue::steady);
  EXPECT_FALSE(easy.calls.has_value());
}

TEST_F(WorkoutDraftTest, SetNumbersRunOverTheWholeDraft) {
  Block shortSprints = Block::fresh(BlockKind::sprints);
  shortSprints.reps = 1;
  shortSprints.onSeconds = 30;
  Block longSprints = shortSprints;
  longSprints.onSeconds = 31;
  Block intervals = Block::fresh(BlockKind::intervals);
  intervals.reps = 1;
  intervals.sets = 2;
  intervals.setRestSeconds = 0;  // no rest step between the sets
  const Workout workout = WorkoutDraft{"S", {shortSprints, longSprints, intervals}}.build("s", 250);

  using R = DraftStepRole;
  const std::vector<BuiltStep> expected = {
      {R::work, 30, 1}, {R::work, 31, 2}, {R::work, 240, 3}, {R::work, 240, 4}};
  EXPECT_EQ(outlineOf(workout), expected);
  EXPECT_EQ(workout.steps()[0].free, true);
  EXPECT_FALSE(workout.steps()[1].free.has_value());
  EXPECT_EQ(workout.steps()[0].cue, WorkoutStep::Cue::sprint);
  EXPECT_EQ(workout.steps()[0].label, "Sprint");
  EXPECT_EQ(workout.steps()[3].setCount, 4);
}

TEST_F(WorkoutDraftTest, BuildingEachKindsStep) {
  struct Row {
    const char* why;
    Block block;
    WorkoutStep expected;
  };
  const auto make = [](DraftStepRole role, double seconds, double from, double to, const char* label) {
    WorkoutStep s;
    s.role = role;
    s.seconds = seconds;
    s.from = from;
    s.to = to;
    s.label = label;
    return s;
  };
  Block warmup = Block::fresh(BlockKind::warmup);
  warmup.cadence = 90;  // warm-ups take no cadence
  Block lowWarmup = warmup;
  lowWarmup.pct = 0.4;
  Block steady = Block::fresh(BlockKind::steady);
  steady.cadence = 95;
  steady.target = BlockTarget::heart;
  steady.heartZone = 3;
  WorkoutStep steadyStep = make(DraftStepRole::steady, 600, 0.82, 0.82, "Tempo");
  steadyStep.cadence = 95;
  steadyStep.heartZone = 3;
  Block ramp = Block::fresh(BlockKind::ramp);
  ramp.target = BlockTarget::watts;
  ramp.fromWatts = 10;  // held to 0.2
  ramp.watts = 275;
  Block freeRide = Block::fresh(BlockKind::freeRide);
  freeRide.cadence = 100;
  WorkoutStep freeStep = make(DraftStepRole::steady, 600, 0.65, 0.65, "Free ride");
  freeStep.cadence = 100;
  freeStep.free = true;
  Block hardCooldown = Block::fresh(BlockKind::cooldown);
  hardCooldown.pct = 0.3;
  const Row rows[] = {
      {"a warm-up rises from 0.45", warmup, make(DraftStepRole::warmup, 480, 0.45, 0.72, "Warm up")},
      {"a low warm-up starts at its level", lowWarmup, make(DraftStepRole::warmup, 480, 0.4, 0.4, "Warm up")},
      {"a heart-zone steady block", steady, steadyStep},
      {"a ramp in watts", ramp, make(DraftStepRole::steady, 300, 0.2, 1.1, "Ramp")},
      {"a free ride", freeRide, freeStep},
      {"a cool-down eases to 0.4", Block::fresh(BlockKind::cooldown),
       make(DraftStepRole::cooldown, 300, 0.6, 0.4, "Cool down")},
      {"a low cool-down stays level", hardCooldown,
       make(DraftStepRole::cooldown, 300, 0.3, 0.3, "Cool down")},
  };
  for (const Row& row : rows) {
    const Workout workout = WorkoutDraft{"K", {row.block}}.build("k", 250);
    ASSERT_EQ(workout.steps().size(), 1u) << row.why;
    EXPECT_EQ(workout.steps()[0], row.expected) << row.why;
  }
}

TEST_F(WorkoutDraftTest, EmptyDraftBuildsAnEmptyWorkout) {
  const Workout workout = WorkoutDraft{"", {}}.build("empty", 250);
  EXPECT_TRUE(workout.steps().empty());
  EXPECT_EQ(workout.duration(), 0);
  EXPECT_EQ(workout.name(), "My workout");
  EXPECT_EQ(workout.origin(), Workout::Origin::built);
}

}  // namespace
}  // namespace rivok
