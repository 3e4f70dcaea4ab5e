#include "RivokCore/Bots/RaceRead.hpp"

#include <algorithm>
#include <functional>
#include <utility>

namespace rivok::RaceRead {

double Group::front() const {
  return riders.empty() ? 0 : riders.front().progress;
}

double Group::back() const {
  return riders.empty() ? 0 : riders.back().progress;
}

double Group::speed() const {
  if (riders.empty()) return 0;
  std::vector<double> speeds;
  speeds.reserve(riders.size());
  for (const Rider& rider : riders) speeds.push_back(rider.speed);
  std::sort(speeds.begin(), speeds.end());
  return speeds[speeds.size() / 2];
}

bool Group::contains(const Data& key) const {
  return std::any_of(riders.begin(), riders.end(), [&](const Rider& rider) { return rider.key == key; });
}

std::vector<Group> groups(std::vector<Rider> riders, double gap) {
  // Stable, so riders at equal progress keep their given order on every host.
  std::stable_sort(riders.begin(), riders.end(),
                   [](const Rider& a, const Rider& b) { return a.progress > b.progress; });
  std::vector<Group> result;
  Group current;
  for (Rider& rider : riders) {
    if (!current.riders.empty()) {
      const double limit = std::max(12.0, gap * std::max(rider.speed, 5.0));
      if (current.riders.back().progress - rider.progress > limit) {
        result.push_back(std::move(current));
        current = Group{};
      }
    }
    current.riders.push_back(std::move(rider));
  }
  if (!current.riders.empty()) result.push_back(std::move(current));
  return result;
}

double seconds(double metres, double speed) {
  return metres / std::max(speed, 5.0);
}

}  // namespace rivok::RaceRead

std::size_t std::hash<rivok::RaceRead::Rider>::operator()(
    const rivok::RaceRead::Rider& rider) const noexcept {
  std::size_t seed = 0;
  const auto mix = [&seed](std::size_t value) {
    seed ^= value + 0x9E3779B97F4A7C15ULL + (seed << 6) + (seed >> 2);
  };
  for (std::uint8_t byte : rider.key) mix(byte);
  mix(rider.key.size());
  mix(std::hash<double>{}(rider.progress));
  mix(std::hash<double>{}(rider.speed));
  mix(rider.isPerson ? 1 : 0);
  mix(rider.sprinting ? 2 : 0);
  return seed;
}
