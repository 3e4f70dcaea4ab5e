#include <algorithm>
#include <charconv>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "RivokNet/Mesh/MeshNode.hpp"
#include "RivokPlatform/Time/SerialExecutor.hpp"

namespace rivok {

namespace {

constexpr std::uint16_t defaultHostPort = 6881;
constexpr std::size_t maxProbes = 2000;
constexpr std::size_t maxSelfSeen = 64;
constexpr std::int64_t exhaustedAttempts = 7;
constexpr double localCacheSeconds = 5;

/// "host", "host:port": pieces between colons, empty ones dropped; a port
/// that does not read as a UInt16 is the default. Nothing for no pieces.
std::optional<std::pair<std::string, std::uint16_t>> splitHostText(std::string_view text) {
  std::vector<std::string_view> pieces;
  while (!text.empty()) {
    const auto colon = text.find(':');
    const auto piece = text.substr(0, colon);
    if (!piece.empty()) pieces.push_back(piece);
    if (colon == std::string_view::npos) break;
    text.remove_prefix(colon + 1);
  }
  if (pieces.empty()) return std::nullopt;
  std::uint16_t port = defaultHostPort;
  if (pieces.size() > 1) {
    std::uint16_t read = 0;
    const auto [end, error] = std::from_chars(pieces[1].data(), pieces[1].data() + pieces[1].size(), read);
    if (error == std::errc() && end == pieces[1].data() + pieces[1].size()) port = read;
  }
  return std::make_pair(std::string(pieces[0]), port);
}

}  // namespace

void MeshNode::startDiscovery() {
  std::vector<Endpoint> seeds = config_.seeds;
  seeds.insert(seeds.end(), config_.cache.anchors.begin(), config_.cache.anchors.end());
  connectBody(seeds, "seed");
  if (!config_.seedHosts.empty() || config_.useDHT) {
    resolveHosts(true);
    // Begin from the cached nodes without waiting for the names.
    if (config_.useDHT) setUpDHT();
  }
  if (config_.useLAN) startLocalDiscovery();
}

// Name resolution blocks, so it runs off the queue on copies of the lists
// and posts its result back while the node still exists.
void MeshNode::resolveHosts(bool seedsToo) {
  if (!seedsToo && (!config_.useDHT || !running_)) return;
  const std::vector<std::string> seedHosts = seedsToo ? config_.seedHosts : std::vector<std::string>();
  background_([weak = weak_from_this(), queue = queue_, lookup = lookup_, seedHosts,
               routerHosts = config_.routerHosts, useDHT = config_.useDHT] {
    Resolved resolved = resolveHostTexts(lookup, seedHosts, routerHosts, useDHT);
    if (weak.expired()) return;
    queue->post([weak, resolved = std::move(resolved)] {
      auto node = weak.lock();
      if (!node) return;
      node->connectBody(resolved.seeds, "seed");
      node->routers_ = resolved.routers;
      node->setUpDHT();
    });
  });
}

MeshNode::Resolved MeshNode::resolveHostTexts(const HostLookup& lookup,
                                              const std::vector<std::string>& seedHosts,
                                              const std::vector<std::string>& routerHosts, bool useDHT) {
  Resolved out;
  for (const std::string& text : seedHosts) {
    const auto split = splitHostText(text);
    if (!split) continue;
    const auto found = lookup.resolve(split->first, split->second, AddressFamilies::both());
    out.seeds.insert(out.seeds.end(), found.begin(), found.end());
  }
  if (!useDHT) return out;
  std::vector<std::pair<std::string, std::uint16_t>> hosts;
  for (const auto& router : MainlineDHT::routers()) hosts.emplace_back(router.host, router.port);
  for (const std::string& text : routerHosts) {
    if (auto split = splitHostText(text)) hosts.push_back(std::move(*split));
  }
  std::unordered_set<Endpoint> kept;
  for (const auto& [host, port] : hosts) {
    for (const Endpoint& endpoint : lookup.resolve(host, port, AddressFamilies::both())) {
      if (kept.insert(endpoint).second) out.routers.push_back(endpoint);
    }
  }
  return out;
}

// Makes or drops a client per family as the network allows; a client that
// stays keeps its routing table.
void MeshNode::setUpDHT() {
  if (!config_.useDHT || !running_) return;
  const NetworkReach reach = transport_->reach();
  if (!reach.ipv4 && !reach.nat64) {
    dht4_.reset();
  } else if (!dht4_) {
    dht4_ = makeDHT(Endpoint::Family::v4);
  }
  if (!reach.ipv6) {
    dht6_.reset();
  } else if (!dht6_) {
    dht6_ = makeDHT(Endpoint::Family::v6);
  }
  std::vector<Endpoint> nodes;
  for (const auto* dht : {dht4_.get(), dht6_.get()}) {
    if (!dht) continue;
    const auto known = dht->knownNodes();
    nodes.insert(nodes.end(), known.begin(), known.end());
  }
  nodes.insert(nodes.end(), config_.cache.dhtNodes.begin(), config_.cache.dhtNodes.end());
  if (dht4_) dht4_->bootstrap(routers_, nodes);
  if (dht6_) dht6_->bootstrap(routers_, nodes);
  lastLookup_.clear();
}

std::unique_ptr<MainlineDHT> MeshNode::makeDHT(Endpoint::Family family) {
  const std::weak_ptr<MeshNode> weak = weak_from_this();
  auto dht = std::make_unique<MainlineDHT>(
      family, clock_,
      [weak](const Data& datagram, const Endpoint& to) {
        if (auto node = weak.lock()) node->transmit(datagram, to);
      },
      random_);
  dht->announcePort = transport_->port();
  dht->onPeers = [weak](const Data&, const std::vector<Endpoint>& peers) {
    if (auto node = weak.lock()) node->connectBody(peers, "dht");
  };
  dht->onSeen = [weak](const Endpoint& seen, const Endpoint& reporter) {
    if (auto node = weak.lock()) node->noteSelfSeen(seen, toData("dht " + reporter.description()));
  };
  return dht;
}

void MeshNode::connectBody(const std::vector<Endpoint>& endpoints, const std::string& source) {
  if (!running_) return;
  const NetworkReach reach = transport_->reach();
  std::unordered_set<Endpoint> linked;
  for (const auto& [key, peer] : peers_) {
    if (peer.linked && peer.endpoint) linked.insert(*peer.endpoint);
  }
  for (const Endpoint& endpoint : endpoints) {
    if (!endpoint.isUsable() || isOwnEndpoint(endpoint) || linked.contains(endpoint) ||
        !reach.canReach(endpoint)) {
      continue;
    }
    const auto found = probes_.find(endpoint);
    if (found != probes_.end()) {
      // A probe that ran out starts over; one still trying is left alone.
      if (found->second.attempts >= exhaustedAttempts) found->second.attempts = 0;
      continue;
    }
    if (probes_.size() >= maxProbes) continue;
    probes_.emplace(endpoint, Probe{0, 0, source});
  }
}

void MeshNode::noteSelfSeen(const Endpoint& endpoint, const Data& reporter) {
  if (endpoint.isPrivate()) return;
  if (!selfSeen_.contains(endpoint) && selfSeen_.size() >= maxSelfSeen) {
    auto fewest = selfSeen_.begin();
    for (auto it = selfSeen_.begin(); it != selfSeen_.end(); ++it) {
      if (it->second.size() < fewest->second.size()) fewest = it;
    }
    selfSeen_.erase(fewest);
  }
  selfSeen_[endpoint].insert(reporter);
}

// A lone report stands while it is its family's only one; once reports
// disagree, an endpoint needs two reporters.
std::vector<Endpoint> MeshNode::publicEndpoints() const {
  std::vector<Endpoint> out;
  for (const auto family : {Endpoint::Family::v4, Endpoint::Family::v6}) {
    const std::pair<const Endpoint, std::set<Data>>* best = nullptr;
    std::size_t count = 0;
    for (const auto& entry : selfSeen_) {
      if (entry.first.family() != family) continue;
      ++count;
      if (!best || entry.second.size() > best->second.size()) best = &entry;
    }
    if (best && (best->second.size() >= 2 || count == 1)) out.push_back(best->first);
  }
  return out;
}

const std::vector<Endpoint>& MeshNode::localEndpoints() {
  const double now = clock_();
  if (now - localCache_.at > localCacheSeconds) {
    localCache_.at = now;
    localCache_.endpoints = transport_->localEndpoints();
  }
  return localCache_.endpoints;
}

bool MeshNode::isOwnEndpoint(const Endpoint& endpoint) {
  if (endpoint.port == transport_->port() && endpoint.isLoopback()) return true;
  const auto& local = localEndpoints();
  if (std::find(local.begin(), local.end(), endpoint) != local.end()) return true;
  const auto seen = publicEndpoints();
  return std::find(seen.begin(), seen.end(), endpoint) != seen.end();
}

std::vector<Endpoint> MeshNode::advertisedAddresses() {
  std::vector<Endpoint> out = publicEndpoints();
  const auto& local = localEndpoints();
  const auto addFirst = [&](Endpoint::Family family) {
    const auto found = std::find_if(local.begin(), local.end(), [family](const Endpoint& endpoint) {
      return endpoint.family() == family;
    });
    if (found != local.end() && std::find(out.begin(), out.end(), *found) == out.end()) out.push_back(*found);
  };
  addFirst(Endpoint::Family::v6);
  addFirst(Endpoint::Family::v4);
  if (out.size() > Handshake::maxAddresses) out.resize(Handshake::maxAddresses);
  return out;
}

std::string MeshNode::localServiceName() {
  return "rivok-" + identity_.shortID() + "-" + std::to_string(randomBelow(10000));
}

// Rejection sampling: no bias towards small values.
std::uint64_t MeshNode::randomBelow(std::uint64_t bound) {
  const std::uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
  while (true) {
    const std::uint64_t draw = random_();
    if (draw < limit) return draw % bound;
  }
}

std::optional<Data> MeshNode::sign(const GossipItem& item, const Identity& identity, std::uint64_t time,
                                   CryptoChecks checks) {
  return Wire::seal(Wire::SignedKind::item, item.encoded(), identity, time, checks);
}

}  // namespace rivok
