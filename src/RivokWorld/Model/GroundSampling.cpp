// The biome weights along the route and the dominant biome of a blend.

#include <algorithm>

#include "RivokWorld/Model/WorldModel.hpp"

namespace rivok {

WorldModel::Weights WorldModel::biomeWeights(int line, double s) const {
  if (land && !land->regions.empty()) return land->biomeWeights(route.line(line).position(s));
  if (line >= 0) {
    const auto& forks = course.forks();
    const auto fork =
        std::find_if(forks.begin(), forks.end(), [&](const CourseFork& f) { return f.id == line; });
    const auto own = plan.branchBiome.find(line);
    if (fork != forks.end() && own != plan.branchBiome.end()) {
      // A branch takes on its own biome within 500 m of each end, blending
      // from the main route's biome where it leaves and where it rejoins.
      const double length = fork->altLength;
      const auto t = static_cast<float>(smooth01(std::min(length - s, s) / 500.0));
      const Weights base =
          s < length / 2 ? plan.weights(fork->baseStart) : plan.weights(fork->baseStart + fork->mainLength);
      const auto lane = static_cast<std::size_t>(static_cast<int>(own->second));
      Weights blended{};
      for (std::size_t i = 0; i < blended.size(); ++i) {
        const float one = i == lane ? 1.0f : 0.0f;
        blended[i] = base[i] + (one - base[i]) * t;
      }
      return blended;
    }
  }
  return plan.weights(s);
}

Biome WorldModel::dominant(const Weights& weights) {
  std::size_t best = 0;
  for (std::size_t i = 1; i <= 8; ++i) {
    // Only a strictly larger weight wins, so a tie keeps the lower biome.
    if (weights[i] > weights[best]) best = i;
  }
  return static_cast<Biome>(best);
}

}  // namespace rivok
