#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "RivokNet/Discovery/ServiceBrowser.hpp"

namespace rivok {

class Scheduler;

/// One DNS-SD service instance to announce in the default domain on every
/// interface. No socket is opened for it: `port` is where the owner already
/// listens.
struct ServicePublication {
  std::string name;
  std::string type;
  std::uint16_t port = 0;
  TxtRecord txt;

  friend bool operator==(const ServicePublication&, const ServicePublication&) = default;
};

/// One TXT entry ("key=value", or a bare key) holds at most this many bytes.
constexpr std::size_t maxTxtEntryBytes = 255;

/// The bytes of one TXT entry as announced: the key, and "=" and the value
/// when there is one.
std::size_t txtEntryBytes(const std::string& key, const std::optional<std::string>& value);

struct ServicePublisherState {
  enum class Kind { waiting, registering, established, failed };
  Kind kind = Kind::registering;
  /// The instance name as announced: another one than asked for after a
  /// name collision on the network.
  std::string name;
  int errorCode = 0;      // the DNS-SD error code of waiting and failed, 0 otherwise
  std::string errorText;  // empty unless waiting or failed

  friend bool operator==(const ServicePublisherState&, const ServicePublisherState&) = default;
};

/// Announces one service instance until cancelled or destroyed (either
/// withdraws it). The state handler runs on the owner's scheduler; nothing is
/// reported after `cancel`.
class ServicePublisher {
 public:
  using StateHandler = std::function<void(const ServicePublisherState&)>;

  virtual ~ServicePublisher() = default;
  /// Once; later calls do nothing.
  virtual void publish(ServicePublication publication, StateHandler onState) = 0;
  /// Withdraws for good; a second call does nothing.
  virtual void cancel() = 0;
};

/// Makes a publisher whose handler runs on `scheduler`.
using ServicePublisherFactory = std::function<std::unique_ptr<ServicePublisher>(Scheduler& scheduler)>;

/// A publisher that only records what it was asked to announce, and reports
/// what a test tells it, at once on the caller's thread.
class ScriptedServicePublisher final : public ServicePublisher {
 public:
  void publish(ServicePublication publication, StateHandler onState) override;
  void cancel() override;
  void reportState(const ServicePublisherState& state);

  const std::optional<ServicePublication>& publication() const { return publication_; }
  /// Published and not cancelled.
  bool isLive() const { return publication_.has_value() && !cancelled_; }
  bool isCancelled() const { return cancelled_; }

 private:
  std::optional<ServicePublication> publication_;
  StateHandler onState_;
  bool cancelled_ = false;
};

}  // namespace rivok
