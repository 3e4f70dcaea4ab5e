#include "RivokPlatform/Time/SerialExecutor.hpp"

#include "RivokPlatform/Numeric/NumericCast.hpp"

#include <pthread.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <asio/executor_work_guard.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>

namespace rivok {

namespace {

using Nanoseconds = std::int64_t;

constexpr Nanoseconds maxNanoseconds = std::numeric_limits<Nanoseconds>::max();
// The wake-up timer never sleeps longer than this; it re-arms if woken early.
constexpr Nanoseconds longestSleep = 3600LL * 1000 * 1000 * 1000;

// The executor whose work this thread is running, if any.
thread_local const void* currentExecutor = nullptr;

class CurrentScope {
 public:
  explicit CurrentScope(const void* executor) : previous_(currentExecutor) {
    currentExecutor = executor;
  }
  ~CurrentScope() { currentExecutor = previous_; }
  CurrentScope(const CurrentScope&) = delete;
  CurrentScope& operator=(const CurrentScope&) = delete;

 private:
  const void* previous_;
};

}  // namespace

struct SerialExecutor::Core {
  enum class State { idle, running, stopped };
  using Key = std::pair<Nanoseconds, std::uint64_t>;  // due, order added
  struct Timer {
    std::shared_ptr<ScheduledTask> task;
    Nanoseconds interval = 0;  // 0 for one-shot
  };

  Core(std::string name, Mode mode, const Clock& clock)
      : name(std::move(name)),
        mode(mode),
        clock(clock),
        state(mode == Mode::manual ? State::running : State::idle) {}

  ~Core() {
    // Only reached once stopped and joined, or on the detached thread itself.
    if (thread.joinable()) {
      thread.detach();
    }
  }

  Nanoseconds now() const { return nanosecondsFromSeconds(clock.uptime()); }

  bool isStopped() {
    std::lock_guard<std::mutex> guard(mutex);
    return state == State::stopped;
  }

  void start(const std::shared_ptr<Core>& self) {
    std::lock_guard<std::mutex> guard(mutex);
    if (mode != Mode::threaded || state != State::idle) {
      return;
    }
    state = State::running;
    // The thread keeps the core alive, so the executor may die on it.
    thread = std::thread([self] { self->threadMain(); });
  }

  void threadMain() {
    CurrentScope scope(this);
    const std::string threadName = name.substr(0, 15);
    pthread_setname_np(pthread_self(), threadName.c_str());
    io.run();
  }

  void stop() {
    // Closures are destroyed when these go out of scope: after the join and
    // outside the lock, so their destructors may use the executor.
    std::deque<Task> droppedWork;
    std::map<Key, Timer> droppedTimers;
    std::vector<std::weak_ptr<ScheduledTask>> droppedWatches;
    bool first = false;
    {
      std::lock_guard<std::mutex> guard(mutex);
      if (state != State::stopped) {
        first = true;
        state = State::stopped;
        droppedWork.swap(queue);
        droppedTimers.swap(timers);
        droppedWatches.swap(watches);
      }
    }
    if (first) {
      for (auto& [key, timer] : droppedTimers) {
        timer.task->cancel();
      }
      for (auto& watch : droppedWatches) {
        if (auto task = watch.lock()) {
          task->cancel();
        }
      }
      work.reset();
      io.stop();
    }
    // Also on a second call: the first may have come from the thread itself.
    std::lock_guard<std::mutex> guard(joinMutex);
    if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) {
      thread.join();
    }
  }

  // After stop(): only the executor's own thread can still be joinable.
  void detachIfSelf() {
    std::lock_guard<std::mutex> guard(joinMutex);
    if (thread.joinable()) {
      thread.detach();
    }
  }

  void post(Task fn) {
    if (!fn) {
      return;
    }
    Task dropped;  // destroyed after the lock is released
    {
      std::lock_guard<std::mutex> guard(mutex);
      if (state == State::stopped) {
        dropped = std::move(fn);
      } else {
        queue.push_back(std::move(fn));
      }
    }
    if (!dropped) {
      asio::post(io, [this] { runOne(); });
    }
  }

