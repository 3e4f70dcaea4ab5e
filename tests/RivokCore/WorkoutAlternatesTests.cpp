#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "RivokCore/Workout/Workout.hpp"

namespace rivok {
namespace {

using AFocus = Workout::Focus;

// A workout of one held target: its intensity is the target and its stress
// 100 × hours × target².
Workout altWorkout(std::string id, double minutes, double target, AFocus focus = AFocus::threshold) {
  WorkoutStep step;
  step.role = WorkoutStep::Role::steady;
  step.seconds = minutes * 60;
  step.from = target;
  step.to = target;
  step.label = "Steady";
  std::vector<WorkoutStep> steps;
  if (minutes > 0) steps.push_back(step);
  return Workout(std::move(id), "Alt", focus, "", std::move(steps), Workout::Origin::library);
}

// The chosen ids, "-" for an absent choice: easier harder shorter longer.
std::string altIds(const Workout::Alternates& a) {
  const auto id = [](const std::optional<Workout>& w) { return w ? w->id() : std::string("-"); };
  return id(a.easier) + " " + id(a.harder) + " " + id(a.shorter) + " " + id(a.longer);
}

TEST(WorkoutAlternates, ChoosesByStressLengthFocusAndOrder) {
  // s: 60 min at 1.0, so tss 100 and intensity 1.0 exactly.
  const Workout s = altWorkout("s", 60, 1.0);
  struct Case {
    const char* what;
    std::vector<Workout> list;
    std::string chosen;
  };
  const std::vector<Case> cases = {
      {"only itself", {s}, "- - - -"},
      {"nothing", {}, "- - - -"},
      {"same stress", {altWorkout("same", 60, 1.0)}, "- - - -"},
      // tss exactly 3 below (97) or above (103) is not enough.
      {"margins", {altWorkout("below", 58.2, 1.0), altWorkout("above", 61.8, 1.0)}, "- - below above"},
      {"just past the margins",
       {altWorkout("below", 58, 1.0), altWorkout("above", 62, 1.0)},
       "below above - -"},
      // 16 minutes longer and much harder: not the harder one, but the longer.
      {"gap of sixteen", {altWorkout("far", 76, 1.2)}, "- - - far"},
      {"gap of fifteen", {altWorkout("near", 75, 1.2)}, "- near - -"},
      // Equal scores: the first in the list; the second is still shorter.
      {"tie", {altWorkout("first", 50, 0.9), altWorkout("second", 50, 0.9)}, "first - second -"},
      // More stress but an intensity more than 0.02 lower is not harder.
      {"intensity the other way", {altWorkout("long-easy", 75, 0.95)}, "- - - long-easy"},
      // Same focus 20 min shorter beats another focus 5 min shorter at equal
      // intensities (22 against 67).
      {"shorter by focus",
       {altWorkout("other", 55, 1.05, AFocus::tempo), altWorkout("same-focus", 40, 1.05)},
       "- - same-focus -"},
      // 59.6 and 60.4 minutes both round to 60: neither shorter nor longer.
      {"same rounded length", {altWorkout("a", 59.6, 1.0), altWorkout("b", 60.4, 1.0)}, "- - - -"},
      {"tests never",
       {altWorkout("test", 30, 0.5, AFocus::test), altWorkout("test2", 60, 1.2, AFocus::test)},
       "- - - -"},
      // A workout of no length, an hour away: only the shorter one.
      {"no length far away", {altWorkout("empty", 0, 0)}, "- - empty -"},
      // The easier and harder ones are not offered again as shorter or longer.
      {"set aside",
       {altWorkout("easy-short", 50, 0.95), altWorkout("hard-long", 70, 1.05),
        altWorkout("other-short", 30, 1.0, AFocus::tempo)},
       "easy-short hard-long other-short -"},
      // Another workout with s's id is never a candidate.
      {"same id", {altWorkout("s", 30, 0.5)}, "- - - -"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(altIds(s.alternates(c.list)), c.chosen) << c.what;
  }
  EXPECT_TRUE(s.alternates({s}).isEmpty());
  EXPECT_FALSE(s.alternates({altWorkout("below", 58, 1.0)}).isEmpty());

  // Within 15 minutes, a workout of no length (tss 0) can be the easier one.
  const Workout shortS = altWorkout("short", 10, 1.5);  // tss 37.5
  EXPECT_EQ(altIds(shortS.alternates({altWorkout("empty", 0, 0)})), "empty - - -");
}

TEST(WorkoutAlternates, ClosestStressWinsWithLengthAtHalfAPointAMinute) {
  const Workout s = altWorkout("s", 60, 1.0);
  // tss 92.7 at 60 min (score 7.3) against tss 96.01 at 70 min (3.99 + 5 = 8.99).
  const Workout sameLength = altWorkout("same-length", 60, std::sqrt(0.927));
  const Workout closer = altWorkout("closer", 70, std::sqrt(0.9601 * 60 / 70));
  const Workout::Alternates result = s.alternates({closer, sameLength});
  EXPECT_EQ(result.easier, sameLength);
  EXPECT_EQ(result.harder, std::nullopt);
  EXPECT_EQ(result.longer, closer);
}

}  // namespace
}  // namespace rivok
