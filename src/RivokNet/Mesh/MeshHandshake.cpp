#include <algorithm>
#include <cmath>

#include "RivokNet/Mesh/MeshNode.hpp"

// Hello and welcome: agreeing a link key with a peer and learning its card.

namespace rivok {

namespace {

// A padded hello fills its datagram up to this payload at most, so that with
// the signed packet around it the datagram stays within 1200 bytes.
constexpr std::size_t paddedPayloadCap = Wire::maxPacket - Wire::signedOverhead;
constexpr std::size_t paddingOverFull = 128;
constexpr float nearDistance = 600;

}  // namespace

Handshake MeshNode::ownHandshake(const LinkExchange& exchange, bool withheld) {
  Handshake h;
  h.card = card_;
  h.exchange = exchange.publicKey();
  h.linkSalt = linkSalt_;
  h.channel = channel_;
  if (channel_ != 0) h.position = position_;
  h.relays = offersRelays();
  h.addresses = advertisedAddresses();
  h.withheld = withheld;
  // A server announces itself; a node with a policy but no server role is a
  // client, whose frames servers then take.
  h.archives = config_.archive.has_value() && config_.archives;
  h.ledgerClient = config_.archive.has_value() && !config_.archives;
  return h;
}

std::optional<Data> MeshNode::makeHello(bool padded, const std::optional<Data>& cookie,
                                        const std::optional<LinkExchange>& exchange, bool profile) {
  const std::uint64_t time = wallMillis();
  Handshake h = ownHandshake(exchange ? *exchange : *exchange_, !profile && !actAsVersion09_);
  h.cookie = cookie;
  Data payload = h.encoded();
  if (padded) {
    // As large as the welcome with a full card could be, so that the
    // receiver may answer without a cookie.
    Handshake full = h;
    full.withheld = false;
    const std::size_t target = std::min(full.encoded().size() + paddingOverFull, paddedPayloadCap);
    if (payload.size() < target) payload.resize(target, 0);
  }
  return Wire::seal(Wire::SignedKind::hello, payload, identity_, time, checks_);
}

LinkExchange MeshNode::freshExchange() {
  Data raw;
  while (raw.size() < 32) appendBE<std::uint64_t>(raw, random_());
  auto key = crypto::X25519PrivateKey::fromRaw(raw);
  return key ? LinkExchange(std::move(*key)) : LinkExchange();
}

LinkExchange MeshNode::exchangeKey(const Data& key) {
  if (actAsVersion09_) return *exchange_;
  const auto found = peers_.find(key);
  if (found != peers_.end() && found->second.exchange) return *found->second.exchange;
  LinkExchange made = freshExchange();
  if (found != peers_.end()) found->second.exchange = made;
  return made;
}

bool MeshNode::sendsProfile(const Data& key, bool force) const {
  if (actAsVersion09_) return true;
  const auto found = peers_.find(key);
  if (found == peers_.end()) return false;
  if (force) return true;
  return found->second.linked && !found->second.withholds;
}

std::optional<LinkSecret> MeshNode::linkSecret(const Peer& peer, const Data& theirExchange,
                                               const LinkExchange& mine) const {
  if (peer.secret && peer.theirExchange == theirExchange && peer.secretMine == mine.publicKey()) {
    return peer.secret;
  }
  return LinkSecret::derive(mine, theirExchange, identity_.publicKey(), peer.key);
}

void MeshNode::learnCard(const Handshake& handshake, Peer& peer) const {
  peer.archives = handshake.archives;
  peer.ledgerClient = handshake.ledgerClient;
  if (handshake.withheld && !actAsVersion09_) {
    peer.withholds = true;
    NodeCard card = handshake.card;
    card.profile = peer.card ? peer.card->profile : Data();
    peer.card = std::move(card);
  } else {
    peer.card = handshake.card;
  }
}

void MeshNode::noteRecentKey(const Data& key, std::vector<Data>& keys) {
  std::erase(keys, key);
  keys.insert(keys.begin(), key);
  if (keys.size() >= 5) keys.pop_back();
}

std::string MeshNode::freshSource(const Endpoint& from, const std::optional<Data>& relayKey,
                                  bool hello) const {
  if (relayKey) return "relay";
  if (from.isPrivate()) return "lan";
  if (hello) return "inbound";
  const auto probe = probes_.find(from);
  return probe != probes_.end() ? probe->second.source : "seed";
}

bool MeshNode::observerLimitReached() const {
  std::int64_t observers = 0;
  for (const auto& [key, peer] : peers_) {
    if (peer.linked && peer.card && peer.card->role == NodeRole::observer) ++observers;
  }
  const std::int64_t limit = config_.maxObservers * (card_.role == NodeRole::relay ? 4 : 1);
  return observers >= limit;
}

float MeshNode::ringDistance(float a, float b, std::uint8_t channel) const {
  float d = std::fabs(a - b);
  const auto loop = config_.loopLength ? config_.loopLength(channel) : std::nullopt;
  if (loop && *loop > 0) {
    const float m = std::fmod(d, *loop);
    d = std::min(m, *loop - m);
  }
  return d;
}

bool MeshNode::isNear(const Peer& peer) const {
  return channel_ != 0 && peer.channel == channel_ &&
         ringDistance(position_, peer.position, channel_) < nearDistance;
}

std::uint32_t MeshNode::ownLinkID(const Data& key) const {
  return linkID(linkSalt_, identity_.publicKey(), key);
}

std::uint32_t MeshNode::theirLinkID(std::uint32_t salt, const Data& key) const {
  return linkID(salt, key, identity_.publicKey());
}

void MeshNode::handleHello(const Wire::Signed& packet, const Handshake& h, const Endpoint& from,
                           const std::optional<Data>& relayKey) {
  const double now = clock_();
  const Data& sender = packet.sender;
  const auto existing = peers_.find(sender);
  const bool fresh = existing == peers_.end();
  Peer peer = fresh ? Peer(sender, freshSource(from, relayKey, true), now) : existing->second;

  if (!peer.linked) {
    if (h.card.role == NodeRole::observer && card_.role != NodeRole::observer) {
      if (observerLimitReached()) return;
    } else {
      std::int64_t limit = config_.maxLinks;
      if (channel_ != 0 && h.channel == channel_ && h.position &&
          ringDistance(position_, *h.position, channel_) < nearDistance) {
        limit *= 2;
      }
      const auto active = static_cast<std::int64_t>(activePeers().size());
      if (active >= limit + 10 && !peer.wanted && card_.role != NodeRole::relay) return;
    }
  }

  const LinkExchange mine = actAsVersion09_ ? *exchange_ : peer.exchange ? *peer.exchange : freshExchange();
  peer.exchange = mine;
  const auto secret = linkSecret(peer, h.exchange, mine);
  if (!secret) return;
  const Data minePublic = mine.publicKey();

  const bool onRoute = peer.linked && (relayKey || (peer.endpoint == from && !peer.relay));

  learnCard(h, peer);
  peer.relays = h.relays;
  peer.channel = h.channel;
  if (h.position) peer.position = *h.position;

  std::vector<Endpoint> addresses;
  if (!relayKey && !peer.linked) addresses.push_back(from);
  addresses.insert(addresses.end(), h.addresses.begin(), h.addresses.end());
  mergeEndpoints(addresses, peer, !relayKey && from.isPrivate());

  const std::uint32_t theirs = theirLinkID(h.linkSalt, sender);
  const bool sameKeys = peer.theirExchange == h.exchange && peer.secretMine == minePublic;
  if (peer.linked) {
    if (!sameKeys) peer.pending = Peer::PendingLink{*secret, h.exchange, theirs, minePublic};
  } else {
    if (!sameKeys) {
      peer.window = ReplayWindow();
      peer.presenceCounter = 0;
    }
    peer.secret = *secret;
    peer.secretMine = minePublic;
    peer.theirExchange = h.exchange;
    peer.theirLink = theirs;
    peer.pending.reset();
    if (relayKey) {
      peer.relay = *relayKey;
      noteRecentKey(*relayKey, peer.via);
    }
  }
  peer.exchangeSent = true;

  bool profile;
  if (onRoute) {
    profile = true;
    peer.cardSent = true;
  } else if (peer.withholds) {
    profile = false;
  } else {
    profile = peer.linked;
    peer.cardSent = peer.linked;
  }

  linkIndex_[ownLinkID(sender)] = sender;
  peers_.insert_or_assign(sender, peer);
  if (fresh) noteProvisional(sender);

  Handshake welcome = ownHandshake(mine, !profile && !actAsVersion09_);
  welcome.echo = packet.time;
  if (!relayKey) welcome.seen = from;
  const auto sealed =
      Wire::seal(Wire::SignedKind::welcome, welcome.encoded(), identity_, wallMillis(), checks_);
  if (!sealed) return;
  if (relayKey) {
    sendViaRelay(*sealed, sender, *relayKey);
  } else {
    transmit(*sealed, from);
  }
}

void MeshNode::handleWelcome(const Wire::Signed& packet, const Handshake& h, const Endpoint& from,
                             const std::optional<Data>& relayKey) {
  const double now = clock_();
  const Data& sender = packet.sender;
  const std::optional<Endpoint> source = relayKey ? std::nullopt : std::optional<Endpoint>(from);
  auto logged = hellos_.take(h.echo, source, now);
  if (!logged) return;
  const auto existing = peers_.find(sender);
  Peer peer =
      existing == peers_.end() ? Peer(sender, freshSource(from, relayKey, false), now) : existing->second;
  const bool wasLinked = peer.linked;

  if (!wasLinked && h.card.role == NodeRole::observer && card_.role != NodeRole::observer &&
      observerLimitReached()) {
    return;
  }

  learnCard(h, peer);
  peer.relays = h.relays;
  peer.channel = h.channel;
  if (h.position) peer.position = *h.position;

  const Data loggedPublic = logged->exchange.publicKey();
  if (peer.exchange && peer.exchangeSent && peer.exchange->publicKey() != loggedPublic) {
    // It answers a hello made with a key this node no longer uses.
    std::vector<Endpoint> addresses;
    if (!relayKey && !wasLinked) addresses.push_back(from);
    mergeEndpoints(addresses, peer, from.isPrivate());
    peers_.insert_or_assign(sender, peer);
    if (!wasLinked) sendHello(sender);
    return;
  }
  peer.exchange = logged->exchange;
  peer.exchangeSent = true;
  const auto secret = linkSecret(peer, h.exchange, logged->exchange);
  if (!secret) return;

  std::vector<Endpoint> addresses;
  if (!relayKey) addresses.push_back(from);
  addresses.insert(addresses.end(), h.addresses.begin(), h.addresses.end());
  mergeEndpoints(addresses, peer, !relayKey && from.isPrivate());

  const bool sameKeys = peer.theirExchange == h.exchange && peer.secretMine == loggedPublic;
  if (!(wasLinked && sameKeys)) {
    if (!sameKeys) {
      peer.window = ReplayWindow();
      peer.presenceCounter = 0;
    }
    peer.secret = *secret;
    peer.secretMine = loggedPublic;
    peer.theirExchange = h.exchange;
    peer.theirLink = theirLinkID(h.linkSalt, sender);
    peer.pending.reset();
    if (!wasLinked) peer.linkedAt = now;
  }
  peer.linked = true;
  peer.attempts = 0;
  peer.lastHeard = now;
  defences_.provisional.erase(sender);

  if (relayKey) {
    if (!wasLinked || !peer.endpoint) {
      peer.relay = *relayKey;
      noteRecentKey(*relayKey, peer.via);
    }
  } else {
    noteDirect(from, peer, now);
    if (h.seen) noteSelfSeen(*h.seen, sender);
  }

  linkIndex_[ownLinkID(sender)] = sender;
  peers_.insert_or_assign(sender, peer);
  handlePong(sender, h.echo, packet.time);
  sendPing(sender);
  if (!peers_.at(sender).cardSent) sendCard(sender, false);
  if (!wasLinked) {
    if (onEvent) onEvent(MeshEvent{MeshEvent::Joined{sender}});
    sendPeers(sender);
  }
}

}  // namespace rivok
