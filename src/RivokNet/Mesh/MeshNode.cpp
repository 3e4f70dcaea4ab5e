#include "RivokNet/Mesh/MeshNode.hpp"

#include <algorithm>
#include <cmath>
#include <thread>
#include <utility>

#include "RivokNet/Core/NetSimulation.hpp"
#include "RivokPlatform/Crypto/Crypto.hpp"
#include "RivokPlatform/Numeric/NumericCast.hpp"
#include "RivokPlatform/Time/SerialExecutor.hpp"

namespace rivok {

namespace {

constexpr double tickPeriod = 0.05;
constexpr double neverStamp = -1e9;
// Gossip store sizes: a peer holds what its rides need, observers and relays
// ten times as much.
constexpr double storeKeep = 1200;
constexpr double storeBucket = 30;
constexpr std::int64_t peerStoreEntries = 5000;
constexpr std::int64_t peerStoreBytes = 4'000'000;
constexpr std::int64_t bigStoreEntries = 50000;
constexpr std::int64_t bigStoreBytes = 40'000'000;

GossipStore freshStore(NodeRole role) {
  GossipStore store(storeKeep, storeBucket);
  store.maxAhead = 120;
  store.maxPerWriter = 100;
  const bool big = role != NodeRole::peer;
  store.maxEntries = big ? bigStoreEntries : peerStoreEntries;
  store.maxBytes = big ? bigStoreBytes : peerStoreBytes;
  return store;
}

MainlineDHT::Stats statsOf(const std::unique_ptr<MainlineDHT>& dht) {
  return dht ? dht->stats() : MainlineDHT::Stats{};
}

}  // namespace

std::shared_ptr<MeshNode> MeshNode::create(Identity identity, NodeCard card, MeshConfig config, Seconds clock,
                                           Seconds wall, Options options) {
  if (!options.queue) {
    options.queue = std::make_shared<SerialExecutor>("rivoknet.node");
    options.queue->start();
  }
  if (!options.transport) {
    // Throws NetError: then there is no node.
    options.transport = std::make_shared<UDPSocket>(config.port, *options.queue);
  }
  if (!options.random) options.random = &MainlineDHT::secureRandom;
  if (!options.background) {
    options.background = [](Task job) { std::thread(std::move(job)).detach(); };
  }
  return std::shared_ptr<MeshNode>(new MeshNode(std::move(identity), std::move(card), std::move(config),
                                                std::move(clock), std::move(wall), std::move(options)));
}

MeshNode::MeshNode(Identity identity, NodeCard card, MeshConfig config, Seconds clock, Seconds wall,
                   Options options)
    : identity_(std::move(identity)),
      config_(std::move(config)),
      queue_(std::move(options.queue)),
      transport_(std::move(options.transport)),
      clock_(std::move(clock)),
      wall_(std::move(wall)),
      lookup_(std::move(options.lookup)),
      background_(std::move(options.background)),
      random_(std::move(options.random)),
      checks_(cryptoChecksFor(*transport_)),
      card_(std::move(card)),
      store_(freshStore(NodeRole::peer)),
      relayBudget_(config_.relayBudget),
      snapshotBox_(MeshSnapshot()) {
  Data raw;
  while (raw.size() < 32) appendBE<std::uint64_t>(raw, random_());
  auto key = crypto::X25519PrivateKey::fromRaw(raw);
  exchange_.emplace(key ? std::move(*key) : crypto::X25519PrivateKey::generate());
  linkSalt_ = static_cast<std::uint32_t>(randomBelow(0xFFFFFFFFULL)) + 1;
  localBackends_ = std::move(options.localDiscovery);
}

MeshNode::~MeshNode() {
  timer_.cancel();
}

void MeshNode::hop(std::function<void(MeshNode&)> body) {
  queue_->post([weak = weak_from_this(), body = std::move(body)] {
    if (auto node = weak.lock()) body(*node);
  });
}

void MeshNode::start() {
  hop([](MeshNode& node) { node.startBody(); });
}

void MeshNode::stop() {
  if (queue_->isStopped()) return;
  try {
    queue_->sync([this] { stopBody(); });
  } catch (const std::future_error&) {
    // The queue stopped under us: nothing runs on it any more.
  }
}

void MeshNode::tick() {
  tickBody();
}

MeshSnapshot MeshNode::snapshot() const {
  return snapshotBox_.withLock([](const MeshSnapshot& stored) { return stored; });
}

std::uint16_t MeshNode::port() const {
  return transport_->port();
}

void MeshNode::startBody() {
  if (running_) return;
  running_ = true;
  startedAt_ = clock_();
  store_ = freshStore(card_.role);
  resetDefenceBudgets();
  defences_.cookieKeyAt = startedAt_;
  openArchive();
  const std::weak_ptr<MeshNode> weak = weak_from_this();
  transport_->setHandler([weak](Data bytes, Endpoint from) {
    if (auto node = weak.lock()) node->onDatagram(bytes, from);
  });
  transport_->setReachHandler([weak](const NetworkReach&) {
    if (auto node = weak.lock()) node->networkChanged();
  });
  transport_->start();
  startDiscovery();
  if (config_.autoTick) {
    timer_.cancel();
    timer_ = queue_->every(
        tickPeriod,
        [weak] {
          if (auto node = weak.lock()) node->tickBody();
        },
        weak);
  }
}

void MeshNode::networkChanged() {
  if (!running_) return;
  selfSeen_.clear();
  forgetLeases();
  unsolicitedAt_.reset();
  localCache_.at = neverStamp;
  readvertiseLocalDiscovery();
  // The families reachable may have changed: drop or make DHT clients now,
  // and again once the routers are resolved for the new network.
  setUpDHT();
  resolveHosts(false);
  std::vector<Data> active;
  for (Peer* peer : activePeers()) active.push_back(peer->key);
  for (const Data& key : active) sendHello(key);
  // Ask a direct peer that recently carried word of each linked peer to
  // introduce us again, so both sides punch new holes.
  for (const Data& key : active) {
    const Peer& peer = peers_.at(key);
    for (const Data& via : peer.via) {
      if (via == key) continue;
      const auto found = peers_.find(via);
      if (found == peers_.end() || !found->second.isDirect()) continue;
      sendLink(Wire::LinkKind::introduce, key, via);
      break;
    }
  }
}

void MeshNode::stopBody() {
  if (!running_) return;
  for (Peer* peer : activePeers()) sendLink(Wire::LinkKind::bye, ByteView(), peer->key);
  running_ = false;
  closeArchive();
  timer_.cancel();
  timer_ = TaskHandle();
  stopLocalDiscovery();
  transport_->close();
  snapshotBox_.withLock([](MeshSnapshot& stored) {
    stored.running = false;
    stored.health.state = NetHealth::State::stopped;
  });
}

void MeshNode::tickBody() {
  if (!running_) return;
  const double now = clock_();
  // A gated step runs once more than its interval has passed since its stamp.
  const auto due = [now](double& stamp, double interval) {
    if (now - stamp <= interval) return false;
    stamp = now;
    return true;
  };
  if (dht4_) dht4_->tick();
  if (dht6_) dht6_->tick();
  discoveryTick(now);
  runProbes(now);
  if (due(lastWanted_, 1)) manageLinks(now);
  keepLinks(now);
  sendPresence(now);
  exchangePeers(now);
  if (card_.role == NodeRole::observer && due(lastCrawl_, 1)) askForPeers(now);
  if (due(lastRelayUpkeep_, 2)) relayUpkeep(now);
  tidyDefences(now);
  if (due(lastReconcile_, 3)) sendSummaries();
  archiveUpkeep(now);
  if (due(lastPrune_, 30)) {
    store_.prune(wall_());
    pruneHellos(now);
    std::erase_if(sentTo_, [now](const auto& entry) { return now - entry.second >= 120; });
  }
  // Rates run at exactly 1 s too.
  if (now - lastStats_ >= 1) {
    const double span = std::max(now - lastStats_, 1.0);
    const auto perSecond = [span](std::int64_t& counter) {
      const auto rate = saturatingCast<std::int64_t>(static_cast<double>(counter) / span);
      counter = 0;
      return rate;
    };
    rates_.bytesIn = perSecond(counters_.bytesIn);
    rates_.bytesOut = perSecond(counters_.bytesOut);
    rates_.packetsIn = perSecond(counters_.packetsIn);
    rates_.packetsOut = perSecond(counters_.packetsOut);
    lastStats_ = now;
  }
  if (due(lastSnapshot_, 0.2)) publishSnapshot(now);
  if (now - startedAt_ > 30 && due(lastCache_, 120)) updateCache(now);
}

void MeshNode::publishSnapshot(double now) {
  // Built off the lock; readers only ever wait for the swap.
  MeshSnapshot fresh = buildSnapshot(now);
  snapshotBox_.withLock([&fresh](MeshSnapshot& stored) { stored = std::move(fresh); });
}

MeshSnapshot MeshNode::buildSnapshot(double now) {
  MeshSnapshot shot;
  std::vector<double> offsets;
  for (const auto& [key, peer] : peers_) {
    if (!peer.card || !(peer.linked || now - peer.lastHeard < 60)) continue;
    MeshPeer row;
    row.key = peer.key;
    row.card = peer.card;
    row.presence = peer.presence;
    row.presenceAge = peer.presence ? now - peer.presenceAt : std::numeric_limits<double>::infinity();
    row.channel = peer.channel;
    row.position = peer.position;
    row.linked = peer.linked;
    row.linkedFor = peer.linked ? now - peer.linkedAt : 0;
    row.viaRelay = peer.relay.has_value();
    row.relay = peer.relay;
    row.onLAN = peer.lan;
    row.relays = peer.relays;
    row.endpoint = peer.endpoint;
    row.rtt = peer.rtt;
    row.clockOffset = peer.offset;
    row.lastHeardAge = now - peer.lastHeard;
    row.source = peer.source;
    row.archives = peer.archives;
    for (const auto& [reached, at] : peer.reaches) {
      if (now - at < 150) row.reaches.push_back(reached);
    }
    if (peer.linked && peer.offset && std::abs(*peer.offset) <= 600 &&
        peer.card->role != NodeRole::observer) {
      offsets.push_back(*peer.offset);
    }
    if (peer.linked) ++shot.linked;
    shot.peers.push_back(std::move(row));
  }
  if (!offsets.empty()) {
    std::sort(offsets.begin(), offsets.end());
    shot.clockOffset = offsets[offsets.size() / 2] / 2;
  }
  shot.publicEndpoints = publicEndpoints();
  shot.localPort = transport_->port();
  shot.dht = statsOf(dht4_);
  shot.dht6 = statsOf(dht6_);
  shot.dhtEnabled = dht4_ || dht6_;
  shot.probes = static_cast<std::int64_t>(probes_.size());
  shot.bytesInPerSec = rates_.bytesIn;
  shot.bytesOutPerSec = rates_.bytesOut;
  shot.packetsInPerSec = rates_.packetsIn;
  shot.packetsOutPerSec = rates_.packetsOut;
  shot.relayedBytes = counters_.relayed;
  shot.itemsHeld = store_.count();
  shot.relay.seats =
      offersRelays() && config_.relayAllowance >= 1 ? relayBudget_ / config_.relayAllowance : 0;
  shot.relay.refused = relayStats_.refused;
  shot.relay.dropped = relayStats_.dropped;
  fillSeatStats(shot.relay);
  shot.defence = defences_.stats;
  shot.archive = archiveStatusSnapshot();
  shot.running = running_;
  shot.network = config_.network;
  shot.health = health(now);
  return shot;
}

NetHealth MeshNode::health(double now) const {
  const NetworkReach reach = transport_->reach();
  NetHealth out;
  std::int64_t active = 0;
  for (const auto& [key, peer] : peers_) {
    if (!peer.linked) continue;
    ++active;
    if (!peer.relay) ++out.directLinks;
    if (peer.relays && !peer.relay && peer.endpoint) ++out.anchors;
  }
  out.relayedLinks = active - out.directLinks;
  const double since = now - startedAt_;
  if (!running_) {
    out.state = NetHealth::State::stopped;
  } else if (!reach.online) {
    out.state = NetHealth::State::offline;
  } else if (active > 0) {
    out.state = NetHealth::State::connected;
  } else if (since < 12) {
    out.state = NetHealth::State::starting;
  } else if (since > 20 && !everHeard_) {
    out.state = NetHealth::State::blocked;
  } else {
    out.state = NetHealth::State::searching;
  }
  out.nat = natKind();
  out.ipv4 = reach.ipv4;
  out.ipv6 = reach.ipv6;
  out.gateway = reach.nat64.has_value() && !reach.ipv4;
  out.dht = statsOf(dht4_).responses + statsOf(dht6_).responses > 0;
  out.relaying = now - lastRelayAt_ < 10;
  bool considered = out.nat == NATKind::strict;
  for (const auto& [key, peer] : peers_) {
    if (peer.wanted && !peer.linked && peer.attempts >= 3) considered = true;
  }
  out.noRelayFree = considered && leasesLeaveNoRelayFree(now);
  return out;
}

bool MeshNode::offersRelays() const {
  if (card_.role == NodeRole::observer) return false;
  if (config_.relays) return *config_.relays;
  if (card_.role == NodeRole::relay) return true;
  return !transport_->reach().expensive;
}

NATKind MeshNode::natKind() const {
  std::set<Data> reporters;
  std::size_t endpoints = 0;
  std::size_t most = 0;
  for (const auto& [endpoint, by] : selfSeen_) {
    if (!endpoint.isV4() || endpoint.isPrivate()) continue;
    ++endpoints;
    most = std::max(most, by.size());
    reporters.insert(by.begin(), by.end());
  }
  if (unsolicitedAt_ && clock_() - *unsolicitedAt_ < 900) return NATKind::open;
  if (reporters.size() < 2) return NATKind::unknown;
  if (endpoints == 1) return NATKind::easy;
  return static_cast<double>(most) >= 0.7 * static_cast<double>(reporters.size()) ? NATKind::easy
                                                                                  : NATKind::strict;
}

}  // namespace rivok
