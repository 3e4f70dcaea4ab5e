#include "RivokNet/Mesh/RelayRecords.hpp"

#include <algorithm>

namespace rivok {

namespace {

constexpr double targetMemory = 60;
constexpr std::size_t maxTargets = 256;
constexpr double unimportantReserve = 0.25;

}  // namespace

RelaySeat::RelaySeat(double allowance, double now)
    : allowance(allowance),
      tokens(2 * allowance),
      packets(2 * allowance / bytesPerPacket),
      filledAt(now),
      renewedAt(now) {}

bool RelaySeat::isExpired(double now) const {
  return now - renewedAt > lifetime;
}

bool RelaySeat::hasSent(const Data& key, double now) const {
  const auto found = sentTo.find(key);
  return found != sentTo.end() && now - found->second < targetMemory;
}

bool RelaySeat::admit(double bytes, bool important, double now) {
  const double elapsed = std::max(0.0, now - filledAt);
  const double refill = allowance * elapsed;
  tokens = std::min(tokens + refill, 2 * allowance);
  packets = std::min(packets + refill / bytesPerPacket, 2 * allowance / bytesPerPacket);
  filledAt = now;
  const double share = important ? 0 : unimportantReserve;
  if (tokens - bytes >= share * 2 * allowance && packets - 1 >= share * 2 * allowance / bytesPerPacket) {
    tokens -= bytes;
    packets -= 1;
    carried += static_cast<std::int64_t>(bytes);
    return true;
  }
  dropped += 1;
  return false;
}

void RelaySeat::noteSent(const Data& key, double now) {
  if (!sentTo.contains(key) && sentTo.size() >= maxTargets) {
    std::erase_if(sentTo, [now](const auto& entry) { return now - entry.second >= targetMemory; });
    if (sentTo.size() >= maxTargets) return;
  }
  sentTo[key] = now;
}

}  // namespace rivok
