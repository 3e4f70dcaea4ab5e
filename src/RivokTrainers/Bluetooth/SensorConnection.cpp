#include "RivokTrainers/Bluetooth/SensorConnection.hpp"

#include <algorithm>
#include <climits>
#include <utility>

#include "RivokPlatform/Numeric/NumericCast.hpp"
#include "RivokPlatform/Text/NumberText.hpp"
#include "RivokPlatform/Time/Clock.hpp"

namespace rivok {

namespace {

// 2^5 × 2 = 64 is already past the 60 s cap, and 2^4 × 20 = 320 past 300:
// larger exponents change nothing but could overflow.
constexpr int kRetryExponentCap = 5;
constexpr int kSilenceExponentCap = 4;

int countUp(int count) {
  return count < INT_MAX ? count + 1 : count;
}

std::string wholeSeconds(double seconds) {
  return formatInteger(saturatingCast<std::int64_t>(seconds));
}

}  // namespace

// MARK: the watch

double ReconnectWatch::retryDelay(int tries) {
  const int exponent = std::clamp(tries, 0, kRetryExponentCap);
  return std::min(2.0 * static_cast<double>(1 << exponent), 60.0);
}

double ReconnectWatch::silenceWindow(int restarts) {
  const int exponent = std::clamp(restarts, 0, kSilenceExponentCap);
  return std::min(20.0 * static_cast<double>(1 << exponent), 300.0);
}

double ReconnectWatch::failed(double now) {
  const bool hadData = heardSinceConnected;
  const bool wasRestart = restarting;
  connectedAt.reset();
  heardSinceConnected = false;
  restarting = false;
  if (hadData || wasRestart) {
    retryAt.reset();
    return 0;
  }
  const double delay = retryDelay(tries);
  tries = countUp(tries);
  retryAt = now + delay;
  return delay;
}

ReconnectWatch::Action ReconnectWatch::check(double now, bool inRide) {
  if (retryAt) {
    // Silence is not judged while a retry is pending.
    if (now >= *retryAt) {
      retryAt.reset();
      return Action::reconnect;
    }
    return Action::none;
  }
  if (inRide && !restarting && connectedAt) {
    const double silent = now - std::max(*connectedAt, lastHeardAt);
    if (silent >= silenceWindow(restarts)) {
      restarts = countUp(restarts);
      restarting = true;
      return Action::restart;
    }
  }
  return Action::none;
}

// MARK: the connection

SensorConnection::SensorConnection(std::string what, QObject* parent)
    : QObject(parent), clock([] { return systemClock().uptime(); }), what_(std::move(what)) {}

void SensorConnection::setLink(LinkState value) {
  if (link_ == value) return;
  link_ = value;
  emit linkChanged();
}

void SensorConnection::setName(std::optional<std::string> value) {
  if (name_ == value) return;
  name_ = std::move(value);
  emit nameChanged();
}

void SensorConnection::setId(std::optional<Uuid> value) {
  if (id_ == value) return;
  id_ = value;
  emit idChanged();
}

void SensorConnection::note(const std::string& text) {
  if (onNote) onNote(text);
}

void SensorConnection::askConnect(const Uuid& id) {
  if (radio) radio->connect(id);
}

void SensorConnection::askCancel(const Uuid& id) {
  if (radio) radio->cancel(id);
}

void SensorConnection::connect(const Uuid& id, const std::optional<std::string>& name) {
  const bool sameDevice = id_ && *id_ == id;
  if (id_ && !sameDevice) askCancel(*id_);
  std::optional<std::string> newName = name;
  if (!newName && sameDevice) newName = name_;
  setName(std::move(newName));
  setId(id);
  setLink(LinkState::connecting);
  watch_ = ReconnectWatch{};
  askConnect(id);
}

void SensorConnection::forget() {
  const std::optional<Uuid> old = id_;
  setId(std::nullopt);
  setName(std::nullopt);
  setLink(LinkState::idle);
  watch_ = ReconnectWatch{};
  if (old) askCancel(*old);
}

void SensorConnection::radioDown() {
  // The device stays chosen, so it can be restored when the radio is back.
  setLink(LinkState::idle);
  watch_ = ReconnectWatch{};
}

void SensorConnection::connected(const Uuid& id, const std::optional<std::string>& name) {
  if (!matches(id) || link_ == LinkState::idle) return;
  setLink(LinkState::connected);
  if (name) setName(name);
  watch_.connectedAt = clock();
  watch_.heardSinceConnected = false;
  watch_.retryAt.reset();
}

void SensorConnection::ready(const Uuid& id) {
  if (!matches(id)) return;
  if (link_ == LinkState::connected) setLink(LinkState::ready);
}

void SensorConnection::heard(const Uuid& id) {
  if (!matches(id) || link_ == LinkState::idle) return;
  watch_.lastHeardAt = clock();
  watch_.heardSinceConnected = true;
  watch_.tries = 0;
  watch_.restarts = 0;
}

void SensorConnection::dropped(const Uuid& id) {
  if (!matches(id) || link_ == LinkState::idle) return;
  setLink(LinkState::connecting);
  const double delay = watch_.failed(clock());
  if (delay == 0) {
    note("The " + what_ + " dropped: reconnecting");
    askConnect(id);
  } else {
    // The watch step makes the next attempt when it is due.
    note("The " + what_ + " didn't connect: trying again in " + wholeSeconds(delay) + " s");
  }
}

void SensorConnection::check(bool inRide) {
  if (!id_ || link_ == LinkState::idle) return;
  const Uuid id = *id_;
  const double now = clock();
  const double window = ReconnectWatch::silenceWindow(watch_.restarts);
  switch (watch_.check(now, inRide)) {
    case ReconnectWatch::Action::none:
      break;
    case ReconnectWatch::Action::reconnect:
      askConnect(id);
      break;
    case ReconnectWatch::Action::restart:
      note("Nothing from the " + what_ + " for " + wholeSeconds(window) + " s: reconnecting");
      // The cancellation comes back as a disconnect, which finds the restart
      // flag and reconnects at once.
      askCancel(id);
      break;
  }
}

}  // namespace rivok
