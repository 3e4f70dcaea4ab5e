#include "RivokSceneQt/FramePacer.hpp"

#include <QQuickWindow>

#include <algorithm>

#include "RivokPlatform/Time/Clock.hpp"

namespace rivok::scene {

// frameSwapped comes from the render thread in the threaded loop. Qt cleans
// up a sender's disconnected slots while it emits, so a connection dropped on
// the GUI thread (an item going) while the render thread emits can crash.
// One relay per window, living as long as the window, takes the signal
// (queued) and re-emits it on the GUI thread, where items connect and
// disconnect safely.
SwapRelay& SwapRelay::of(QQuickWindow& window) {
  static const char* const relayName = "rivok-swap-relay";
  if (auto* existing =
          window.findChild<SwapRelay*>(QString::fromLatin1(relayName), Qt::FindDirectChildrenOnly)) {
    return *existing;
  }
  auto* relay = new SwapRelay(&window);
  relay->setObjectName(QString::fromLatin1(relayName));
  connect(&window, &QQuickWindow::frameSwapped, relay, &SwapRelay::frameShown, Qt::QueuedConnection);
  return *relay;
}

FramePacer::FramePacer(const Clock& clock, std::function<void()> requestFrame, QObject* parent)
    : QObject(parent), clock_(&clock), requestFrame_(std::move(requestFrame)), timer_(this) {
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(1000 / rate_);
  connect(&timer_, &QTimer::timeout, this, [this] {
    if (requestFrame_) requestFrame_();
  });
}

FramePacer::~FramePacer() {
  stop();
}

void FramePacer::setPreferredFrameRate(int framesPerSecond) {
  rate_ = std::clamp(framesPerSecond, minFrameRate, maxFrameRate);
  // Whole milliseconds: 60 Hz asks every 16 ms and lets the swap set the pace.
  timer_.setInterval(1000 / rate_);
}

void FramePacer::setTick(std::function<void(double uptime)> tick) {
  tick_ = std::move(tick);
}

void FramePacer::start() {
  if (running_) return;
  running_ = true;
  timer_.start();
  if (requestFrame_) requestFrame_();
}

void FramePacer::stop() {
  running_ = false;
  timer_.stop();
}

void FramePacer::frameShown() {
  if (!running_ || tickQueued_) return;
  tickQueued_ = true;
  // Queued with this object as context: dropped if the pacer goes first.
  QMetaObject::invokeMethod(
      this, [this] { runTick(); }, Qt::QueuedConnection);
}

void FramePacer::runTick() {
  tickQueued_ = false;
  if (!running_) return;
  ++ticks_;
  if (tick_) tick_(clock_->uptime());
}

}  // namespace rivok::scene
