#pragma once

// The biome weights along a fork's alternative: the alternative takes on its
// own biome within 500 m of each end, blending from the main route's biome
// where it leaves (first half) or rejoins (second half). The field grid and
// the world model's line query share this rule; each eases the blend in its
// own precision.

#include <algorithm>
#include <cstddef>
#include <optional>

#include "RivokCore/Course/Course.hpp"
#include "RivokCore/World/WorldPlan.hpp"

namespace rivok {

/// None unless `line` is a fork of the course whose alternative has a biome
/// of its own. `ease` turns min(distance to either end) / 500 m into the
/// blend's weight (it clamps).
template <class Ease>
std::optional<WorldPlan::Weights> branchWeights(const WorldPlan& plan, const Course& course, int line,
                                                double s, Ease ease) {
  if (line < 0) return std::nullopt;
  const auto own = plan.branchBiome.find(line);
  if (own == plan.branchBiome.end()) return std::nullopt;
  const auto& forks = course.forks();
  const auto fork =
      std::find_if(forks.begin(), forks.end(), [&](const CourseFork& f) { return f.id == line; });
  if (fork == forks.end()) return std::nullopt;
  const double length = fork->altLength;
  const float t = ease(std::min(length - s, s) / 500.0);
  const WorldPlan::Weights base =
      s < length * 0.5 ? plan.weights(fork->baseStart) : plan.weights(fork->baseStart + fork->mainLength);
  const auto lane = static_cast<std::size_t>(rawValue(own->second));
  WorldPlan::Weights blended{};
  for (std::size_t i = 0; i < blended.size(); ++i) {
    const float one = i == lane ? 1.0f : 0.0f;
    blended[i] = base[i] + (one - base[i]) * t;
  }
  return blended;
}

}  // namespace rivok