  void postInternal(std::function<void()> fn) {
    {
      std::lock_guard<std::mutex> guard(mutex);
      if (state == State::stopped) {
        return;
      }
    }
    asio::post(io, std::move(fn));
  }

  void runOne() {
    Task fn;
    {
      std::lock_guard<std::mutex> guard(mutex);
      if (queue.empty()) {
        return;  // dropped by stop()
      }
      fn = std::move(queue.front());
      queue.pop_front();
    }
    ++ran;
    fn();
  }

  TaskHandle addTimer(Nanoseconds firstDelay, Nanoseconds interval,
                      std::shared_ptr<ScheduledTask> task) {
    TaskHandle handle(task);
    const Nanoseconds due = addSaturating(now(), firstDelay);
    {
      std::lock_guard<std::mutex> guard(mutex);
      if (state == State::stopped) {
        return {};  // `task` dies after the lock is released
      }
      timers.emplace(Key{due, nextOrder++}, Timer{std::move(task), interval});
    }
    if (mode == Mode::threaded) {
      if (currentExecutor == this) {
        armWake();
      } else {
        postInternal([this] { armWake(); });
      }
    }
    return handle;
  }

  /// Fires the earliest live timer due by `limit`; false when there is none.
  bool fireNext(Nanoseconds limit, bool replayMissed) {
    std::vector<Timer> dead;  // released outside the lock
    std::shared_ptr<ScheduledTask> task;
    {
      std::lock_guard<std::mutex> guard(mutex);
      while (!task) {
        if (state == State::stopped || timers.empty()) {
          return false;
        }
        auto first = timers.begin();
        const Nanoseconds due = first->first.first;
        if (due > limit) {
          return false;
        }
        Timer timer = std::move(first->second);
        timers.erase(first);
        if (!timer.task->isLive()) {
          dead.push_back(std::move(timer));
          continue;
        }
        if (timer.interval > 0) {
          Nanoseconds next = addSaturating(due, timer.interval);
          if (!replayMissed && next <= limit) {
            Nanoseconds skipped = (limit - due) / timer.interval + 1;
            Nanoseconds offset = 0;
            if (__builtin_mul_overflow(skipped, timer.interval, &offset)) {
              offset = maxNanoseconds;
            }
            next = addSaturating(due, offset);
          }
          // Queued again before it runs, so cancelling from inside finds it.
          timers.emplace(Key{next, nextOrder++}, timer);
        }
        task = std::move(timer.task);
      }
    }
    ++ran;
    task->run();
    return true;
  }

  // Threaded mode, on the executor's thread: sleep until the earliest timer.
  void armWake() {
    Nanoseconds due = 0;
    {
      std::lock_guard<std::mutex> guard(mutex);
      if (state == State::stopped) {
        return;
      }
      if (timers.empty()) {
        wake.cancel();
        return;
      }
      due = timers.begin()->first.first;
    }
    const Nanoseconds delay = std::clamp<Nanoseconds>(due - now(), 0, longestSleep);
    wake.expires_after(std::chrono::nanoseconds(delay));
    wake.async_wait([this](const asio::error_code& error) {
      if (error) {
        return;  // re-armed or cancelled
      }
      const Nanoseconds limit = now();
      while (fireNext(limit, false)) {
      }
      armWake();
    });
  }

  void armWatch(asio::ip::udp::socket& socket, std::shared_ptr<ScheduledTask> task) {
    socket.async_wait(asio::socket_base::wait_read,
                      [this, &socket, task](const asio::error_code& error) {
                        // An error means the socket was closed or the wait
                        // cancelled: the socket may be gone, so leave it be.
                        if (error || !task->isLive()) {
                          return;
                        }
                        ++ran;
                        if (task->run()) {
                          armWatch(socket, task);
                        }
                      });
  }

  TaskHandle watchReadable(asio::ip::udp::socket& socket, std::shared_ptr<ScheduledTask> task) {
    TaskHandle handle(task);
    {
      std::lock_guard<std::mutex> guard(mutex);
      if (state == State::stopped) {
        return {};
      }
      std::erase_if(watches, [](const auto& watch) { return watch.expired(); });
      watches.push_back(task);
    }
    if (currentExecutor == this) {
      armWatch(socket, std::move(task));
    } else {
      postInternal([this, &socket, task = std::move(task)] { armWatch(socket, task); });
    }
    return handle;
  }

