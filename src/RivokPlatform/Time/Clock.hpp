#pragma once

#include <cstdint>

namespace rivok {

/// The three clocks the model reads, each in seconds as a double.
///
/// Seconds as double is the one representation of time in the model: it
/// holds nanosecond precision for uptimes of months and keeps arithmetic
/// readable. Code that needs a clock takes a `Clock&` so tests can hand in a
/// `VirtualClock` instead of the system's.
///
/// Implementations must be safe to read from any thread.
class Clock {
 public:
  virtual ~Clock() = default;

  /// Monotonic time that stands still while the machine sleeps
  /// (CLOCK_MONOTONIC). Timers and schedulers run on this one.
  virtual double uptime() const = 0;
  /// Monotonic time that keeps counting while the machine sleeps
  /// (CLOCK_BOOTTIME): for timeouts that must expire across a suspend.
  virtual double continuous() const = 0;
  /// Seconds since 1970-01-01T00:00:00Z (CLOCK_REALTIME). Can jump when the
  /// user or NTP sets the clock; never use it to measure durations.
  virtual double wallTime() const = 0;
};

/// The machine's clocks.
class SystemClock final : public Clock {
 public:
  double uptime() const override;
  double continuous() const override;
  double wallTime() const override;
};

/// The process-wide system clock; lives until the process exits.
Clock& systemClock();

/// Seconds as whole nanoseconds, rounded to nearest. Timers keep their due
/// times in these so that a fixed-rate timer never drifts and ties compare
/// exactly. NaN gives 0; values beyond about ±292 years saturate.
std::int64_t nanosecondsFromSeconds(double seconds);

/// As nanosecondsFromSeconds, with negative times (delays already due) as 0.
std::int64_t nonNegativeNanoseconds(double seconds);

}  // namespace rivok
