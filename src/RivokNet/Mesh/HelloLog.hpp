#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "RivokNet/Core/Endpoint.hpp"
#include "RivokNet/Core/LinkKeys.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok {

/// The hellos a node sent in the last 30 s, so that a welcome or a cookie
/// echoing a hello's signed time finds the exchange key it carried, even
/// when the answer comes from another port of the same host.
struct HelloLog {
  static constexpr double lifetime = 30;

  struct Sent {
    double at = 0;  // node clock when sent
    LinkExchange exchange;
    std::optional<Data> peer;  // the addressee, when known
  };

  /// Files a hello under its time and endpoint (none: through a relay),
  /// replacing one filed under the same pair.
  void record(std::uint64_t time, const std::optional<Endpoint>& to, Sent sent);
  /// The endpoint key of a live hello that answers: the exact endpoint, or
  /// else one of the same host (any port; IPv6 by its /64). A relayed
  /// answer (none) matches only a relayed hello. Nothing when none is live.
  std::optional<std::optional<Endpoint>> match(std::uint64_t time, const std::optional<Endpoint>& from,
                                               double now) const;
  /// `match`, then removes and returns the entry.
  std::optional<Sent> take(std::uint64_t time, const std::optional<Endpoint>& from, double now);
  /// Forgets every entry 30 s old or older.
  void prune(double now);

  /// Whether two endpoints are the same host for answers: the same IPv4
  /// address, or the same upper 64 bits of an IPv6 address.
  static bool sameHost(const Endpoint& a, const Endpoint& b);

  std::map<std::uint64_t, std::map<std::optional<Endpoint>, Sent>> byTime;
};

}  // namespace rivok
