#include "RivokNet/Core/HostLookup.hpp"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <set>

namespace rivok {

namespace {

std::optional<Endpoint> endpointOf(const RawAddress& raw, std::uint16_t port) {
  if (raw.family == AF_INET6) return Endpoint::fromBytes(ByteView(raw.bytes.data(), 16), port);
  if (raw.family == AF_INET) {
    return Endpoint::fromV4(readBE<std::uint32_t>(ByteView(raw.bytes.data(), 4), 0), port);
  }
  return std::nullopt;
}

std::optional<RawAddress> rawOf(const sockaddr* address) {
  if (address == nullptr) return std::nullopt;
  RawAddress raw;
  raw.family = address->sa_family;
  if (address->sa_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(address);
    std::memcpy(raw.bytes.data(), &in->sin_addr, 4);
  } else if (address->sa_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
    std::memcpy(raw.bytes.data(), &in6->sin6_addr, 16);
  }
  return raw;
}

std::vector<Endpoint> sorted(std::set<Endpoint> endpoints) {
  return std::vector<Endpoint>(endpoints.begin(), endpoints.end());
}

}  // namespace

RawAddress RawAddress::v4(std::uint32_t address) {
  RawAddress raw;
  raw.family = AF_INET;
  for (int i = 0; i < 4; ++i) {
    raw.bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(address >> (24 - 8 * i));
  }
  return raw;
}

RawAddress RawAddress::v6(const Endpoint& endpoint) {
  RawAddress raw;
  raw.family = AF_INET6;
  raw.bytes = endpoint.bytes();
  return raw;
}

std::vector<std::string> InterfaceExclusions::defaultPatterns() {
  return {"docker*", "br-*", "veth*", "virbr*", "vmnet*", "lxc*", "tun*", "tap*", "wg*", "zt*"};
}

bool InterfaceExclusions::excludes(std::string_view interfaceName) const {
  return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& pattern) {
    if (!pattern.empty() && pattern.back() == '*') {
      return interfaceName.starts_with(std::string_view(pattern).substr(0, pattern.size() - 1));
    }
    return interfaceName == pattern;
  });
}

HostLookup::HostLookup() : HostLookup(&systemResolve, &systemInterfaces) {}

HostLookup::HostLookup(Resolver resolver, InterfaceLister interfaces,
                       InterfaceExclusions exclusions)
    : resolver_(std::move(resolver)),
      interfaces_(std::move(interfaces)),
      exclusions_(std::move(exclusions)) {}

std::vector<Endpoint> HostLookup::resolve(const std::string& host, std::uint16_t port,
                                          AddressFamilies families) const {
  int hint = AF_INET6;
  if (families.v4 && families.v6) {
    hint = AF_UNSPEC;
  } else if (families.v4) {
    hint = AF_INET;
  }
  if (!resolver_) return {};
  std::set<Endpoint> found;
  for (const RawAddress& raw : resolver_(host, hint)) {
    if (auto endpoint = endpointOf(raw, port)) found.insert(*endpoint);
  }
  return sorted(std::move(found));
}

std::vector<Endpoint> HostLookup::localEndpoints(std::uint16_t port) const {
  if (!interfaces_) return {};
  const auto list = interfaces_();
  if (!list) return {};
  std::set<Endpoint> found;
  for (const InterfaceAddress& entry : *list) {
    if (!entry.up || entry.loopback || !entry.address || exclusions_.excludes(entry.name)) {
      continue;
    }
    const auto endpoint = endpointOf(*entry.address, port);
    if (!endpoint) continue;
    // IPv4 of any class (a LAN peer may well be on 192.168/16); IPv6 only
    // when global, so link-local and unique-local addresses never leave.
    if (endpoint->isV4() || endpoint->isGlobal()) found.insert(*endpoint);
  }
  return sorted(std::move(found));
}

std::vector<RawAddress> HostLookup::systemResolve(const std::string& host, int hintFamily) {
  // A NUL would cut the name short: such a name is nothing to resolve.
  if (host.find('\0') != std::string::npos) return {};
  addrinfo hints{};
  hints.ai_flags = 0;
  hints.ai_family = hintFamily;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_protocol = 0;
  addrinfo* list = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0) return {};
  std::vector<RawAddress> out;
  for (const addrinfo* at = list; at != nullptr; at = at->ai_next) {
    if (auto raw = rawOf(at->ai_addr)) out.push_back(*raw);
  }
  freeaddrinfo(list);
  return out;
}

std::optional<std::vector<InterfaceAddress>> HostLookup::systemInterfaces() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return std::nullopt;
  std::vector<InterfaceAddress> out;
  for (const ifaddrs* at = list; at != nullptr; at = at->ifa_next) {
    InterfaceAddress entry;
    entry.name = at->ifa_name != nullptr ? at->ifa_name : "";
    entry.up = (at->ifa_flags & IFF_UP) != 0;
    entry.loopback = (at->ifa_flags & IFF_LOOPBACK) != 0;
    entry.address = rawOf(at->ifa_addr);
    out.push_back(std::move(entry));
  }
  freeifaddrs(list);
  return out;
}

std::optional<NAT64Prefix> NAT64Prefix::discover(const HostLookup& lookup) {
  // The port plays no part; the answers come back sorted.
  for (const Endpoint& answer : lookup.resolve("ipv4only.arpa", 1, AddressFamilies::onlyV6())) {
    if (auto prefix = fromAnswer(answer)) return prefix;
  }
  return std::nullopt;
}

}  // namespace rivok
