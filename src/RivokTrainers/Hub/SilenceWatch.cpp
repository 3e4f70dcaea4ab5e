#include "RivokTrainers/Hub/SilenceWatch.hpp"

#include <algorithm>

namespace rivok {

SilenceWatch::Answer SilenceWatch::update(bool ready, bool driving, double now) {
  if (!ready) {
    readyAt.reset();
    return {};
  }
  if (!readyAt) readyAt = now;
  // A trainer that never sent anything is quiet from the moment it was ready.
  const double quiet = now - std::max(*readyAt, lastHeardAt);
  if (quiet < quietAfter) return {};
  // Only a trainer whose last sample showed the rider moving is restarted:
  // a rider who stopped pedalling is not a dead link.
  const bool restart = quiet >= restartAfter && moving && driving && now - lastRestartAt >= restartAfter;
  if (restart) {
    lastRestartAt = now;
    readyAt.reset();
  }
  return {quiet, restart};
}

}  // namespace rivok
