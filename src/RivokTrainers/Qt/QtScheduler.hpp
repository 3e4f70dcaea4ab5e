#pragma once

#include <cstdint>
#include <memory>

#include "RivokPlatform/Time/Clock.hpp"
#include "RivokPlatform/Time/Scheduler.hpp"

namespace rivok {

/// A `Scheduler` over Qt timers, for the application's main thread and the
/// real device backends. It belongs to the thread that makes it, whose Qt
/// event loop runs its tasks; `after` and `every` may be called from any
/// thread, and the work always runs on the owning thread.
///
/// It keeps every rule of `Scheduler`: due times in whole nanoseconds on the
/// clock's uptime, ties in the order scheduled, negative delays as zero,
/// fixed-rate repeats, owners and cancelling. One Qt timer waits for the
/// earliest due time; a timer that fires early finds nothing due and waits
/// again, so no task ever runs before its time. A repeating task whose ticks
/// were missed (a stalled event loop) runs once and keeps its phase, rather
/// than firing a burst of late ticks. One turn of the event loop runs only
/// what was queued before it began, so tasks that keep scheduling new work
/// at once cannot starve the loop.
///
/// Make and destroy it on the owning thread; tasks still queued are dropped.
/// Threads that schedule work must stop doing so before it is destroyed.
class QtScheduler final : public Scheduler {
 public:
  /// `clock` must be the machine's monotonic time (Qt's timers run on it)
  /// and outlive the scheduler.
  explicit QtScheduler(const Clock& clock = systemClock());
  ~QtScheduler() override;
  QtScheduler(const QtScheduler&) = delete;
  QtScheduler& operator=(const QtScheduler&) = delete;

  /// The first due time of a fixed-rate task after `now`, in phase with
  /// `due` (all in nanoseconds): due + k × interval for the smallest k ≥ 1
  /// that passes `now`.
  static std::int64_t nextDueAfter(std::int64_t due, std::int64_t interval, std::int64_t now);

 protected:
  TaskHandle scheduleAfter(double delaySeconds, std::shared_ptr<ScheduledTask> task) override;
  TaskHandle scheduleEvery(double intervalSeconds, std::shared_ptr<ScheduledTask> task) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace rivok
