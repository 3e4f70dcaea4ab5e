#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "RivokNet/Core/ServiceEndpoint.hpp"

namespace rivok {

class Scheduler;

/// A DNS-SD TXT record as announced: keys in announced order, each with a
/// value or none (a bare key). Keys compare without regard to ASCII case, as
/// DNS-SD asks.
struct TxtRecord {
  std::vector<std::pair<std::string, std::optional<std::string>>> entries;

  /// The value of the first entry with `key`; nothing for a missing or bare key.
  std::optional<std::string> value(std::string_view key) const;

  friend bool operator==(const TxtRecord&, const TxtRecord&) = default;
};

/// One resolved service instance: its endpoint (always of the service kind,
/// so a connection resolves it afresh), its TXT record and where the resolver
/// last found it.
struct ServiceBrowseResult {
  ServiceEndpoint endpoint;
  TxtRecord txt;
  std::string address;  // numeric host text, IPv4 or IPv6
  std::uint16_t port = 0;

  friend bool operator==(const ServiceBrowseResult&, const ServiceBrowseResult&) = default;
};

/// Names and TXT values come from any host on the network: invalid UTF-8 is
/// replaced by U+FFFD before either becomes a name or a note.
ServiceBrowseResult repairedBrowseResult(ServiceBrowseResult result);

struct ServiceBrowserState {
  enum class Kind { ready, waiting, failed };
  Kind kind = Kind::ready;
  int errorCode = 0;      // the DNS-SD error code of waiting and failed, 0 otherwise
  std::string errorText;  // empty for ready

  friend bool operator==(const ServiceBrowserState&, const ServiceBrowserState&) = default;
};

/// Browses one service type in the default domain and reports, after every
/// change, the whole current set of resolved instances. Handlers run on the
/// owner's scheduler; nothing is reported after `cancel`.
class ServiceBrowser {
 public:
  using ResultsHandler = std::function<void(const std::vector<ServiceBrowseResult>&)>;
  using StateHandler = std::function<void(const ServiceBrowserState&)>;

  virtual ~ServiceBrowser() = default;
  virtual void start(ResultsHandler onResults, StateHandler onState) = 0;
  /// Stops for good; a second call does nothing.
  virtual void cancel() = 0;
};

/// Makes a browser for `serviceType` whose handlers run on `scheduler`.
using ServiceBrowserFactory =
    std::function<std::unique_ptr<ServiceBrowser>(const std::string& serviceType, Scheduler& scheduler)>;

/// A browser that reports what a test tells it, at once on the caller's thread.
class ScriptedServiceBrowser final : public ServiceBrowser {
 public:
  explicit ScriptedServiceBrowser(std::string serviceType = {}) : serviceType_(std::move(serviceType)) {}

  void start(ResultsHandler onResults, StateHandler onState) override;
  void cancel() override;

  /// Reports the whole set (each result repaired) when started and not cancelled.
  void report(std::vector<ServiceBrowseResult> results);
  void reportState(const ServiceBrowserState& state);

  const std::string& serviceType() const { return serviceType_; }
  bool isStarted() const { return started_; }
  bool isCancelled() const { return cancelled_; }

 private:
  bool live() const { return started_ && !cancelled_; }

  std::string serviceType_;
  ResultsHandler onResults_;
  StateHandler onState_;
  bool started_ = false;
  bool cancelled_ = false;
};

}  // namespace rivok
