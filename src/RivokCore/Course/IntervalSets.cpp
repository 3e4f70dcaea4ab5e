// The structured sessions of intervals courses: repetitions of a work pattern,
// rests between them, and an easy lead-in and lead-out that take up the time
// left over. No random draws: a style, a time and a scale give one session.

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "RivokCore/Course/CourseGenerator.hpp"
#include "RivokPlatform/Numeric/NumericCast.hpp"

namespace rivok::CourseGenerator {

namespace {

/// One piece of a repetition: seconds and share of threshold power.
struct RepetitionPiece {
  double duration;
  double share;
};

struct Plan {
  std::vector<std::vector<RepetitionPiece>> repetitions;
  /// Rest after repetition j; at most one fewer than the repetitions.
  std::vector<double> rests;
  std::string description;
};

/// Truncated toward zero; saturates instead of overflowing on absurd times.
int wholePart(double value) { return saturatingCast<int>(std::trunc(value)); }

Plan patternPlan(std::vector<RepetitionPiece> pattern, double rest, int most, double main,
                 const std::string& text) {
  double work = 0;
  for (const RepetitionPiece& piece : pattern) work += piece.duration;
  const int k = wholePart((main + rest) / (work + rest));
  const int g = k < 2 ? 1 : std::min(k, most);
  if (main < (g - 1) * rest + g * work) {
    const double m = std::max((main - (g - 1) * rest) / (g * work), 0.3);
    for (RepetitionPiece& piece : pattern) piece.duration *= m;
  }
  Plan plan;
  plan.repetitions.assign(static_cast<std::size_t>(g), pattern);
  plan.rests.assign(static_cast<std::size_t>(g - 1), rest);
  plan.description = std::to_string(g) + text;
  return plan;
}

Plan pyramidPlan(double main) {
  static const std::array<std::vector<int>, 4> ladders{{
      {1, 2, 3, 4, 3, 2, 1},
      {1, 2, 3, 2, 1},
      {1, 2, 1},
      {1},
  }};
  const auto restAfter = [](int step) { return std::max(45.0 * step, 60.0); };
  const std::vector<int>* chosen = &ladders.back();
  for (const std::vector<int>& ladder : ladders) {
    double need = 0;
    for (int step : ladder) need += 60.0 * step;
    for (std::size_t i = 0; i + 1 < ladder.size(); ++i) need += restAfter(ladder[i]);
    if (main >= need) {
      chosen = &ladder;
      break;
    }
  }
  Plan plan;
  for (std::size_t i = 0; i < chosen->size(); ++i) {
    const int step = (*chosen)[i];
    plan.repetitions.push_back({{60.0 * step, 1.08}});
    if (i + 1 < chosen->size()) plan.rests.push_back(restAfter(step));
    if (i > 0) plan.description += "-";
    plan.description += std::to_string(step);
  }
  plan.description += " min @ 108%";
  return plan;
}

Plan microBurstPlan(double main) {
  // As many sets as the time holds: no upper limit.
  const int sets = std::max(wholePart((main + 300) / 900), 1);
  Plan plan;
  for (int set = 0; set < sets; ++set) {
    for (int rep = 0; rep < 10; ++rep) {
      plan.repetitions.push_back({{40, 1.20}});
      if (rep < 9) {
        plan.rests.push_back(20);
      } else if (set + 1 < sets) {
        plan.rests.push_back(300);
      }
    }
  }
  plan.description = std::to_string(sets) + " × 10 × 40/20 s @ 120%";
  return plan;
}

Plan planFor(IntervalStyle style, double main) {
  switch (style) {
    case IntervalStyle::sweetSpot:
      return patternPlan({{600, 0.90}}, 240, 20, main, " × 10 min @ 90%");
    case IntervalStyle::threshold: {
      const double length = main >= 3000 ? 720 : 480;
      return patternPlan({{length, 1.00}}, 240, 20, main,
                         " × " + std::to_string(static_cast<int>(length / 60)) + " min @ 100%");
    }
    case IntervalStyle::vo2:
      return patternPlan({{180, 1.15}}, 180, 8, main, " × 3 min @ 115%");
    case IntervalStyle::overUnders:
      return patternPlan({{120, 0.95}, {60, 1.08}, {120, 0.95}, {60, 1.08}, {120, 0.95}, {60, 1.08}}, 240,
                         5, main, " × 9 min over-unders");
    case IntervalStyle::sprints:
      return patternPlan({{30, 1.40}}, 150, 12, main, " × 30 s @ 140%");
    case IntervalStyle::tempo:
      return patternPlan({{900, 0.85}}, 180, 6, main, " × 15 min @ 85%");
    case IntervalStyle::pyramid:
      return pyramidPlan(main);
    case IntervalStyle::microBursts:
      return microBurstPlan(main);
  }
  return patternPlan({{600, 0.90}}, 240, 20, main, " × 10 min @ 90%");
}

}  // namespace

IntervalSet intervals(IntervalStyle style, double main, double scale) {
  Plan plan = planFor(style, main);

  double workTotal = 0;
  for (const auto& repetition : plan.repetitions) {
    for (const RepetitionPiece& piece : repetition) workTotal += piece.duration;
  }
  double restTotal = 0;
  for (double rest : plan.rests) restTotal += rest;
  const double spare = main - workTotal - restTotal;
  const double lead = spare > 0 ? spare / 2 : 0;

  IntervalSet set;
  set.description = std::move(plan.description);
  if (lead > 5) set.blocks.push_back({Segment::Kind::flat, lead, 0.5, 0.68, "Settle in", {}, {}});
  const int n = static_cast<int>(plan.repetitions.size());
  for (int j = 1; j <= n; ++j) {
    const std::string label = "Rep " + std::to_string(j);
    for (const RepetitionPiece& piece : plan.repetitions[static_cast<std::size_t>(j - 1)]) {
      const double share = scale * piece.share;
      set.blocks.push_back({Segment::Kind::effort, piece.duration, gradeForPct(share), share, label, j, n});
    }
    if (static_cast<std::size_t>(j) <= plan.rests.size()) {
      set.blocks.push_back({Segment::Kind::recovery, plan.rests[static_cast<std::size_t>(j - 1)],
                            gradeForPct(0.55), 0.55, "Recover", {}, {}});
    }
  }
  if (lead > 5) set.blocks.push_back({Segment::Kind::flat, lead, 0.3, 0.66, "Endurance", {}, {}});
  return set;
}

IntervalSet intervalSet(IntervalStyle style, double seconds, double scale) {
  return intervals(style, seconds, scale);
}

}  // namespace rivok::CourseGenerator