  std::size_t tick(Nanoseconds limit) {
    std::lock_guard<std::mutex> drive(driver);
    CurrentScope scope(this);
    ran = 0;
    pollReady();
    while (fireNext(limit, true)) {
      pollReady();
    }
    return ran;
  }

  void driveUntil(const std::function<bool()>& done) {
    std::lock_guard<std::mutex> drive(driver);
    CurrentScope scope(this);
    while (!done() && !isStopped() && io.poll() > 0) {
    }
  }

  void pollReady() {
    if (!isStopped()) {
      io.poll();
    }
  }

  const std::string name;
  const Mode mode;
  const Clock& clock;

  asio::io_context io;
  asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};
  asio::steady_timer wake{io};
  std::thread thread;
  std::mutex joinMutex;  // std::thread is not safe to join from two threads

  std::mutex mutex;  // guards the members below it
  State state;
  std::deque<Task> queue;
  std::map<Key, Timer> timers;
  std::uint64_t nextOrder = 0;
  std::vector<std::weak_ptr<ScheduledTask>> watches;

  std::mutex driver;  // manual mode: one driver at a time
  std::size_t ran = 0;  // touched only by whoever runs the queue
};

SerialExecutor::SerialExecutor(std::string name, Mode mode, const Clock& clock)
    : core_(std::make_shared<Core>(std::move(name), mode, clock)) {}

SerialExecutor::~SerialExecutor() {
  core_->stop();
  // Destroyed from one of its own handlers: the thread holds the core and
  // exits once that handler returns.
  core_->detachIfSelf();
}

const std::string& SerialExecutor::name() const { return core_->name; }

SerialExecutor::Mode SerialExecutor::mode() const { return core_->mode; }

void SerialExecutor::start() { core_->start(core_); }

void SerialExecutor::stop() { core_->stop(); }

bool SerialExecutor::isStopped() const { return core_->isStopped(); }

void SerialExecutor::post(Task fn) { core_->post(std::move(fn)); }

bool SerialExecutor::isCurrent() const { return currentExecutor == core_.get(); }

void SerialExecutor::dispatch(Task fn) {
  if (!fn) {
    return;
  }
  if (isCurrent()) {
    fn();
  } else {
    post(std::move(fn));
  }
}

asio::io_context& SerialExecutor::context() { return core_->io; }

TaskHandle SerialExecutor::watchReadable(asio::ip::udp::socket& socket, Task fn,
                                         std::weak_ptr<void> owner) {
  asio::execution_context& socketContext =
      asio::query(socket.get_executor(), asio::execution::context);
  if (&socketContext != static_cast<asio::execution_context*>(&core_->io)) {
    throw std::invalid_argument("watchReadable: the socket belongs to another io_context");
  }
  return core_->watchReadable(
      socket, std::make_shared<ScheduledTask>(std::move(fn), std::move(owner)));
}

std::size_t SerialExecutor::tick() { return tick(core_->clock.uptime()); }

std::size_t SerialExecutor::tick(double now) {
  if (core_->mode != Mode::manual) {
    throw std::logic_error("SerialExecutor::tick is for manual mode");
  }
  if (isCurrent()) {
    throw std::logic_error("SerialExecutor::tick called from inside the executor");
  }
  auto core = core_;  // a handler may destroy this executor
  return core->tick(nanosecondsFromSeconds(now));
}

TaskHandle SerialExecutor::scheduleAfter(double delaySeconds,
                                         std::shared_ptr<ScheduledTask> task) {
  return core_->addTimer(nonNegativeNanoseconds(delaySeconds), 0, std::move(task));
}

TaskHandle SerialExecutor::scheduleEvery(double intervalSeconds,
                                         std::shared_ptr<ScheduledTask> task) {
  const Nanoseconds interval = nanosecondsFromSeconds(intervalSeconds);
  return core_->addTimer(interval, interval, std::move(task));
}

void SerialExecutor::driveUntil(const std::function<bool()>& done) {
  auto core = core_;  // a handler may destroy this executor
  core->driveUntil(done);
}

}  // namespace rivok
