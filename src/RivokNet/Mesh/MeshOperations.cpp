#include <algorithm>

#include "RivokNet/Mesh/MeshNode.hpp"

namespace rivok {

// Each operation copies its arguments into one block on the node's queue;
// blocks run in call order, whether or not the node runs.

void MeshNode::updateCard(NodeCard card) {
  hop([card = std::move(card)](MeshNode& node) {
    node.card_ = card;
    std::vector<Data> linked;
    for (Peer* peer : node.activePeers()) linked.push_back(peer->key);
    for (const Data& key : linked) node.sendCard(key, true);
  });
}

void MeshNode::setLocal(std::uint8_t channel, float position, std::optional<Data> presence) {
  hop([channel, position, presence = std::move(presence)](MeshNode& node) {
    const std::uint8_t old = node.channel_;
    // A channel without presence would announce a rider who shows nothing.
    node.channel_ = presence ? channel : 0;
    node.position_ = position;
    node.presence_ = presence;
    if (channel != old) node.lastLookup_.clear();
  });
}

void MeshNode::publish(std::uint8_t topic, Data body, GossipItem::Scope scope, std::optional<Data> to) {
  hop([topic, body = std::move(body), scope, to = std::move(to)](MeshNode& node) {
    GossipItem item;
    item.topic = topic;
    item.scope = scope;
    item.channel = node.channel_;  // the channel when the block runs
    item.to = to;
    item.body = body;
    node.publishItem(item);
  });
}

void MeshNode::publish(Data signedPacket) {
  hop([packet = std::move(signedPacket)](MeshNode& node) { node.publishSigned(packet); });
}

void MeshNode::forward(Data packet, std::optional<Data> to, std::uint8_t hops) {
  hop([packet = std::move(packet), to = std::move(to), hops](MeshNode& node) {
    node.forwardItem(packet, to, hops);
  });
}

void MeshNode::setRelayBudget(std::int64_t bytesPerSecond) {
  hop([bytesPerSecond](MeshNode& node) { node.relayBudget_ = std::max<std::int64_t>(bytesPerSecond, 0); });
}

void MeshNode::connect(std::vector<Endpoint> endpoints) {
  hop([endpoints = std::move(endpoints)](MeshNode& node) { node.connectBody(endpoints, "seed"); });
}

}  // namespace rivok
