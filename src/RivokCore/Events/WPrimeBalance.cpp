#include "RivokCore/Events/WPrimeBalance.hpp"

#include <algorithm>

namespace rivok {

WPrimeBalance WPrimeBalance::make(double ftp, double capacity) {
  return WPrimeBalance(ftp > 50 ? ftp : 50, capacity, capacity);
}

double WPrimeBalance::fraction() const {
  const double share = balance / capacity;
  if (!(share > 0)) return 0;
  return std::min(share, 1.0);
}

void WPrimeBalance::update(double power, double dt) {
  if (power > cp) {
    balance -= dt * (power - cp);
  } else {
    balance += dt * (cp - power) * (capacity - balance) / capacity;
  }
  balance = std::min(std::max(balance, 0.0), capacity);
}

int LaneDraft::pocket(int lane, double crosswind) {
  if (crosswind > 4) return std::max(lane - 1, lowestLane);
  if (crosswind < -4) return std::min(lane + 1, highestLane);
  return lane;
}

double LaneDraft::drag(double s, int lane, std::span<const Other> others, double crosswind,
                       std::optional<double> lapLength) {
  double factor = 1;
  for (const Other& other : others) {
    if (lane != pocket(other.lane, crosswind)) continue;
    double gap = other.s - s;
    if (lapLength && *lapLength > 0) {
      if (gap < -*lapLength / 2) {
        gap += *lapLength;
      } else if (gap > *lapLength / 2) {
        gap -= *lapLength;
      }
    }
    if (!(gap > 0.3 && gap < 9)) continue;
    const double shelter = 1 - 0.32 * (1 - std::max(0.0, (gap - 1.5) / 7.5));
    factor = std::min(factor, shelter);
  }
  return std::max(factor, 0.45);
}

}  // namespace rivok
