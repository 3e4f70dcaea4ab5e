#include <algorithm>
#include <cmath>

#include "RivokNet/Mesh/MeshNode.hpp"
#include "RivokPlatform/Crypto/Crypto.hpp"

// What strangers, peers and writers can make this node do: greetings and
// their cookies, link-frame budgets, writer mutes, strikes and bans.

namespace rivok {

namespace {

constexpr double banSeconds = 600;
constexpr double banPoints = 100;
constexpr double busySeconds = 10;
constexpr double cookieKeyPeriod = 60;
constexpr double heldCookieLife = 50;
constexpr std::size_t heldCookiesThinned = 1024;
constexpr double provisionalLife = 60;
constexpr std::size_t provisionalPeer = 512;
constexpr std::size_t provisionalOther = 4096;
constexpr double tidyPeriod = 10;
constexpr std::size_t maxProfile = 1024;
constexpr std::int64_t writerDropsToMute = 30;
constexpr double writerDropWindow = 120;
constexpr double staleItemSeconds = 30;

bool bannedAt(const std::map<Data, double>& banned, const Data& key, double now) {
  const auto found = banned.find(key);
  return found != banned.end() && found->second > now;
}

}  // namespace

MeshNode::Defences::Defences() : cookieKey(crypto::randomBytes(32)), oldCookieKey(crypto::randomBytes(32)) {}

Data MeshNode::randomKey() {
  Data key;
  while (key.size() < 32) appendBE<std::uint64_t>(key, random_());
  return key;
}

void MeshNode::resetDefenceBudgets() {
  const double f = card_.role == NodeRole::peer ? 1 : 10;
  const double now = clock_();
  defences_.greetBudget = TokenBucket(20 * f, 40 * f, now);
  defences_.cookieBudget = TokenBucket(200 * f, 200 * f, now);
  defences_.greetOutBudget = TokenBucket(60 * f, 120 * f, now);
  defences_.itemChecks = TokenBucket(300 * f, 600 * f, now);
  defences_.cookieKeyAt = now;
}

// Cheapest checks first; the signature is checked by the caller only after
// this admits the greeting.
bool MeshNode::admitGreeting(const Wire::Signed& packet, const Handshake& handshake, const Endpoint& from,
                             const std::optional<Data>& relayKey, std::size_t length) {
  Defences& d = defences_;
  const double now = clock_();
  if (bannedAt(d.banned, packet.sender, now)) return false;
  if (handshake.card.network != config_.network) return false;
  const int bits = static_cast<int>(std::clamp<std::int64_t>(config_.powBits, 0, 256));
  if (!Identity::checkWork(packet.sender, handshake.card.pow, bits)) return false;
  if (handshake.card.profile.size() > maxProfile) return false;
  if (!d.greetFromKey.take(packet.sender, 1, now)) {
    d.stats.greetingsRefused += 1;
    return false;
  }
  if (packet.kind == Wire::SignedKind::welcome) {
    return hellos_.match(handshake.echo, relayKey ? std::nullopt : std::optional<Endpoint>(from), now)
        .has_value();
  }
  if (relayKey) {
    if (d.greetBudget.take(1, now)) {
      d.stats.greetingsAnswered += 1;
      return true;
    }
    d.stats.greetingsRefused += 1;
    return false;
  }
  const auto known = peers_.find(packet.sender);
  if (known != peers_.end() && known->second.linked && known->second.endpoint == from) return true;
  if (!from.isPrivate() && !sentTo_.contains(from)) unsolicitedAt_ = now;
  if (!d.greetFromEndpoint.take(from, 1, now) || !d.greetFromHost.take(from.site(), 1, now)) {
    d.stats.greetingsRefused += 1;
    return false;
  }
  if (handshake.cookie && (*handshake.cookie == cookie(from, packet.sender, d.cookieKey) ||
                           *handshake.cookie == cookie(from, packet.sender, d.oldCookieKey))) {
    d.stats.greetingsAnswered += 1;
    return true;
  }
  if (now >= d.busyUntil) {
    if (d.greetBudget.take(1, now)) {
      const bool isKnown = known != peers_.end() && known->second.linked && !known->second.withholds;
      if (welcomeSize(packet.time, from, isKnown) <= length) {
        d.stats.greetingsAnswered += 1;
        return true;
      }
    } else {
      d.busyUntil = now + busySeconds;
    }
  }
  if (!d.cookieBudget.take(1, now)) return false;
  transmit(Wire::cookie(cookie(from, packet.sender, d.cookieKey), packet.time), from);
  d.stats.cookiesSent += 1;
  return false;
}

void MeshNode::handleCookie(const Data& bytes, const Endpoint& from) {
  Defences& d = defences_;
  const double now = clock_();
  const auto packet = Wire::readCookie(bytes);
  if (!packet) return;
  auto logged = hellos_.take(packet->echo, from, now);
  if (!logged) return;
  if (d.cookiesHeld.size() > heldCookiesThinned) {
    std::erase_if(d.cookiesHeld,
                  [now](const auto& entry) { return now - entry.second.at >= heldCookieLife; });
  }
  d.cookiesHeld[from] = {packet->cookie, now};
  const auto answered = d.cookieAnswered.find(from);
  if (answered != d.cookieAnswered.end() && now - answered->second <= 1) return;
  bool force = false;
  if (logged->peer) {
    const auto found = peers_.find(*logged->peer);
    force = found != peers_.end() && found->second.linked && found->second.endpoint == from;
  }
  if (!greetingAllowed(from, force)) return;
  d.cookieAnswered[from] = now;
  const bool profile = logged->peer ? sendsProfile(*logged->peer, force) : false;
  const auto hello = makeHello(true, packet->cookie, logged->exchange, profile);
  if (!hello) return;
  noteHelloSent(*hello, from, logged->exchange, logged->peer, profile);
  transmit(*hello, from);
}

Data MeshNode::cookie(const Endpoint& endpoint, const Data& sender, const Data& key) {
  Data message = endpoint.compact();
  message.reserve(50);
  message.insert(message.end(), sender.begin(), sender.end());
  Data mac = crypto::hmacSha256(key, message);
  mac.resize(Wire::cookieSize);
  return mac;
}

std::size_t MeshNode::welcomeSize(std::uint64_t echo, const Endpoint& seen, bool known) {
  Handshake welcome = ownHandshake(*exchange_, !known && !actAsVersion09_);
  welcome.echo = echo;
  welcome.seen = seen;
  return Wire::signedOverhead + welcome.encoded().size();
}

bool MeshNode::greetingAllowed(const Endpoint& endpoint, bool force) {
  if (force) return true;
  const double now = clock_();
  if (defences_.greetTo.take(endpoint, 1, now) && defences_.greetOutBudget.take(1, now)) return true;
  defences_.stats.greetingsHeld += 1;
  return false;
}

std::optional<Data> MeshNode::heldCookie(const Endpoint& endpoint) const {
  const auto found = defences_.cookiesHeld.find(endpoint);
  if (found == defences_.cookiesHeld.end() || clock_() - found->second.at >= heldCookieLife)
    return std::nullopt;
  return found->second.cookie;
}

void MeshNode::noteProvisional(const Data& key) {
  auto& provisional = defences_.provisional;
  provisional[key] = clock_();
  const std::size_t cap = card_.role == NodeRole::peer ? provisionalPeer : provisionalOther;
  if (provisional.size() <= cap) return;
  const auto oldest = std::min_element(provisional.begin(), provisional.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
  const Data evicted = oldest->first;
  dropProvisional(evicted);
}

void MeshNode::dropProvisional(const Data& key) {
  defences_.provisional.erase(key);
  const auto found = peers_.find(key);
  if (found == peers_.end() || found->second.linked) return;
  linkIndex_.erase(ownLinkID(key));
  peers_.erase(found);
}

bool MeshNode::admitLinkFrame(const Data& key, Wire::LinkKind kind, ByteView payload, double now) {
  Defences& d = defences_;
  if (bannedAt(d.banned, key, now)) return false;
  if (kind == Wire::LinkKind::relayed) {
    if (payload.size() < 33) return false;
    if (!d.relayedVia.take(key, 1, now)) return false;
    return d.relayedFrom.take(Data(payload.begin(), payload.begin() + 32), 1, now);
  }
  if (kind == Wire::LinkKind::gossip) return d.linkGossip.take(key, 1, now);
  if (Wire::isLedger(kind)) {
    const auto found = peers_.find(key);
    if (found == peers_.end() || !(found->second.archives || found->second.ledgerClient)) return false;
  }
  if (d.linkPackets.take(key, 1, now)) return true;
  strike(key, 0.2, now);
  return false;
}

void MeshNode::strike(const Data& key, double points, double now) {
  Defences& d = defences_;
  const auto stored = d.scores.find(key);
  const Defences::Score before = stored != d.scores.end() ? stored->second : Defences::Score{0, now};
  const double total = points + std::max(0.0, before.points - (now - before.at));
  if (total < banPoints) {
    d.scores[key] = {total, now};
    return;
  }
  d.scores.erase(key);
  d.banned[key] = now + banSeconds;
  d.stats.peersBanned += 1;
  const auto found = peers_.find(key);
  if (found != peers_.end() && found->second.linked) sendLink(Wire::LinkKind::bye, ByteView(), key);
  dropLink(key, false);
  linkIndex_.erase(ownLinkID(key));
  peers_.erase(key);
  seats_.erase(key);
}

void MeshNode::writerOverBudget(const Data& writer, std::uint64_t time, double now) {
  Defences& d = defences_;
  d.stats.itemsRefused += 1;
  if (std::abs(wall_() - static_cast<double>(time) / 1000) >= staleItemSeconds) return;
  auto [it, added] = d.writerDrops.try_emplace(writer, Defences::Drops{0, now});
  if (!added && now - it->second.since > writerDropWindow) it->second = {0, now};
  it->second.count += 1;
  if (it->second.count < writerDropsToMute) return;
  d.writerDrops.erase(it);
  d.muted[writer] = now + banSeconds;
  d.stats.writersMuted += 1;
  const auto found = peers_.find(writer);
  if (found != peers_.end() && found->second.linked) strike(writer, banPoints, now);
}

void MeshNode::tidyDefences(double now) {
  Defences& d = defences_;
  if (now - d.cookieKeyAt > cookieKeyPeriod) {
    d.oldCookieKey = std::move(d.cookieKey);
    d.cookieKey = randomKey();
    d.cookieKeyAt = now;
  }
  if (now - d.lastTidy <= tidyPeriod) return;
  d.lastTidy = now;
  std::vector<Data> expired;
  for (const auto& [key, at] : d.provisional) {
    if (now - at > provisionalLife) expired.push_back(key);
  }
  for (const Data& key : expired) dropProvisional(key);
  std::erase_if(d.banned, [now](const auto& entry) { return entry.second <= now; });
  std::erase_if(d.muted, [now](const auto& entry) { return entry.second <= now; });
  std::erase_if(d.scores, [now](const auto& entry) { return entry.second.points <= now - entry.second.at; });
  std::erase_if(d.writerDrops,
                [now](const auto& entry) { return now - entry.second.since >= writerDropWindow; });
  std::erase_if(d.cookiesHeld, [now](const auto& entry) { return now - entry.second.at >= heldCookieLife; });
  std::erase_if(d.cookieAnswered, [now](const auto& entry) { return now - entry.second >= 5; });
  d.greetFromEndpoint.tidy(now);
  d.greetFromHost.tidy(now);
  d.greetFromKey.tidy(now);
  d.greetTo.tidy(now);
  d.linkPackets.tidy(now);
  d.linkGossip.tidy(now);
  d.linkItems.tidy(now);
  d.relayedFrom.tidy(now);
  d.relayedVia.tidy(now);
  d.relayGreetings.tidy(now);
  d.relayReplies.tidy(now);
  d.writers.tidy(now);
}

}  // namespace rivok
