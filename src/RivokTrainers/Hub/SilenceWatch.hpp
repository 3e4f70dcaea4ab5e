#pragma once

#include <optional>

namespace rivok {

/// The hub's bookkeeping of a trainer that stopped sending: how long it has
/// been quiet since it was last heard (or since it became ready), and
/// whether it is time to restart its link. Times are seconds on the hub's
/// clock; −1e9 stands for "never".
struct SilenceWatch {
  /// Quiet shorter than this is not reported.
  static constexpr double quietAfter = 10;
  /// Quiet this long, while moving and driven, restarts the link, at most
  /// once per this many seconds.
  static constexpr double restartAfter = 60;

  struct Answer {
    std::optional<double> quiet;
    bool restart = false;
    friend bool operator==(const Answer&, const Answer&) = default;
  };

  double lastHeardAt = -1e9;
  bool moving = false;
  std::optional<double> readyAt;
  double lastRestartAt = -1e9;

  /// One check: `ready` is the trainer link's readiness, `driving` whether a
  /// ride commands the trainer.
  Answer update(bool ready, bool driving, double now);

  friend bool operator==(const SilenceWatch&, const SilenceWatch&) = default;
};

}  // namespace rivok
