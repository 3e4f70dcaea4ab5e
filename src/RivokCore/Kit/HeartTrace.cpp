#include "RivokCore/Kit/HeartTrace.hpp"

#include <algorithm>
#include <cstddef>

namespace rivok {

int HeartTrace::zone(double bpm, double maxHR) {
  const double f = bpm / (maxHR > 1 ? maxHR : 1.0);
  for (int z = 5; z >= 2; --z) {
    if (f >= zoneFloors[static_cast<std::size_t>(z - 1)]) return z;
  }
  return 1;  // NaN lands here too
}

std::array<double, 5> HeartTrace::zoneSeconds(const std::vector<std::optional<int>>& heart, double maxHR) {
  std::array<double, 5> seconds{};
  for (const auto& sample : heart) {
    if (sample && *sample > 0) seconds[static_cast<std::size_t>(zone(*sample, maxHR) - 1)] += 1;
  }
  return seconds;
}

std::optional<double> HeartTrace::drift(const std::vector<int>& power,
                                        const std::vector<std::optional<int>>& heart) {
  constexpr std::size_t minPairs = 1200;  // twenty usable minutes
  const std::size_t n = std::min(power.size(), heart.size());
  std::vector<std::pair<double, double>> pairs;
  for (std::size_t i = n / 10; i < n; ++i) {
    if (heart[i] && *heart[i] > 40 && power[i] > 0) pairs.emplace_back(power[i], *heart[i]);
  }
  if (pairs.size() < minPairs) return std::nullopt;
  auto ratio = [&](std::size_t from, std::size_t to) {
    double watts = 0;
    double beats = 0;
    for (std::size_t i = from; i < to; ++i) {
      watts += pairs[i].first;
      beats += pairs[i].second;
    }
    return watts / (beats > 1 ? beats : 1.0);
  };
  const std::size_t half = pairs.size() / 2;
  const double first = ratio(0, half);
  const double second = ratio(half, pairs.size());
  if (!(first > 0)) return std::nullopt;
  return (first - second) / first * 100;
}

bool HeartTrace::isSteady(double avgPower, double normalized) {
  return avgPower > 0 && normalized / avgPower <= 1.08;
}

std::optional<double> HeartTrace::recovery(const std::vector<double>& times,
                                           const std::vector<std::optional<int>>& heart, double end,
                                           double after) {
  if (times.empty() || times.size() != heart.size()) return std::nullopt;
  int peak = 0;
  std::optional<int> later;
  for (std::size_t i = 0; i < times.size(); ++i) {
    const double t = times[i];
    if (end - 10 < t && t <= end + 1 && heart[i]) peak = std::max(peak, *heart[i]);
    if (!later && end + after <= t && t < end + after + 5) later = heart[i];
    if (t > end + after + 5) break;
  }
  if (peak >= 1 && later && *later >= 1) return static_cast<double>(peak - *later);
  return std::nullopt;
}

}  // namespace rivok
