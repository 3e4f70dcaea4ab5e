#include "RivokTrainers/Qt/QtScheduler.hpp"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace rivok {
namespace {

// Qt's timers need an application object; no display is involved.
class QtSchedulerTest : public ::testing::Test {
 protected:
  /// Turns the event loop until `done` holds or two seconds pass.
  template <typename Done>
  bool runUntil(Done done) {
    QDeadlineTimer deadline(2000);
    while (!done() && !deadline.hasExpired()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      QThread::usleep(200);
    }
    return done();
  }
  /// Turns the event loop for `ms` milliseconds.
  void runFor(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }

  int argc = 1;
  char name[6] = "rivok";
  char* argv[2] = {name, nullptr};
  QCoreApplication app{argc, argv};
  QtScheduler scheduler;
  std::vector<std::string> ran;
};

TEST_F(QtSchedulerTest, OneShotsRunLaterInDueOrderThenScheduledOrder) {
  scheduler.after(0.02, [this] { ran.push_back("late"); });
  scheduler.after(0, [this] { ran.push_back("first"); });
  scheduler.after(-5, [this] { ran.push_back("negative is now"); });
  scheduler.after(std::nan(""), [this] { ran.push_back("NaN is now"); });
  TaskHandle cancelled = scheduler.after(0, [this] { ran.push_back("cancelled"); });
  auto owner = std::make_shared<int>(0);
  scheduler.after(
      0, [this] { ran.push_back("owner gone"); }, owner);
  owner.reset();
  cancelled.cancel();
  EXPECT_TRUE(ran.empty()) << "nothing runs inside the call";
  ASSERT_TRUE(runUntil([this] { return ran.size() >= 4; }));
  runFor(20);
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "negative is now", "NaN is now", "late"}));
}

TEST_F(QtSchedulerTest, RepeatsAtAFixedRateUntilCancelledFromInside) {
  int ticks = 0;
  TaskHandle handle;
  handle = scheduler.every(0.01, [&] {
    ++ticks;
    if (ticks == 3) handle.cancel();
  });
  ASSERT_TRUE(runUntil([&] { return ticks == 3; }));
  runFor(50);
  EXPECT_EQ(ticks, 3);
  EXPECT_FALSE(handle.isActive());
}

TEST_F(QtSchedulerTest, WorkScheduledFromAnotherThreadRunsOnTheOwningThread) {
  std::atomic<QThread*> where{nullptr};
  std::thread worker([&] { scheduler.after(0.005, [&] { where = QThread::currentThread(); }); });
  worker.join();
  ASSERT_TRUE(runUntil([&] { return where.load() != nullptr; }));
  EXPECT_EQ(where.load(), QThread::currentThread());
}

TEST(QtSchedulerPhase, MissedTicksAreSkippedKeepingThePhase) {
  const struct {
    std::int64_t due, interval, now, next;
  } cases[] = {
      {100, 10, 105, 110},  // on time
      {100, 10, 110, 120},  // exactly at the next tick: that one is past
      {100, 10, 137, 140},  // three missed
      {100, 10, INT64_MAX - 1, INT64_MAX},
  };
  for (const auto& c : cases) EXPECT_EQ(QtScheduler::nextDueAfter(c.due, c.interval, c.now), c.next) << c.now;
}

}  // namespace
}  // namespace rivok
