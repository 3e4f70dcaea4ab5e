#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "RivokNet/Core/Endpoint.hpp"

namespace rivok {

/// A set of address families to ask a name lookup for.
struct AddressFamilies {
  bool v4 = false;
  bool v6 = false;

  static constexpr AddressFamilies both() { return {true, true}; }
  static constexpr AddressFamilies onlyV4() { return {true, false}; }
  static constexpr AddressFamilies onlyV6() { return {false, true}; }
  bool contains(Endpoint::Family family) const { return family == Endpoint::Family::v4 ? v4 : v6; }
  friend bool operator==(const AddressFamilies&, const AddressFamilies&) = default;
};

/// One address as the system hands it over, before any rule is applied.
struct RawAddress {
  int family = 0;  // AF_INET, AF_INET6 or anything else (skipped)
  std::array<std::uint8_t, 16> bytes{};  // AF_INET: the first 4 bytes

  static RawAddress v4(std::uint32_t address);
  static RawAddress v6(const Endpoint& endpoint);
};

/// One entry of the system's interface list.
struct InterfaceAddress {
  std::string name;
  bool up = false;
  bool loopback = false;
  std::optional<RawAddress> address;
};

/// Interfaces whose addresses are never offered to peers: containers,
/// virtual machines and tunnels, whose addresses nobody outside can reach.
/// A pattern ending in "*" matches names that begin with the rest; any
/// other pattern matches one name exactly. Part of the node's settings.
struct InterfaceExclusions {
  std::vector<std::string> patterns = defaultPatterns();

  static std::vector<std::string> defaultPatterns();
  bool excludes(std::string_view interfaceName) const;
  friend bool operator==(const InterfaceExclusions&, const InterfaceExclusions&) = default;
};

/// The platform's name resolution and interface list, behind two replaceable
/// calls so that tests never resolve outside names or depend on the
/// machine's interfaces. A default-made value uses the system (getaddrinfo,
/// getifaddrs). Every operation blocks, never throws, and answers an empty
/// list on any platform error; they run off the node's queue.
class HostLookup {
 public:
  /// getaddrinfo for datagram sockets with the given hint family (AF_UNSPEC,
  /// AF_INET or AF_INET6); nothing on failure.
  using Resolver =
      std::function<std::vector<RawAddress>(const std::string& host, int hintFamily)>;
  /// getifaddrs; none on failure.
  using InterfaceLister = std::function<std::optional<std::vector<InterfaceAddress>>()>;

  HostLookup();
  HostLookup(Resolver resolver, InterfaceLister interfaces,
             InterfaceExclusions exclusions = InterfaceExclusions());

  /// Endpoints of `host` with `port`, sorted ascending, without duplicates.
  /// Both families ask AF_UNSPEC, v4 alone AF_INET, anything else AF_INET6.
  std::vector<Endpoint> resolve(const std::string& host, std::uint16_t port,
                                AddressFamilies families) const;
  /// This machine's addresses worth offering to peers, with `port`, sorted:
  /// from interfaces that are up, not loopback and not excluded, every IPv4
  /// address and the global IPv6 addresses.
  std::vector<Endpoint> localEndpoints(std::uint16_t port) const;

  const InterfaceExclusions& exclusions() const { return exclusions_; }

  static std::vector<RawAddress> systemResolve(const std::string& host, int hintFamily);
  static std::optional<std::vector<InterfaceAddress>> systemInterfaces();

 private:
  Resolver resolver_;
  InterfaceLister interfaces_;
  InterfaceExclusions exclusions_;
};

}  // namespace rivok
