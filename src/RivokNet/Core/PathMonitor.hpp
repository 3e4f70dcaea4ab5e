#pragma once

#include <functional>
#include <memory>
#include <string_view>

namespace rivok {

class SerialExecutor;

/// What the current network path offers, as the path monitor sees it.
struct NetworkPath {
  bool online = false;  // some route leaves the machine
  bool ipv4 = false;    // an IPv4 default route exists
  bool ipv6 = false;    // an IPv6 default route exists
  bool expensive = false;  // Linux has no metered flag we can trust: always false

  friend bool operator==(const NetworkPath&, const NetworkPath&) = default;
};

/// Watches the network path and reports it to one handler.
///
/// `start` reports the current path soon after it is called and then again
/// after every change event (reports may repeat an unchanged path; the
/// listener compares). Everything runs on the owner's executor.
class PathMonitor {
 public:
  using Handler = std::function<void(const NetworkPath&)>;

  virtual ~PathMonitor() = default;
  virtual void start(Handler handler) = 0;
  /// Stops reporting for good; a second call does nothing.
  virtual void cancel() = 0;
};

/// Makes the path monitor for a transport that runs on `executor`.
using PathMonitorFactory = std::function<std::unique_ptr<PathMonitor>(SerialExecutor& executor)>;

/// The kernel's view: an rtnetlink socket subscribed to link, address and
/// route events; on each burst of events the path is read again with the
/// probe. Where no netlink socket can be opened it reports the probe once.
class NetlinkPathMonitor final : public PathMonitor {
 public:
  using Probe = std::function<NetworkPath()>;

  explicit NetlinkPathMonitor(SerialExecutor& executor, Probe probe = &systemProbe);
  ~NetlinkPathMonitor() override;
  NetlinkPathMonitor(const NetlinkPathMonitor&) = delete;
  NetlinkPathMonitor& operator=(const NetlinkPathMonitor&) = delete;

  void start(Handler handler) override;
  void cancel() override;

  /// The path from the kernel's routing tables (/proc/net/route and
  /// /proc/net/ipv6_route): online when a usable default route exists.
  static NetworkPath systemProbe();
  /// The probe's reading of the two route tables' text, for tests.
  static NetworkPath pathFromRouteTables(std::string_view ipv4Routes, std::string_view ipv6Routes);

  static PathMonitorFactory factory();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

/// A path monitor that reports what it is told; for tests and for hosts
/// without a real path.
class ScriptedPathMonitor final : public PathMonitor {
 public:
  void start(Handler handler) override;
  void cancel() override;
  /// Calls the handler now (on the caller's thread) when started and not cancelled.
  void report(const NetworkPath& path);
  bool isStarted() const { return started_; }
  bool isCancelled() const { return cancelled_; }

 private:
  Handler handler_;
  bool started_ = false;
  bool cancelled_ = false;
};

}  // namespace rivok
