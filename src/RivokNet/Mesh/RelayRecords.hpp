#pragma once

#include <cstdint>
#include <map>

#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok {

/// A share of this node's relaying granted to one linked peer: a byte bucket
/// and a packet bucket, each holding two seconds' worth of its allowance.
struct RelaySeat {
  static constexpr double lifetime = 90;  // seconds without renewal
  static constexpr double bytesPerPacket = 64;

  RelaySeat(double allowance, double now);

  /// Not renewed for more than `lifetime`.
  bool isExpired(double now) const;
  /// The holder sent to `key` through this seat in the last minute.
  bool hasSent(const Data& key, double now) const;
  /// Refills, then charges `bytes` when the buckets hold them; unimportant
  /// packets may not dig into the quarter kept for everything else.
  bool admit(double bytes, bool important, double now);
  /// Remembers a target of the holder; at most 256 are kept.
  void noteSent(const Data& key, double now);

  double allowance = 0;
  double tokens = 0;
  double packets = 0;
  double filledAt = 0;
  std::map<Data, double> sentTo;
  double renewedAt = 0;
  std::int64_t carried = 0;
  std::int64_t dropped = 0;
};

/// What this node knows of its own seat at one relay.
struct RelayLease {
  bool wanted = false;
  std::int64_t unseated = 0;
  double heardAt = -1e9;
  bool granted = false;
  double askedAt = -1e9;
  double until = 0;
  double refusedUntil = -1e9;
};

}  // namespace rivok
