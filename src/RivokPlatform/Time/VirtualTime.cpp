#include "RivokPlatform/Time/VirtualTime.hpp"

#include "RivokPlatform/Numeric/NumericCast.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace rivok {

namespace {

// Due times at this value never come: it is where an infinite delay lands.
constexpr std::int64_t never = std::numeric_limits<std::int64_t>::max();

double secondsFrom(double start, std::int64_t nanoseconds) {
  return start + static_cast<double>(nanoseconds) / 1e9;
}

}  // namespace

VirtualClock::VirtualClock() : VirtualClock(Start{}) {}

VirtualClock::VirtualClock(Start start) : start_(start) {}

double VirtualClock::uptime() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return secondsFrom(start_.uptime, uptimeNs_);
}

double VirtualClock::continuous() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return secondsFrom(start_.continuous, continuousNs_);
}

double VirtualClock::wallTime() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return secondsFrom(start_.wallTime, wallNs_);
}

void VirtualClock::advance(double seconds) {
  const std::int64_t step = nonNegativeNanoseconds(seconds);
  std::lock_guard<std::mutex> guard(mutex_);
  uptimeNs_ = addSaturating(uptimeNs_, step);
  continuousNs_ = addSaturating(continuousNs_, step);
  wallNs_ = addSaturating(wallNs_, step);
}

void VirtualClock::sleep(double seconds) {
  const std::int64_t step = nonNegativeNanoseconds(seconds);
  std::lock_guard<std::mutex> guard(mutex_);
  continuousNs_ = addSaturating(continuousNs_, step);
  wallNs_ = addSaturating(wallNs_, step);
}

void VirtualClock::setWallTime(double secondsSince1970) {
  std::lock_guard<std::mutex> guard(mutex_);
  start_.wallTime = secondsSince1970;
  wallNs_ = 0;
}

std::int64_t VirtualClock::uptimeNanoseconds() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return uptimeNs_;
}

void VirtualClock::moveUptimeTo(std::int64_t nanoseconds) {
  std::lock_guard<std::mutex> guard(mutex_);
  const std::int64_t step = nanoseconds - uptimeNs_;
  if (step <= 0) {
    return;
  }
  uptimeNs_ = nanoseconds;
  continuousNs_ = addSaturating(continuousNs_, step);
  wallNs_ = addSaturating(wallNs_, step);
}

VirtualScheduler::VirtualScheduler(VirtualClock& clock) : clock_(clock) {}

VirtualScheduler::~VirtualScheduler() = default;

namespace {

class RunningFlag {
 public:
  explicit RunningFlag(bool& flag) : flag_(flag) {
    if (flag_) {
      throw std::logic_error("VirtualScheduler cannot advance from inside one of its tasks");
    }
    flag_ = true;
  }
  ~RunningFlag() { flag_ = false; }
  RunningFlag(const RunningFlag&) = delete;
  RunningFlag& operator=(const RunningFlag&) = delete;

 private:
  bool& flag_;
};

}  // namespace

void VirtualScheduler::advance(double seconds) {
  RunningFlag running(running_);
  const std::int64_t target =
      std::min(addSaturating(clock_.uptimeNanoseconds(), nonNegativeNanoseconds(seconds)), never - 1);
  while (runNext(target)) {
  }
  clock_.moveUptimeTo(target);
}

std::size_t VirtualScheduler::runUntilIdle(std::size_t limit) {
  RunningFlag running(running_);
  std::size_t count = 0;
  while (count < limit && runNext(never - 1)) {
    ++count;
  }
  return count;
}

std::size_t VirtualScheduler::pendingCount() const {
  std::size_t count = 0;
  for (const auto& [key, entry] : queue_) {
    if (key.first != never && entry.task->isLive()) {
      ++count;
    }
  }
  return count;
}

TaskHandle VirtualScheduler::scheduleAfter(double delaySeconds,
                                           std::shared_ptr<ScheduledTask> task) {
  TaskHandle handle(task);
  insert(addSaturating(clock_.uptimeNanoseconds(), nonNegativeNanoseconds(delaySeconds)),
         Entry{std::move(task), 0});
  return handle;
}

TaskHandle VirtualScheduler::scheduleEvery(double intervalSeconds,
                                           std::shared_ptr<ScheduledTask> task) {
  TaskHandle handle(task);
  const std::int64_t interval = nanosecondsFromSeconds(intervalSeconds);
  insert(addSaturating(clock_.uptimeNanoseconds(), interval), Entry{std::move(task), interval});
  return handle;
}

void VirtualScheduler::insert(std::int64_t dueNs, Entry entry) {
  queue_.emplace(Key{dueNs, nextOrder_++}, std::move(entry));
}

bool VirtualScheduler::runNext(std::int64_t limitNs) {
  while (!queue_.empty()) {
    auto first = queue_.begin();
    const std::int64_t due = first->first.first;
    if (due > limitNs) {
      return false;
    }
    Entry entry = std::move(first->second);
    queue_.erase(first);
    if (!entry.task->isLive()) {
      continue;
    }
    clock_.moveUptimeTo(due);
    if (entry.intervalNs > 0) {
      // Re-queued before it runs, so cancelling from inside finds it queued
      // and the next due time comes from this one, not from when it finished.
      insert(addSaturating(due, entry.intervalNs), entry);
    }
    entry.task->run();
    return true;
  }
  return false;
}

}  // namespace rivok
