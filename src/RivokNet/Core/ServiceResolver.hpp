#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "RivokNet/Core/ServiceEndpoint.hpp"

namespace rivok {

/// Where a DNS-SD service instance answered one resolve: a numeric host text
/// (IPv4 or IPv6, an IPv6 link-local one with its "%interface") and a port.
struct ResolvedService {
  std::string address;
  std::uint16_t port = 0;

  friend bool operator==(const ResolvedService&, const ResolvedService&) = default;
};

/// The outcome of one resolve: the place, or the error text when the
/// instance could not be resolved.
struct ServiceResolution {
  std::optional<ResolvedService> resolved;
  std::string errorText;  // empty when resolved

  friend bool operator==(const ServiceResolution&, const ServiceResolution&) = default;
};

/// Resolves one service instance afresh. `done` is called exactly once, on
/// any thread and possibly inside the call; callers that must not be
/// re-entered post it on.
using ServiceResolve =
    std::function<void(const ServiceEndpoint::Service& service, std::function<void(ServiceResolution)> done)>;

/// A resolver that answers from a table a test fills: by instance name, or
/// "No such service" for a name it does not hold. Answers inside the call.
class ScriptedServiceResolver {
 public:
  void set(const std::string& instanceName, ResolvedService place) {
    places_[instanceName] = std::move(place);
  }
  void remove(const std::string& instanceName) { places_.erase(instanceName); }
  int resolveCount() const { return count_; }

  /// The seam to hand out. It reads this table, so later `set`s are seen, and
  /// must not be used after the resolver is gone.
  ServiceResolve seam();

 private:
  std::map<std::string, ResolvedService> places_;
  int count_ = 0;
};

}  // namespace rivok
