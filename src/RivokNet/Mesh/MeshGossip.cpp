#include <algorithm>

#include "RivokNet/Mesh/MeshNode.hpp"

// Gossip items: publishing our own, forwarding the application's, accepting
// what linked peers send, and spreading each item to the peers it concerns.
// Acceptance checks cheapest first: a known id costs one hash, and no
// signature is checked until every budget has agreed to pay for it.

namespace rivok {

namespace {

constexpr std::size_t maxItemPacket = 16384;
constexpr std::uint8_t publishedHops = 3;
constexpr double emptyGossipPoints = 5;
constexpr double unreadableItemPoints = 20;
constexpr double forgedItemPoints = 50;

/// One hop byte, then the packet: built once, sent unchanged to every peer.
Data gossipPayload(std::uint8_t hops, ByteView packet) {
  Data payload;
  payload.reserve(1 + packet.size());
  payload.push_back(hops);
  payload.insert(payload.end(), packet.begin(), packet.end());
  return payload;
}

}  // namespace

MeshNode::ItemScope MeshNode::effectiveScope(const GossipItem& item) const {
  const GossipItem::Scope rule = config_.topicRule(item.topic).scope;
  const auto both = [&](GossipItem::Scope flag) { return item.scope.contains(flag) && rule.contains(flag); };
  return {both(GossipItem::Scope::everywhere()), both(GossipItem::Scope::durable())};
}

bool MeshNode::bodyTooLong(const GossipItem& item) const {
  return config_.topicRule(item.topic).maxBody < static_cast<std::int64_t>(item.body.size());
}

bool MeshNode::offerToStore(const Data& id, const Data& packet, const GossipItem& item, std::uint64_t time,
                            const Data& writer) {
  const ItemScope scope = effectiveScope(item);
  return store_.insert(id, packet, item.channel, scope.everywhere, scope.durable, time, wall_(), writer);
}

void MeshNode::publishItem(const GossipItem& item) {
  if (!running_ || bodyTooLong(item)) return;
  const std::uint64_t time = wallMillis();
  const auto packet = sign(item, identity_, time, checks_);
  if (!packet) return;  // nothing unsigned ever leaves
  const Data& own = identity_.publicKey();
  offerToStore(GossipStore::id(*packet), *packet, item, time, own);
  spread(*packet, item, publishedHops, std::nullopt, own);
}

void MeshNode::publishSigned(const Data& packet) {
  if (!running_ || packet.size() > maxItemPacket) return;
  const auto read = Wire::peek(packet);
  if (!read || read->kind != Wire::SignedKind::item || read->sender != identity_.publicKey()) return;
  const auto item = GossipItem::decode(read->payload);
  if (!item || bodyTooLong(*item) || !Wire::verify(*read, checks_)) return;
  offerToStore(GossipStore::id(packet), packet, *item, read->time, read->sender);
  spread(packet, *item, publishedHops, std::nullopt, read->sender);
}

void MeshNode::forwardItem(const Data& packet, const std::optional<Data>& to, std::uint8_t hops) {
  if (!running_) return;
  const auto opened = GossipItem::open(packet, checks_);
  if (!opened) return;
  const Data payload = gossipPayload(std::min(hops, publishedHops), packet);
  if (to) {
    sendLink(Wire::LinkKind::gossip, payload, *to);
    return;
  }
  const bool everywhere = effectiveScope(opened->item).everywhere;
  std::vector<Data> targets;
  for (const auto& [key, peer] : peers_) {
    if (!peer.linked || key == opened->writer) continue;
    const bool observer = peer.card && peer.card->role == NodeRole::observer;
    if (!everywhere && peer.channel != channel_ && !observer) continue;
    targets.push_back(key);
  }
  for (const Data& key : targets) sendLink(Wire::LinkKind::gossip, payload, key);
}

void MeshNode::acceptGossip(ByteView payload, const Data& from) {
  const double now = clock_();
  Defences& d = defences_;
  if (payload.empty()) {
    strike(from, emptyGossipPoints, now);
    return;
  }
  const std::uint8_t hops = payload[0];
  const ByteView packet = payload.subspan(1);
  if (packet.size() > maxItemPacket) return;
  const Data id = GossipStore::id(packet);
  if (store_.contains(id)) return;

  const auto read = Wire::peek(packet);
  std::optional<GossipItem> item;
  if (read && read->kind == Wire::SignedKind::item) item = GossipItem::decode(read->payload);
  if (!item) {
    strike(from, unreadableItemPoints, now);
    return;
  }
  if (bodyTooLong(*item)) {
    d.stats.itemsRefused += 1;
    return;
  }
  const Data& writer = read->sender;
  if (writer == identity_.publicKey()) return;
  const auto muted = d.muted.find(writer);
  if (muted != d.muted.end() && muted->second > now) {
    d.stats.itemsRefused += 1;
    return;
  }
  if (!d.writers.peek(writer, now)) {
    writerOverBudget(writer, read->time, now);
    return;
  }
  if (!d.linkItems.take(from, 1, now) || !d.itemChecks.take(1, now)) {
    d.stats.itemsRefused += 1;
    return;
  }
  if (!Wire::verify(*read, checks_)) {
    strike(from, forgedItemPoints, now);
    return;
  }
  if (!d.writers.take(writer, 1, now)) {
    writerOverBudget(writer, read->time, now);
    return;
  }
  const Data raw(packet.begin(), packet.end());
  if (!offerToStore(id, raw, *item, read->time, writer)) return;
  archiveItem(raw, *item, from);

  if (item->to && *item->to == identity_.publicKey()) {
    if (onEvent) onEvent(MeshEvent{MeshEvent::Item{writer, *item, read->time, raw}});
    return;
  }
  if (!item->to && onEvent) onEvent(MeshEvent{MeshEvent::Item{writer, *item, read->time, raw}});
  if (hops != 0)
    spread(raw, *item, static_cast<std::uint8_t>(std::min(hops, publishedHops) - 1), from, writer);
}

void MeshNode::spread(const Data& packet, const GossipItem& item, std::uint8_t hops,
                      const std::optional<Data>& from, const Data& writer) {
  const Data payload = gossipPayload(hops, packet);
  if (item.to) {
    const auto addressee = peers_.find(*item.to);
    if (addressee != peers_.end() && addressee->second.linked) {
      sendLink(Wire::LinkKind::gossip, payload, *item.to);
      return;
    }
  }
  const bool everywhere = effectiveScope(item).everywhere;
  std::vector<Data> targets;
  for (const auto& [key, peer] : peers_) {
    if (!peer.linked || (from && key == *from) || key == writer) continue;
    const bool notPeer = peer.card && peer.card->role != NodeRole::peer;
    if (everywhere || notPeer || peer.channel == item.channel) targets.push_back(key);
  }
  for (const Data& key : targets) sendLink(Wire::LinkKind::gossip, payload, key);
}

}  // namespace rivok
