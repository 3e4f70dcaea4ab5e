#include <algorithm>
#include <cmath>

#include "RivokNet/Mesh/MeshNode.hpp"

// The network cache handed to the owner: DHT nodes and well-reachable,
// relay-capable peers to start from next time.

namespace rivok {

namespace {

constexpr std::size_t cachedAnchors = 24;
constexpr double unmeasuredRTT = 9;

}  // namespace

void MeshNode::updateCache(double) {
  if (!onCache) return;
  std::vector<Endpoint> dhtNodes;
  for (const MainlineDHT* dht : {dht4_.get(), dht6_.get()}) {
    if (!dht) continue;
    const std::vector<Endpoint> known = dht->knownNodes();
    dhtNodes.insert(dhtNodes.end(), known.begin(), known.end());
  }

  struct Anchor {
    bool notRelay;
    double rtt;
    Endpoint endpoint;
  };
  std::vector<Anchor> candidates;
  for (const auto& [key, peer] : peers_) {
    if (!peer.linked || peer.relay || !peer.endpoint || !peer.endpoint->isGlobal() || !peer.relays) continue;
    // A time that is not finite would break the order; it counts as unmeasured.
    const double rtt = peer.rtt && std::isfinite(*peer.rtt) ? *peer.rtt : unmeasuredRTT;
    candidates.push_back({!(peer.card && peer.card->role == NodeRole::relay), rtt, *peer.endpoint});
  }
  std::stable_sort(candidates.begin(), candidates.end(), [](const Anchor& a, const Anchor& b) {
    return a.notRelay != b.notRelay ? b.notRelay : a.rtt < b.rtt;
  });
  if (candidates.size() > cachedAnchors) candidates.resize(cachedAnchors);
  std::vector<Endpoint> anchors;
  for (const Anchor& anchor : candidates) anchors.push_back(anchor.endpoint);

  if (dhtNodes.empty() && anchors.empty()) return;
  // A list left empty this time is handed on as the node got it.
  if (dhtNodes.empty()) dhtNodes = config_.cache.dhtNodes;
  if (anchors.empty()) anchors = config_.cache.anchors;
  onCache(NetCache{std::move(dhtNodes), std::move(anchors)});
}

}  // namespace rivok
