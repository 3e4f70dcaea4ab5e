#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>

namespace rivok {

/// Where a device on the local network is reached: either a DNS-SD service
/// instance as a browser announced it (resolved only when a connection is
/// opened, so the device may move between addresses), or a host text and a
/// port given directly. The DNS-SD and TCP layers take it as it is; no field
/// is interpreted here.
struct ServiceEndpoint {
  /// One DNS-SD service instance: its instance name ("Trainer 1A2B"), its
  /// service type ("_wahoo-fitness-tnp._tcp"), its domain ("local.") and the
  /// network interface it was found on (empty: any interface).
  struct Service {
    std::string name;
    std::string type;
    std::string domain;
    std::string interfaceName;

    friend bool operator==(const Service&, const Service&) = default;
    friend auto operator<=>(const Service&, const Service&) = default;
  };

  /// A host name or address text and a TCP port.
  struct HostPort {
    std::string host;
    std::uint16_t port = 0;

    friend bool operator==(const HostPort&, const HostPort&) = default;
    friend auto operator<=>(const HostPort&, const HostPort&) = default;
  };

  std::variant<Service, HostPort> value;

  static ServiceEndpoint service(std::string name, std::string type, std::string domain,
                                 std::string interfaceName = {});
  static ServiceEndpoint hostPort(std::string host, std::uint16_t port);

  /// The service instance, or null for a host and port.
  const Service* asService() const { return std::get_if<Service>(&value); }
  /// The host and port, or null for a service instance.
  const HostPort* asHostPort() const { return std::get_if<HostPort>(&value); }

  friend bool operator==(const ServiceEndpoint&, const ServiceEndpoint&) = default;
  friend auto operator<=>(const ServiceEndpoint&, const ServiceEndpoint&) = default;
};

}  // namespace rivok

template <>
struct std::hash<rivok::ServiceEndpoint> {
  std::size_t operator()(const rivok::ServiceEndpoint& endpoint) const noexcept;
};
