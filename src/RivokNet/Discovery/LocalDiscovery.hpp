#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "RivokNet/Core/Endpoint.hpp"
#include "RivokNet/Discovery/ServiceBrowser.hpp"
#include "RivokNet/Discovery/ServicePublisher.hpp"
#include "RivokPlatform/Time/Scheduler.hpp"

namespace rivok {

/// Finds other nodes of the same peer network on the local network by DNS-SD:
/// announces one instance whose TXT record carries the network's name ("n"),
/// the protocol version ("v"), the node's UDP port ("p") and its local
/// endpoints ("e"), browses for the same type and hands every endpoint found
/// to `onFound`. Nothing travels over DNS-SD but the record: peers greet the
/// endpoints on the node's own socket.
///
/// Used on `queue` only (the node's); the backends deliver there too. Late
/// events after `stop()` or destruction do nothing.
class LocalDiscovery {
 public:
  using Addresses = std::function<std::vector<Endpoint>()>;
  using FoundHandler = std::function<void(const std::vector<Endpoint>&)>;

  /// Where browsing and announcing go; an empty factory means the Avahi one.
  struct Backends {
    ServiceBrowserFactory browsers;
    ServicePublisherFactory publishers;
  };

  static constexpr std::string_view protocolVersion = "2";
  /// Everything still browsable is reported again this often.
  static constexpr double reportInterval = 20;

  LocalDiscovery(std::string serviceType, Scheduler& queue, std::string name, std::uint16_t port,
                 std::string network, bool advertise, Addresses addresses, FoundHandler onFound,
                 Backends backends = Backends());
  ~LocalDiscovery();
  LocalDiscovery(const LocalDiscovery&) = delete;
  LocalDiscovery& operator=(const LocalDiscovery&) = delete;

  /// Announces (when advertising), browses and starts the re-report timer.
  void start();
  /// Announces afresh with the current addresses, in place of any earlier
  /// announcement (which is withdrawn).
  void advertise();
  /// Withdraws the announcement; browsing goes on.
  void cancelAdvertisement();
  /// Stops the timer, the announcement and the browser.
  void stop();
  /// Takes one complete browse result set; calls `onFound` once with every
  /// endpoint of the results that belong to this network, if there are any.
  void handleResults(const std::vector<ServiceBrowseResult>& results);

  /// The record announced for these addresses: "p", "e", "n", "v". "e" lists
  /// the endpoints in order, as many as fit one TXT entry.
  static TxtRecord txtRecord(const std::string& network, std::uint16_t port,
                             const std::vector<Endpoint>& addresses);
  /// A "p" value: decimal digits after an optional '+' or '-' ("-0" is 0),
  /// within 0…65535.
  static std::optional<std::uint16_t> parsePort(std::string_view text);

  bool advertises() const { return advertise_; }
  bool isAnnouncing() const { return publisher_ != nullptr; }
  bool isBrowsing() const { return browser_ != nullptr; }
  const std::string& name() const { return name_; }

 private:
  const std::string serviceType_;
  Scheduler& queue_;
  const std::string name_;
  const std::uint16_t port_;
  const std::string network_;
  const bool advertise_;
  const Addresses addresses_;
  const FoundHandler onFound_;
  const Backends backends_;

  std::unique_ptr<ServicePublisher> publisher_;
  std::unique_ptr<ServiceBrowser> browser_;
  TaskHandle timer_;
  // The browser's current set, which the timer reports again.
  std::vector<ServiceBrowseResult> current_;
  // Handlers hold this weakly: once it is gone they do nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace rivok
