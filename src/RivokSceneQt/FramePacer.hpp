#pragma once

// Frame pacing for a Qt Quick window without vsync (Xvfb draws as fast as it
// is asked): a precise timer on the GUI thread asks for frames at the
// preferred rate, and the main tick runs once per shown frame. Swaps that
// arrive while a tick is still queued fold into it, so a slow frame slows
// the tick instead of piling ticks up.

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>

class QQuickWindow;

namespace rivok {
class Clock;
}

namespace rivok::scene {

/// Re-emits a window's frameSwapped on the GUI thread (one per window).
class SwapRelay : public QObject {
  Q_OBJECT

 public:
  static SwapRelay& of(QQuickWindow& window);

 signals:
  void frameShown();

 private:
  using QObject::QObject;
};

class FramePacer : public QObject {
  Q_OBJECT

 public:
  static constexpr int minFrameRate = 30;
  static constexpr int maxFrameRate = 120;

  /// `requestFrame` is called on the GUI thread at the preferred rate while
  /// running (the item's update()).
  FramePacer(const Clock& clock, std::function<void()> requestFrame, QObject* parent = nullptr);
  /// The clock ticks read their uptime from (GUI thread).
  void setClock(const Clock& clock) { clock_ = &clock; }
  const Clock& clock() const { return *clock_; }
  ~FramePacer() override;

  /// Clamped to 30…120 frames a second; takes effect at once.
  void setPreferredFrameRate(int framesPerSecond);
  int preferredFrameRate() const { return rate_; }

  /// Runs on the GUI thread once per shown frame with the clock's uptime.
  void setTick(std::function<void(double uptime)> tick);

  void start();
  /// Ends both the frame requests and the ticks (a queued tick is dropped).
  void stop();
  bool isRunning() const { return running_; }

  /// A frame was shown (GUI thread). The tick follows from the event loop;
  /// swaps reported before it runs fold into it.
  void frameShown();

  std::uint64_t tickCount() const { return ticks_; }

 private:
  void runTick();

  const Clock* clock_;
  std::function<void()> requestFrame_;
  std::function<void(double)> tick_;
  QTimer timer_;
  int rate_ = 60;
  bool running_ = false;
  bool tickQueued_ = false;
  std::uint64_t ticks_ = 0;
};

}  // namespace rivok::scene
