#include "RivokCore/Models/BunchLayout.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>

namespace rivok {

namespace {

constexpr double kMaxReachAhead = 16.0;
constexpr double kFollowSpeedGap = 0.3;
constexpr float kOnRoadSlack = 0.001f;
constexpr float kSameDistance = 0.05f;

struct PlacedRider {
  double along;
  float across;
  double speed;
};

bool isFreePlace(float p, const std::vector<float>& blockers, float half) {
  if (!(std::fabs(p) <= half + kOnRoadSlack)) return false;
  const float clearance = BunchLayout::width - 0.001f;
  return std::all_of(blockers.begin(), blockers.end(),
                     [&](float b) { return std::fabs(p - b) >= clearance; });
}

}  // namespace

float BunchLayout::nearestFree(float to, float now, const std::vector<float>& blockers, float half) {
  const float t = std::min(std::max(to, -half), half);
  if (isFreePlace(t, blockers, half)) return t;
  std::vector<float> candidates{-half, half};
  for (float b : blockers) {
    candidates.push_back(b - width);
    candidates.push_back(b + width);
  }
  bool found = false;
  float best = t;
  for (float c : candidates) {
    if (!isFreePlace(c, blockers, half)) continue;
    if (!found) {
      best = c;
      found = true;
      continue;
    }
    const float dc = std::fabs(c - t);
    const float db = std::fabs(best - t);
    if (std::fabs(dc - db) <= kSameDistance) {
      if (std::fabs(c - now) < std::fabs(best - now)) best = c;
    } else if (dc < db) {
      best = c;
    }
  }
  return best;
}

std::vector<float> BunchLayout::targets(const std::vector<Rider>& riders, float half, float shelter) {
  std::vector<float> result;
  result.reserve(riders.size());
  for (const Rider& rider : riders) result.push_back(rider.across);

  std::vector<PlacedRider> placed;
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < riders.size(); ++i) {
    if (riders[i].fixed) {
      placed.push_back({riders[i].along, riders[i].across, riders[i].speed});
    } else {
      order.push_back(i);
    }
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return riders[a].along > riders[b].along; });

  for (std::size_t i : order) {
    const Rider& r = riders[i];
    float wish = r.wants;
    if (r.follows) {
      const PlacedRider* wheel = nullptr;
      for (const PlacedRider& p : placed) {
        const double gap = p.along - r.along;
        if (gap >= length && gap < wheelReach && (wheel == nullptr || p.along < wheel->along)) wheel = &p;
      }
      if (wheel != nullptr && r.speed - wheel->speed < kFollowSpeedGap) wish = wheel->across + shelter;
    }
    std::vector<float> blockers;
    for (const PlacedRider& p : placed) {
      const double gap = p.along - r.along;
      const double closing = r.speed - p.speed;
      const bool beside = std::fabs(gap) < length;
      const bool closingOn = gap > 0 && closing > kFollowSpeedGap &&
                             gap < std::min(length + closing * lookAhead, kMaxReachAhead);
      if (beside || closingOn) blockers.push_back(p.across);
    }
    const float target = nearestFree(wish, r.across, blockers, half);
    result[i] = target;
    placed.push_back({r.along, target, r.speed});
  }
  return result;
}

}  // namespace rivok
