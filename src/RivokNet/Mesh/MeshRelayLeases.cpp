#include <algorithm>
#include <limits>

#include "RivokNet/Mesh/MeshNode.hpp"

// The client's side of relaying: routing through a peer's relay, seats held
// on relays and kept renewed, moving a peer off a relay that failed it, and
// the two-second relay upkeep.

namespace rivok {

namespace {

constexpr double askGap = 4;
constexpr double refusalPeriod = 60;
constexpr double renewBefore = 45;
constexpr double leaseMemory = 30;
constexpr double relayLossDirectHold = 12;
constexpr double missingRtt = 9;
constexpr float relayedNearDistance = 600;
constexpr float fastPresenceDistance = 400;
constexpr std::size_t fastPresencePeers = 12;
constexpr std::size_t failureNoticeSize = 33;
constexpr std::size_t grantSize = 6;
constexpr std::int64_t ownUnseatedLimit = 3;
constexpr std::int64_t otherUnseatedLimit = 7;

}  // namespace

bool MeshNode::sendViaRelay(const Data& frame, const Data& to, const Data& via) {
  const auto relay = peers_.find(via);
  if (relay == peers_.end() || !relay->second.isDirect() || !relay->second.secret) return false;
  Data payload = to;
  payload.insert(payload.end(), frame.begin(), frame.end());
  return sendLink(Wire::LinkKind::relay, payload, via);
}

void MeshNode::askRelay(const Data& relay, double now) {
  const auto held = leases_.find(relay);
  RelayLease lease = held != leases_.end() ? held->second : RelayLease();
  if (now < lease.refusedUntil || now - lease.askedAt <= askGap) return;
  const auto found = peers_.find(relay);
  if (found == peers_.end() || !found->second.isDirect()) return;
  lease.askedAt = now;
  leases_.insert_or_assign(relay, lease);
  sendLink(Wire::LinkKind::relayRequest, ByteView(), relay);
}

void MeshNode::handleRelayGrant(ByteView payload, const Data& from) {
  if (payload.size() < grantSize) return;
  const double now = clock_();
  RelayLease& lease = leases_[from];
  lease.unseated = 0;
  lease.heardAt = now;
  lease.granted = true;
  lease.until = now + readBE<std::uint16_t>(payload, 4);
  lease.refusedUntil = -1e9;
}

void MeshNode::handleRelayDenied(const Data& from) {
  RelayLease& lease = leases_[from];
  lease.granted = false;
  lease.refusedUntil = clock_() + refusalPeriod;
  std::vector<Data> carried;
  for (const auto& [key, peer] : peers_) {
    if (peer.relay == from) carried.push_back(key);
  }
  for (const Data& key : carried) abandonRelay(key, from);
}

void MeshNode::handleRelayFailed(ByteView payload, const Data& from) {
  if (payload.size() < failureNoticeSize) return;
  const std::uint8_t reason = payload[32];
  if (reason < 1 || reason > 3) return;
  const Data target(payload.begin(), payload.begin() + 32);
  if (reason != 2) {
    abandonRelay(target, from);
    return;
  }
  // Found no seat while one was free: after a few of these, hold a seat of
  // our own there; at once behind a strict NAT.
  const double now = clock_();
  RelayLease& lease = leases_[from];
  const std::int64_t unseated = lease.unseated + 1;
  const std::int64_t limit = target == identity_.publicKey() ? ownUnseatedLimit : otherUnseatedLimit;
  if (unseated >= limit || natKind() == NATKind::strict) lease.wanted = true;
  lease.unseated = unseated;
  lease.heardAt = now;
  if (lease.wanted) askRelay(from, now);
}

void MeshNode::abandonRelay(const Data& key, const Data& relay) {
  const auto found = peers_.find(key);
  if (found == peers_.end() || found->second.relay != relay) return;
  Peer& peer = found->second;
  peer.failedRelays.insert(relay);
  peer.relay.reset();
  const auto chosen = chooseRelay(key, directIntroducers(peer));
  peers_.at(key).relay = chosen;
  if (chosen) {
    sendHello(key);
    return;
  }
  const Peer& current = peers_.at(key);
  if (current.linked && (!current.endpoint || clock_() - current.lastDirect > relayLossDirectHold)) {
    dropLink(key, true);
  }
}

std::optional<Data> MeshNode::chooseRelay(const Data& key, const std::vector<Data>& among) {
  const auto found = peers_.find(key);
  if (found == peers_.end()) return std::nullopt;
  const Peer& peer = found->second;
  const double now = clock_();
  std::optional<Data> best;
  for (const Data& candidate : among) {
    if (peer.failedRelays.contains(candidate)) continue;
    const auto lease = leases_.find(candidate);
    if (lease != leases_.end() && now < lease->second.refusedUntil) continue;
    if (!best || isBetterRelay(candidate, *best)) best = candidate;
  }
  return best;
}

bool MeshNode::isBetterRelay(const Data& a, const Data& b) const {
  const auto first = peers_.find(a);
  const auto second = peers_.find(b);
  const bool offersA = first != peers_.end() && first->second.relays;
  const bool offersB = second != peers_.end() && second->second.relays;
  if (offersA != offersB) return offersA;
  const double rttA = first != peers_.end() ? first->second.rtt.value_or(missingRtt) : missingRtt;
  const double rttB = second != peers_.end() ? second->second.rtt.value_or(missingRtt) : missingRtt;
  return rttA < rttB;
}

bool MeshNode::admitsRelayedLink(const Data& key, const std::vector<Data>& relayed) const {
  if (static_cast<std::int64_t>(relayed.size()) < config_.maxRelayedLinks) return true;
  const auto found = peers_.find(key);
  if (found == peers_.end() || relayed.empty() || channel_ == 0) return false;
  const Peer& candidate = found->second;
  if (candidate.channel != channel_) return false;
  const float d = ringDistance(position_, candidate.position, channel_);
  // Written as "not near" so an unknown (NaN) distance never counts as near.
  if (!(d < relayedNearDistance)) return false;
  for (const Data& other : relayed) {
    const auto member = peers_.find(other);
    if (member == peers_.end()) continue;
    if (member->second.channel != channel_) return true;
    const float dm = ringDistance(position_, member->second.position, channel_);
    if (!(dm < relayedNearDistance) || d < dm) return true;
  }
  return false;
}

void MeshNode::relayUpkeep(double now) {
  std::set<Data> inUse;
  for (const auto& [key, peer] : peers_) {
    if ((peer.linked || peer.wanted) && peer.relay) inUse.insert(*peer.relay);
  }
  std::set<Data> wanted;
  if (natKind() == NATKind::strict) {
    wanted = inUse;
    const auto room = [this, &wanted] {
      return config_.anchors <= 1 ? wanted.empty()
                                  : static_cast<std::int64_t>(wanted.size()) < config_.anchors;
    };
    for (const auto& [key, peer] : peers_) {
      if (!room()) break;
      if (peer.linked && !peer.relay && peer.endpoint && peer.relays) wanted.insert(key);
    }
  }
  for (const auto& [key, lease] : leases_) {
    if (lease.wanted && inUse.contains(key)) wanted.insert(key);
  }
  for (const Data& key : wanted) {
    const auto lease = leases_.find(key);
    const bool fresh =
        lease != leases_.end() && lease->second.granted && lease->second.until - now >= renewBefore;
    if (!fresh) askRelay(key, now);
  }
  std::erase_if(leases_, [&wanted, now](const auto& entry) {
    const RelayLease& lease = entry.second;
    return !wanted.contains(entry.first) && lease.refusedUntil <= now &&
           now - std::max(lease.heardAt, lease.askedAt) > leaseMemory;
  });
  seatUpkeep(now);

  // Relayed peers on our channel: the nearest get fast presence, the
  // farthest go first when there are too many.
  struct Ranked {
    Data key;
    float distance;
  };
  std::vector<Ranked> near;
  std::vector<Ranked> relayedLinks;
  for (const auto& [key, peer] : peers_) {
    if (!peer.linked || !peer.relay) continue;
    const bool sameChannel = channel_ != 0 && peer.channel == channel_;
    const float d = sameChannel ? ringDistance(position_, peer.position, channel_)
                                : std::numeric_limits<float>::infinity();
    if (sameChannel && d < fastPresenceDistance) near.push_back({key, d});
    relayedLinks.push_back(
        {key, sameChannel && d < relayedNearDistance ? d : std::numeric_limits<float>::infinity()});
  }
  std::stable_sort(near.begin(), near.end(),
                   [](const Ranked& a, const Ranked& b) { return a.distance < b.distance; });
  nearRelayed_.clear();
  for (std::size_t i = 0; i < near.size() && i < fastPresencePeers; ++i) nearRelayed_.insert(near[i].key);

  const auto excess = static_cast<std::int64_t>(relayedLinks.size()) - config_.maxRelayedLinks;
  if (excess <= 0) return;
  std::stable_sort(relayedLinks.begin(), relayedLinks.end(),
                   [](const Ranked& a, const Ranked& b) { return a.distance > b.distance; });
  for (std::int64_t i = 0; i < excess; ++i) {
    const Data& key = relayedLinks[static_cast<std::size_t>(i)].key;
    sendLink(Wire::LinkKind::bye, ByteView(), key);
    dropLink(key, false);
  }
}

void MeshNode::forgetLeases() {
  leases_.clear();
}

bool MeshNode::leasesLeaveNoRelayFree(double now) const {
  bool refused = false;
  for (const auto& [key, lease] : leases_) {
    if (lease.granted && lease.until > now) return false;
    if (lease.refusedUntil > now) refused = true;
  }
  return refused;
}

}  // namespace rivok
