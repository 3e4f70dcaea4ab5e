#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "RivokPlatform/Encoding/Uuid.hpp"
#include "RivokTrainers/TrainerTypes.hpp"

namespace rivok {

/// The reconnect bookkeeping of one sensor link: failed attempts back off,
/// a link that delivered data reconnects at once, and silence during a ride
/// restarts the link with growing patience. Times are seconds on the
/// owner's monotonic clock; −1e9 stands for "never".
struct ReconnectWatch {
  enum class Action : std::uint8_t { none, reconnect, restart };

  int tries = 0;
  int restarts = 0;
  std::optional<double> retryAt;
  std::optional<double> connectedAt;
  double lastHeardAt = -1e9;
  bool heardSinceConnected = false;
  bool restarting = false;

  /// min(2 × 2^tries, 60) s. The exponent is capped, so a count that grew
  /// without bound cannot overflow the power.
  static double retryDelay(int tries);
  /// min(20 × 2^restarts, 300) s, capped likewise.
  static double silenceWindow(int restarts);

  /// A connection attempt failed or a link dropped. Returns the delay before
  /// the next attempt: 0 when the link had delivered data or the drop was a
  /// silence restart's, else the back-off.
  double failed(double now);
  /// What the once-a-second watch step should do now.
  Action check(double now, bool inRide);

  friend bool operator==(const ReconnectWatch&, const ReconnectWatch&) = default;
};

/// What a sensor connection asks of the radio. Both requests are dropped
/// when the radio cannot serve them.
class SensorRadio {
 public:
  virtual ~SensorRadio() = default;
  virtual void connect(const Uuid& id) = 0;
  /// Cancelling is always answered by a disconnect report for `id`.
  virtual void cancel(const Uuid& id) = 0;
};

/// Keeps one Bluetooth sensor link (the heart-rate strap) alive: remembers
/// the chosen device, shows the link's state, retries failed attempts with a
/// growing delay, reconnects a working link that dropped at once, and
/// restarts a link that went silent while a ride needs it. Each step is a
/// note for the Bluetooth log. Everything runs on the owner's thread.
class SensorConnection : public QObject {
  Q_OBJECT
  Q_PROPERTY(rivok::LinkState link READ link NOTIFY linkChanged)
  Q_PROPERTY(std::optional<std::string> name READ name NOTIFY nameChanged)
  Q_PROPERTY(std::optional<rivok::Uuid> id READ id NOTIFY idChanged)

 public:
  /// `what`: the sensor's kind in words, used in notes ("heart-rate strap").
  explicit SensorConnection(std::string what, QObject* parent = nullptr);

  LinkState link() const { return link_; }
  const std::optional<std::string>& name() const { return name_; }
  const std::optional<Uuid>& id() const { return id_; }
  const std::string& what() const { return what_; }
  const ReconnectWatch& watch() const { return watch_; }

  /// Set by the owner; requests go nowhere while it is empty.
  std::shared_ptr<SensorRadio> radio;
  /// Monotonic seconds (the process's uptime unless the owner sets it).
  std::function<double()> clock;
  std::function<void(const std::string&)> onNote;

  // The rider's choices.
  void connect(const Uuid& id, const std::optional<std::string>& name);
  void forget();
  // Reports from the central. Each ignores an identifier that is not this
  // connection's own, and (but `ready`) does nothing while idle.
  void radioDown();
  void connected(const Uuid& id, const std::optional<std::string>& name);
  void dropped(const Uuid& id);
  void ready(const Uuid& id);
  void heard(const Uuid& id);
  /// The once-a-second watch step; `inRide` when a ride drives the trainer.
  void check(bool inRide);

 signals:
  void linkChanged();
  void nameChanged();
  void idChanged();

 private:
  bool matches(const Uuid& id) const { return id_ && *id_ == id; }
  void setLink(LinkState value);
  void setName(std::optional<std::string> value);
  void setId(std::optional<Uuid> value);
  void note(const std::string& text);
  void askConnect(const Uuid& id);
  void askCancel(const Uuid& id);

  LinkState link_ = LinkState::idle;
  std::optional<std::string> name_;
  std::optional<Uuid> id_;
  ReconnectWatch watch_;
  std::string what_;
};

}  // namespace rivok
