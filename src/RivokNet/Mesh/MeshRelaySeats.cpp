#include <algorithm>
#include <limits>

#include "RivokNet/Mesh/MeshNode.hpp"

// The relay's side: seats lent to directly linked peers, carrying wrapped
// datagrams to their targets, refusing, and unwrapping what a relay carried
// to us. A relay looks at no more of a carried packet than its first bytes.

namespace rivok {

namespace {

constexpr std::size_t relayKeySize = 32;
constexpr std::size_t minRelayPayload = 44;
constexpr std::size_t maxRelayPayload = 1400;
constexpr double refusalGap = 1;
constexpr double refusalMemory = 10;
constexpr std::uint16_t grantSeconds = 90;
constexpr std::uint8_t deniedReason = 3;

enum RelayFailure : std::uint8_t { cannotCarry = 1, seatFree = 2, noSeatFree = 3 };

}  // namespace

void MeshNode::handleRelayFrame(Wire::LinkKind kind, ByteView payload, const Data& key, const Endpoint& from,
                                const std::optional<Data>& relayKey) {
  switch (kind) {
    case Wire::LinkKind::relay:
      handleRelay(payload, key, relayKey);
      return;
    case Wire::LinkKind::relayed:
      handleRelayed(payload, key, from, relayKey);
      return;
    case Wire::LinkKind::relayFailed:
      handleRelayFailed(payload, key);
      return;
    case Wire::LinkKind::relayRequest:
      handleRelayRequest(key);
      return;
    case Wire::LinkKind::relayGrant:
      handleRelayGrant(payload, key);
      return;
    case Wire::LinkKind::relayDenied:
      handleRelayDenied(key);
      return;
    default:
      return;
  }
}

std::int64_t MeshNode::seatCapacity() const {
  if (!offersRelays() || config_.relayAllowance < 1) return 0;
  return relayBudget_ / config_.relayAllowance;
}

void MeshNode::handleRelayRequest(const Data& from) {
  const double now = clock_();
  const auto found = peers_.find(from);
  if (found == peers_.end() || !found->second.isDirect()) return;
  const auto held = static_cast<std::int64_t>(seats_.size());
  const auto seat = seats_.find(from);
  bool granted = false;
  if (seat != seats_.end()) {
    // A renewal keeps the buckets; one over a lowered capacity ends the seat.
    if (offersRelays() && config_.relayAllowance >= 1 && seatCapacity() >= held) {
      seat->second.renewedAt = now;
      granted = true;
    } else {
      seats_.erase(seat);
    }
  } else if (offersRelays() && config_.relayAllowance > 0 && held < seatCapacity()) {
    seats_.emplace(from, RelaySeat(static_cast<double>(config_.relayAllowance), now));
    granted = true;
  }
  if (!granted) {
    relayStats_.refused += 1;
    sendLink(Wire::LinkKind::relayDenied, Data{deniedReason}, from);
    return;
  }
  Data grant;
  // The configuration keeps the allowance within 32 bits; clamp all the same.
  appendBE<std::uint32_t>(grant, static_cast<std::uint32_t>(std::clamp<std::int64_t>(
                                     config_.relayAllowance, 0, std::numeric_limits<std::uint32_t>::max())));
  appendBE<std::uint16_t>(grant, grantSeconds);
  sendLink(Wire::LinkKind::relayGrant, grant, from);
}

void MeshNode::handleRelay(ByteView payload, const Data& from, const std::optional<Data>& via) {
  // One hop only, and nothing answered for a malformed frame.
  if (via || payload.size() < minRelayPayload || payload.size() > maxRelayPayload) return;
  const Data target(payload.begin(), payload.begin() + relayKeySize);
  const ByteView inner = payload.subspan(relayKeySize);
  const auto found = peers_.find(target);
  if (!offersRelays() || found == peers_.end() || !found->second.isDirect()) {
    sendRelayFailed(cannotCarry, target, from);
    return;
  }
  const double now = clock_();
  RelaySeat* charged = nullptr;
  bool ownSeat = false;
  if (const auto mine = seats_.find(from); mine != seats_.end()) {
    charged = &mine->second;
    ownSeat = true;
  } else if (const auto theirs = seats_.find(target); theirs != seats_.end()) {
    // An unseated sender may greet a seated target now and then, and answer
    // what the target sent it lately, on the target's seat.
    bool answerable = false;
    if (Wire::isSigned(inner)) {
      Data pair = from;
      pair.insert(pair.end(), target.begin(), target.end());
      answerable = defences_.relayGreetings.take(pair, 1, now);
    } else {
      answerable = theirs->second.hasSent(from, now);
    }
    if (answerable) {
      if (!defences_.relayReplies.take(from, 1, now)) {
        relayStats_.dropped += 1;
        return;
      }
      charged = &theirs->second;
    }
  }
  if (!charged) {
    const bool free = offersRelays() && config_.relayAllowance >= 1 &&
                      static_cast<std::int64_t>(seats_.size()) < seatCapacity();
    sendRelayFailed(free ? seatFree : noSeatFree, target, from);
    return;
  }
  if (!charged->admit(static_cast<double>(inner.size()), isNonPresenceFrame(inner), now)) {
    relayStats_.dropped += 1;
    return;
  }
  if (ownSeat) charged->noteSent(target, now);
  counters_.relayed += static_cast<std::int64_t>(inner.size());
  lastRelayAt_ = now;
  Data wrapped = from;
  wrapped.insert(wrapped.end(), inner.begin(), inner.end());
  sendLink(Wire::LinkKind::relayed, wrapped, target);
}

void MeshNode::sendRelayFailed(std::uint8_t reason, const Data& target, const Data& to) {
  const double now = clock_();
  const auto last = lastRefusalSent_.find(to);
  if (last != lastRefusalSent_.end() && now - last->second <= refusalGap) return;
  lastRefusalSent_[to] = now;
  Data payload = target;
  payload.push_back(reason);
  sendLink(Wire::LinkKind::relayFailed, payload, to);
}

void MeshNode::handleRelayed(ByteView payload, const Data& from, const Endpoint& endpoint,
                             const std::optional<Data>& via) {
  if (via || payload.size() < relayKeySize + 1) return;
  const Data origin(payload.begin(), payload.begin() + relayKeySize);
  if (origin == identity_.publicKey()) return;
  if (const auto found = peers_.find(origin); found != peers_.end()) {
    noteRecentKey(from, found->second.via);
  }
  // An origin we do not know yet is still heard: that is how a stranger's
  // greeting reaches us through a relay.
  handleWire(payload.subspan(relayKeySize), endpoint, from);
}

void MeshNode::seatUpkeep(double now) {
  std::erase_if(seats_, [this, now](const auto& entry) {
    if (entry.second.isExpired(now)) return true;
    const auto holder = peers_.find(entry.first);
    return holder == peers_.end() || !holder->second.isDirect();
  });
  std::erase_if(lastRefusalSent_, [now](const auto& entry) { return now - entry.second >= refusalMemory; });
}

void MeshNode::fillSeatStats(RelayStats& stats) const {
  stats.taken = static_cast<std::int64_t>(seats_.size());
  for (const auto& [key, seat] : seats_) stats.carriedBy[key] = seat.carried;
}

}  // namespace rivok
