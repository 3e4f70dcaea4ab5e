#include <algorithm>

#include "RivokNet/Mesh/MeshNode.hpp"

// The tick's link work: probing endpoints, the link plan with its trimming,
// and per-peer keep-alive, repair, upgrades, retries and forgetting.

namespace rivok {

namespace {

constexpr std::int64_t probesPerTickPeer = 8;
constexpr std::int64_t probesPerTickOther = 40;
constexpr std::int64_t probeTries = 8;
constexpr std::int64_t observerNodeCap = 5000;
constexpr std::int64_t outOfChannelWanted = 9;
constexpr std::int64_t trimAbove = 6;
constexpr std::int64_t keptCandidates = 8;
constexpr double pingAfter = 9;
constexpr double silenceLimit = 30;
constexpr double repairAfter = 12;
constexpr double repairGap = 5;
constexpr double relayPickAfter = 18;
constexpr double ipv6UpgradeGap = 20;
constexpr double relayedUpgradeGap = 10;
constexpr double relayedUpgradeSlowGap = 90;
constexpr std::int64_t attemptsBeforeGivingUp = 9;
constexpr double forgetAfter = 600;
constexpr double nearValue = 10000;
constexpr std::size_t upgradeEndpoints = 4;

// Tries spaced 1 s apart at first, then 3 s.
double retryGap(std::int64_t triedBefore) {
  return triedBefore < 4 ? 1 : 3;
}

bool isObserver(const MeshNode::Peer& peer) {
  return peer.card && peer.card->role == NodeRole::observer;
}

}  // namespace

bool MeshNode::isReachable(const Endpoint& endpoint) const {
  return transport_->reach().canReach(endpoint);
}

std::vector<Data> MeshNode::directIntroducers(const Peer& peer) const {
  std::vector<Data> out;
  for (const Data& key : peer.via) {
    const auto found = peers_.find(key);
    if (found != peers_.end() && found->second.isDirect()) out.push_back(key);
  }
  return out;
}

void MeshNode::runProbes(double now) {
  const std::int64_t limit = card_.role == NodeRole::peer ? probesPerTickPeer : probesPerTickOther;
  std::int64_t greeted = 0;
  for (auto it = probes_.begin(); it != probes_.end();) {
    Probe& probe = it->second;
    if (probe.next > now) {
      ++it;
      continue;
    }
    if (greeted >= limit) return;
    if (probe.attempts >= probeTries) {
      it = probes_.erase(it);
      continue;
    }
    const Endpoint endpoint = it->first;
    if (!greet(endpoint, std::nullopt)) return;
    // Greeting never touches the probes, so `it` still stands.
    probe.next = now + retryGap(probe.attempts);
    probe.attempts += 1;
    greeted += 1;
    ++it;
  }
}

double MeshNode::linkValue(const Peer& peer, double now) const {
  if (channel_ != 0 && peer.channel == channel_) {
    return nearValue - static_cast<double>(ringDistance(position_, peer.position, channel_));
  }
  return peer.lastHeard - now;
}

void MeshNode::manageLinks(double now) {
  const std::vector<Peer*> active = activePeers();
  const auto activeCount = static_cast<std::int64_t>(active.size());
  rebuildLearned();
  std::int64_t cap = 0;
  const auto byeAndDrop = [this](const std::vector<Data>& keys) {
    for (const Data& key : keys) {
      sendLink(Wire::LinkKind::bye, ByteView(), key);
      dropLink(key, false);
    }
  };
  if (card_.role == NodeRole::observer) {
    cap = observerNodeCap;
  } else {
    std::vector<Peer*> observers;
    for (Peer* peer : active) {
      if (isObserver(*peer)) observers.push_back(peer);
    }
    const std::int64_t limit = config_.maxObservers * (card_.role == NodeRole::relay ? 4 : 1);
    if (static_cast<std::int64_t>(observers.size()) > limit) {
      std::stable_sort(observers.begin(), observers.end(),
                       [](const Peer* a, const Peer* b) { return a->linkedAt > b->linkedAt; });
      std::vector<Data> dropped;
      for (std::int64_t i = 0; i < static_cast<std::int64_t>(observers.size()) - limit; ++i) {
        dropped.push_back(observers[static_cast<std::size_t>(i)]->key);
      }
      byeAndDrop(dropped);
    }
    if (card_.role == NodeRole::relay) {
      cap = config_.maxLinks;
    } else {
      // Pointers into `peers` stay valid: dropping a link changes records, never the map.
      std::int64_t directRelays = 0, others = 0;
      for (const Peer* peer : active) {
        if (peer->relays && peer->isDirect()) ++directRelays;
        if (channel_ == 0 || peer->channel != channel_) ++others;
      }
      for (auto& [key, peer] : peers_) {
        if (peer.linked) continue;
        if (isObserver(peer)) {
          peer.wanted = false;
        } else if (isNear(peer)) {
          peer.wanted = activeCount < 2 * config_.maxLinks;
        } else if (peer.relays && directRelays < config_.anchors) {
          peer.wanted = true;
          ++directRelays;
        } else {
          peer.wanted = others <= outOfChannelWanted && activeCount < config_.maxLinks;
          if (peer.wanted) ++others;
        }
      }
      if (activeCount <= config_.maxLinks + trimAbove) return;
      std::int64_t anchorsLeft = config_.anchors;
      std::vector<const Peer*> candidates;
      for (const Peer* peer : active) {
        if (isObserver(*peer) || isNear(*peer)) continue;
        if (anchorsLeft > 0 && peer->relays && peer->isDirect()) {
          --anchorsLeft;
          continue;
        }
        candidates.push_back(peer);
      }
      const auto byValue = [this, now](const Peer* a, const Peer* b) {
        return linkValue(*a, now) < linkValue(*b, now);
      };
      std::stable_sort(candidates.begin(), candidates.end(), byValue);
      const std::int64_t n =
          std::max<std::int64_t>(0, std::min(activeCount - config_.maxLinks,
                                             static_cast<std::int64_t>(candidates.size()) - keptCandidates));
      std::vector<Data> dropped;
      for (std::int64_t i = 0; i < n; ++i) dropped.push_back(candidates[static_cast<std::size_t>(i)]->key);
      const std::int64_t left = activeCount - static_cast<std::int64_t>(dropped.size());
      if (left > 2 * config_.maxLinks) {
        std::vector<const Peer*> rest;
        for (const Peer* peer : active) {
          if (isObserver(*peer) || std::find(dropped.begin(), dropped.end(), peer->key) != dropped.end())
            continue;
          rest.push_back(peer);
        }
        std::stable_sort(rest.begin(), rest.end(), byValue);
        const std::int64_t more =
            std::min(left - 2 * config_.maxLinks, static_cast<std::int64_t>(rest.size()));
        for (std::int64_t i = 0; i < more; ++i) dropped.push_back(rest[static_cast<std::size_t>(i)]->key);
      }
      byeAndDrop(dropped);
      return;
    }
  }
  for (auto& [key, peer] : peers_) {
    if (!peer.linked) peer.wanted = activeCount < cap;
  }
}

void MeshNode::keepLinks(double now) {
  std::vector<Data> keys;
  keys.reserve(peers_.size());
  for (const auto& [key, peer] : peers_) keys.push_back(key);
  std::optional<std::vector<Data>> relayedLinks;
  for (const Data& key : keys) {
    const auto found = peers_.find(key);
    if (found == peers_.end()) continue;
    Peer& peer = found->second;
    if (peer.linked) {
      const double silence = now - peer.lastHeard;
      if (silence > silenceLimit) {
        dropLink(key, peer.wanted);
        continue;
      }
      if (now - peer.lastSent > pingAfter) sendPing(key);
      if (!peer.relay && silence > repairAfter && now - peer.lastRepair > repairGap) {
        peer.lastRepair = now;
        const std::vector<Data> introducers = directIntroducers(peer);
        if (silence > relayPickAfter) {
          const auto relay = chooseRelay(key, introducers);
          peers_.at(key).relay = relay;
        }
        sendHello(key);
        if (!introducers.empty()) sendLink(Wire::LinkKind::introduce, key, introducers.front());
        continue;
      }
      if (!peer.relay && peer.endpoint && peer.endpoint->isV4() && transport_->reach().ipv6 &&
          now - peer.lastUpgradeTry > ipv6UpgradeGap && peer.attempts <= 2) {
        const auto v6 = std::find_if(peer.candidates.begin(), peer.candidates.end(),
                                     [](const Endpoint& e) { return !e.isV4() && e.isGlobal(); });
        if (v6 != peer.candidates.end()) {
          const Endpoint target = *v6;
          peer.lastUpgradeTry = now;
          peer.attempts += 1;
          greet(target, key);
        }
      }
      Peer& current = peers_.at(key);
      if (current.relay &&
          now - current.lastUpgradeTry > (current.attempts > 5 ? relayedUpgradeSlowGap : relayedUpgradeGap)) {
        current.lastUpgradeTry = now;
        current.attempts += 1;
        std::vector<Endpoint> targets;
        for (const Endpoint& candidate : current.candidates) {
          if (targets.size() == upgradeEndpoints) break;
          if (isReachable(candidate)) targets.push_back(candidate);
        }
        const std::vector<Data> introducers = directIntroducers(current);
        for (const Endpoint& target : targets) greet(target, key);
        if (!introducers.empty()) sendLink(Wire::LinkKind::introduce, key, introducers.front());
      }
      continue;
    }
    if (peer.wanted && now >= peer.nextTry) {
      if (peer.attempts > attemptsBeforeGivingUp) {
        peer.wanted = false;
        peer.attempts = 0;
        peer.failedRelays.clear();
        continue;
      }
      peer.nextTry = now + retryGap(peer.attempts);
      peer.attempts += 1;
      const std::vector<Data> introducers = directIntroducers(peer);
      if (peer.attempts == 2 && !peer.introduced && !introducers.empty()) {
        peer.introduced = true;
        sendLink(Wire::LinkKind::introduce, key, introducers.front());
      }
      Peer& current = peers_.at(key);
      if (current.attempts >= 3 && !current.relay) {
        if (!relayedLinks) {
          relayedLinks.emplace();
          for (const auto& [other, record] : peers_) {
            if (record.linked && record.relay) relayedLinks->push_back(other);
          }
        }
        if (admitsRelayedLink(key, *relayedLinks)) {
          current.relay = chooseRelay(key, introducers);
          if (current.relay) relayedLinks.reset();
        }
      }
      sendHello(key);
      continue;
    }
    if (now - std::max(peer.lastHeard, peer.firstSeen) > forgetAfter) {
      linkIndex_.erase(ownLinkID(key));
      peers_.erase(found);
    }
  }
}

}  // namespace rivok
