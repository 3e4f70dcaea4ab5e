#pragma once

// Riders of a race read into groups by the time gaps between them. Every view
// of a race (the brain, network bots, the simulation) groups the same way.

#include <cstddef>
#include <functional>
#include <vector>

#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok {

namespace RaceRead {

struct Rider {
  Data key;             // riders with the same key bytes are the same rider
  double progress = 0;  // metres along the race
  double speed = 0;     // m/s
  bool isPerson = false;
  bool sprinting = false;

  bool operator==(const Rider&) const = default;
};

struct Group {
  /// Highest progress first.
  std::vector<Rider> riders;

  /// Progress of the first rider; 0 when empty.
  double front() const;
  /// Progress of the last rider; 0 when empty.
  double back() const;
  /// Median speed, the upper middle one for an even count; 0 when empty.
  double speed() const;
  bool contains(const Data& key) const;
  std::size_t count() const { return riders.size(); }
};

/// Riders split into groups, front group first; a rider opens a new group when
/// it trails the group's last rider by more than max(12 m, gap × its speed).
std::vector<Group> groups(std::vector<Rider> riders, double gap);

/// Metres turned into seconds at a speed never taken below 5 m/s.
double seconds(double metres, double speed);

}  // namespace RaceRead

}  // namespace rivok

template <>
struct std::hash<rivok::RaceRead::Rider> {
  std::size_t operator()(const rivok::RaceRead::Rider& rider) const noexcept;
};
