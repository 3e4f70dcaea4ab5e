#include "RivokPlatform/Time/Clock.hpp"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

namespace rivok {

namespace {

double readClock(clockid_t id) {
  timespec now{};
  // These clock ids always exist on Linux, so clock_gettime cannot fail here.
  clock_gettime(id, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace

double SystemClock::uptime() const { return readClock(CLOCK_MONOTONIC); }

double SystemClock::continuous() const { return readClock(CLOCK_BOOTTIME); }

double SystemClock::wallTime() const { return readClock(CLOCK_REALTIME); }

Clock& systemClock() {
  static SystemClock clock;
  return clock;
}

std::int64_t nanosecondsFromSeconds(double seconds) {
  if (std::isnan(seconds)) {
    return 0;
  }
  // 2^63 is exactly representable; anything at or past it would be UB to convert.
  constexpr double limit = 9223372036854775808.0;
  const double nanoseconds = std::round(seconds * 1e9);
  if (nanoseconds >= limit) {
    return std::numeric_limits<std::int64_t>::max();
  }
  if (nanoseconds < -limit) {
    return std::numeric_limits<std::int64_t>::min();
  }
  return static_cast<std::int64_t>(nanoseconds);
}

std::int64_t nonNegativeNanoseconds(double seconds) {
  return std::max<std::int64_t>(nanosecondsFromSeconds(seconds), 0);
}

}  // namespace rivok
