#include "RivokWorld/Day/DayCycle.hpp"

#include <cmath>

namespace rivok {

double DayCycle::startMinute(TimeOfDay time) noexcept {
  switch (time) {
    case TimeOfDay::sunrise:
      return 74.0;
    case TimeOfDay::day:
      return 18.0;
    case TimeOfDay::sunset:
      return 53.0;
    case TimeOfDay::night:
      return 65.0;
  }
  return 18.0;
}

double DayCycle::wrap(double x) noexcept {
  const double r = std::fmod(x, dayMinutes);
  if (r >= 0) return r;
  // A tiny negative remainder plus 75 rounds to 75 itself, which is no minute
  // of the day; it is the day's start.
  const double up = r + dayMinutes;
  return up < dayMinutes ? up : 0.0;
}

double DayCycle::sharedMinute(double unixTime) noexcept {
  return wrap((unixTime + 2100.0) / 60.0);
}

}  // namespace rivok
