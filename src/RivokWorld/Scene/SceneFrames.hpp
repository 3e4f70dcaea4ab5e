#pragma once

// One frame of a ride as the scene pulls it: the course and where every rider
// is and how each moves. Distances are metres, speeds metres per second.

#include <cstdint>
#include <optional>
#include <vector>

#include "RivokCore/Course/Course.hpp"

namespace rivok {

/// One rider's place and motion at one instant.
struct RiderFrame {
  /// A rider riding back along the main road towards a junction: drawn on the
  /// main line at baseJunction + (junction − distance) while its distance is
  /// below junction, facing against the road.
  struct WrongWay {
    double junction = 0;
    double baseJunction = 0;
  };

  double distance = 0;  // course distance
  double speed = 0;
  double cadence = 0;  // rpm; 0 lets the scene pedal the rider itself
  bool drafting = false;
  std::optional<WrongWay> wrongWay{};
  /// −1 the main line, else a fork's id; absent places the rider by distance.
  std::optional<int> line{};
  double s = 0;                 // along `line`; feeds put 0 without one
  std::optional<float> lane{};  // metres right of the centre line; absent lets the scene choose
  bool visible = false;
  bool footDown = false;                   // stopped with a foot on the ground
  std::optional<std::uint32_t> reserve{};  // the reserve marker's colour; absent hides it
  std::int64_t who = 0;                    // the same while one rider holds the slot
};

struct SceneFrames {
  Course course;  // as the ride now has it
  RiderFrame you;
  std::vector<RiderFrame> others{};  // one per other-rider slot, in slot order
  double tickUptime = 0;             // uptime seconds when the ride last advanced
  bool running = false;              // false while paused, stopped, finished or waiting for the world
};

}  // namespace rivok
