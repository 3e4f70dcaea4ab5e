#include "RivokTrainers/Qt/QtScheduler.hpp"

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <limits>
#include <map>
#include <mutex>
#include <utility>

#include "RivokPlatform/Numeric/NumericCast.hpp"

namespace rivok {

namespace {

// Where an infinite delay lands: never due.
constexpr std::int64_t kQtNever = std::numeric_limits<std::int64_t>::max();

}  // namespace

struct QtScheduler::Impl {
  using Key = std::pair<std::int64_t, std::uint64_t>;  // due, order scheduled
  struct Entry {
    std::shared_ptr<ScheduledTask> task;
    std::int64_t intervalNs = 0;  // 0 for one-shot work
  };

  explicit Impl(const Clock& clock) : clock(clock), owner(QThread::currentThread()) {
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &context, [this] { fire(); });
  }

  std::int64_t nowNs() const { return nanosecondsFromSeconds(clock.uptime()); }

  void insert(std::int64_t due, Entry entry) {
    {
      std::lock_guard<std::mutex> guard(mutex);
      queue.emplace(Key{due, nextOrder++}, std::move(entry));
    }
    if (QThread::currentThread() == owner) {
      rearm();
    } else {
      // Queued to the owner; dropped with `context` if the scheduler goes.
      QMetaObject::invokeMethod(
          &context, [this] { rearm(); }, Qt::QueuedConnection);
    }
  }

  /// Sets the timer for the earliest entry; only on the owning thread.
  void rearm() {
    std::int64_t due = kQtNever;
    {
      std::lock_guard<std::mutex> guard(mutex);
      if (!queue.empty()) due = queue.begin()->first.first;
    }
    if (due == kQtNever) {
      timer.stop();
      return;
    }
    const std::int64_t wait = std::max<std::int64_t>(addSaturating(due, -nowNs()), 0);
    // Rounded up to whole milliseconds, so the timer does not fire before
    // the due time; a long wait is taken in steps.
    const std::int64_t ms = std::min<std::int64_t>(wait / 1000000 + (wait % 1000000 != 0 ? 1 : 0), INT_MAX);
    timer.start(static_cast<int>(ms));
  }

  /// Runs what is due and was queued before this turn began.
  void fire() {
    std::uint64_t limit = 0;
    {
      std::lock_guard<std::mutex> guard(mutex);
      limit = nextOrder;
    }
    for (;;) {
      Entry entry;
      {
        std::lock_guard<std::mutex> guard(mutex);
        if (queue.empty()) break;
        auto first = queue.begin();
        const auto [due, order] = first->first;
        const std::int64_t now = nowNs();
        if (due > now || order >= limit) break;
        entry = std::move(first->second);
        queue.erase(first);
        if (!entry.task->isLive()) continue;
        if (entry.intervalNs > 0) {
          // Queued again before it runs, so cancelling from inside finds it.
          queue.emplace(Key{nextDueAfter(due, entry.intervalNs, now), nextOrder++}, entry);
        }
      }
      entry.task->run();
    }
    rearm();
  }

  const Clock& clock;
  QThread* owner;
  QObject context;
  QTimer timer;
  std::mutex mutex;
  std::map<Key, Entry> queue;
  std::uint64_t nextOrder = 0;
};

QtScheduler::QtScheduler(const Clock& clock) : impl_(std::make_unique<Impl>(clock)) {}

QtScheduler::~QtScheduler() = default;

std::int64_t QtScheduler::nextDueAfter(std::int64_t due, std::int64_t interval, std::int64_t now) {
  const std::int64_t next = addSaturating(due, interval);
  if (next > now || interval <= 0) return next;
  // Whole intervals missed are skipped: the next tick keeps the phase.
  const std::int64_t missed = (now - next) / interval + 1;
  if (missed > (kQtNever - next) / interval) return kQtNever;
  return next + missed * interval;
}

TaskHandle QtScheduler::scheduleAfter(double delaySeconds, std::shared_ptr<ScheduledTask> task) {
  TaskHandle handle(task);
  impl_->insert(addSaturating(impl_->nowNs(), nonNegativeNanoseconds(delaySeconds)),
                Impl::Entry{std::move(task), 0});
  return handle;
}

TaskHandle QtScheduler::scheduleEvery(double intervalSeconds, std::shared_ptr<ScheduledTask> task) {
  TaskHandle handle(task);
  const std::int64_t interval = nanosecondsFromSeconds(intervalSeconds);
  impl_->insert(addSaturating(impl_->nowNs(), interval), Impl::Entry{std::move(task), interval});
  return handle;
}

}  // namespace rivok
