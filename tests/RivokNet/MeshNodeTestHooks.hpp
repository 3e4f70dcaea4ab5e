#pragma once

// Test targets only: a seeded random source for a node, and a look at and
// into its queue-owned state. Call the accessors on the node's queue.
#if !defined(RIVOK_TEST_BUILD)
#error "MeshNodeTestHooks.hpp belongs to test targets only"
#endif

#include <functional>
#include <memory>
#include <utility>

#include "RivokNet/Mesh/MeshNode.hpp"

namespace rivok {

struct MeshNodeTestHooks {
  using Peer = MeshNode::Peer;
  using Route = MeshNode::IntakeRoute;

  static void setRandom(MeshNode::Options& options, MeshNode::RandomSource random) {
    options.random = std::move(random);
  }
  static void actAsVersion09(MeshNode& node) { node.actAsVersion09_ = true; }

  static std::map<Data, Peer>& peers(MeshNode& node) { return node.peers_; }
  /// A peer with a landed link key: linked, reached at `endpoint`.
  static Peer& link(MeshNode& node, const Data& key, const LinkSecret& secret, std::uint32_t theirLink,
                    std::optional<Endpoint> endpoint) {
    auto [it, added] = node.peers_.try_emplace(key, key, "seed", node.clock_());
    Peer& peer = it->second;
    peer.secret = secret;
    peer.theirLink = theirLink;
    peer.endpoint = endpoint;
    peer.linked = true;
    peer.linkedAt = node.clock_();
    peer.lastHeard = node.clock_();
    return peer;
  }
  static MeshNode::Defences& defences(MeshNode& node) { return node.defences_; }
  static HelloLog& hellos(MeshNode& node) { return node.hellos_; }
  static std::unordered_map<std::uint32_t, Data>& linkIndex(MeshNode& node) { return node.linkIndex_; }
  static std::uint32_t ownLinkID(MeshNode& node, const Data& key) { return node.ownLinkID(key); }
  static void setLocal(MeshNode& node, std::uint8_t channel, float position) {
    node.channel_ = channel;
    node.position_ = position;
  }

  // The link handshake, greetings, frames, upkeep and defences.
  static std::optional<Data> makeHello(MeshNode& node, bool padded, std::optional<Data> cookie,
                                       bool profile) {
    return node.makeHello(padded, cookie, std::nullopt, profile);
  }
  static Handshake ownHandshake(MeshNode& node, bool withheld) {
    return node.ownHandshake(*node.exchange_, withheld);
  }
  static std::size_t welcomeSize(MeshNode& node, std::uint64_t echo, const Endpoint& seen, bool known) {
    return node.welcomeSize(echo, seen, known);
  }
  static Data cookie(const Endpoint& endpoint, const Data& sender, const Data& key) {
    return MeshNode::cookie(endpoint, sender, key);
  }
  static float ringDistance(MeshNode& node, float a, float b, std::uint8_t channel) {
    return node.ringDistance(a, b, channel);
  }
  static void mergeEndpoints(MeshNode& node, const std::vector<Endpoint>& endpoints, Peer& peer,
                             bool allowPrivate) {
    node.mergeEndpoints(endpoints, peer, allowPrivate);
  }
  static void sendHello(MeshNode& node, const Data& key) { node.sendHello(key); }
  static bool greet(MeshNode& node, const Endpoint& endpoint, std::optional<Data> key) {
    return node.greet(endpoint, key);
  }
  static void sendCard(MeshNode& node, const Data& key, bool force) { node.sendCard(key, force); }
  static void dropLink(MeshNode& node, const Data& key, bool wanted) { node.dropLink(key, wanted); }
  static void strike(MeshNode& node, const Data& key, double points, double now) {
    node.strike(key, points, now);
  }
  static void writerOverBudget(MeshNode& node, const Data& writer, std::uint64_t time, double now) {
    node.writerOverBudget(writer, time, now);
  }
  static bool admitLinkFrame(MeshNode& node, const Data& key, Wire::LinkKind kind, const Data& payload,
                             double now) {
    return node.admitLinkFrame(key, kind, payload, now);
  }
  static void noteProvisional(MeshNode& node, const Data& key) { node.noteProvisional(key); }
  static void runProbes(MeshNode& node, double now) { node.runProbes(now); }
  static void manageLinks(MeshNode& node, double now) { node.manageLinks(now); }
  static void keepLinks(MeshNode& node, double now) { node.keepLinks(now); }
  static void tidyDefences(MeshNode& node, double now) { node.tidyDefences(now); }
  static std::map<Endpoint, MeshNode::Probe>& probes(MeshNode& node) { return node.probes_; }
  static std::map<Endpoint, std::set<Data>>& selfSeen(MeshNode& node) { return node.selfSeen_; }
  static std::unordered_map<Endpoint, double>& sentTo(MeshNode& node) { return node.sentTo_; }
  static std::optional<double>& unsolicitedAt(MeshNode& node) { return node.unsolicitedAt_; }
  static bool& everHeard(MeshNode& node) { return node.everHeard_; }
  static MeshNode::Counters& counters(MeshNode& node) { return node.counters_; }
  static const MeshNode::Rates& rates(MeshNode& node) { return node.rates_; }
  static GossipStore& store(MeshNode& node) { return node.store_; }
  static std::map<Data, double>& lastLookup(MeshNode& node) { return node.lastLookup_; }
  static std::uint8_t channel(MeshNode& node) { return node.channel_; }
  static float position(MeshNode& node) { return node.position_; }
  static const std::optional<Data>& presence(MeshNode& node) { return node.presence_; }
  static std::int64_t relayBudget(MeshNode& node) { return node.relayBudget_; }
  static const NodeCard& card(MeshNode& node) { return node.card_; }
  static double& lastRelayAt(MeshNode& node) { return node.lastRelayAt_; }
  static std::uint32_t linkSalt(MeshNode& node) { return node.linkSalt_; }
  static Data exchangeKey(MeshNode& node) { return node.exchange_->publicKey(); }
  static MainlineDHT* dht4(MeshNode& node) { return node.dht4_.get(); }
  static MainlineDHT* dht6(MeshNode& node) { return node.dht6_.get(); }
  static const std::vector<Endpoint>& routers(MeshNode& node) { return node.routers_; }

  /// The tick's stamps, in step order.
  struct Stamps {
    double wanted, crawl, relayUpkeep, reconcile, prune, stats, snapshot, cache;
  };
  static Stamps stamps(MeshNode& node) {
    return {node.lastWanted_, node.lastCrawl_, node.lastRelayUpkeep_, node.lastReconcile_,
            node.lastPrune_,  node.lastStats_, node.lastSnapshot_,    node.lastCache_};
  }

  static void watchIntake(MeshNode& node, std::function<void(Route)> watch) {
    node.routeWatch_ = std::move(watch);
  }
  static void onDatagram(MeshNode& node, const Data& bytes, const Endpoint& from) {
    node.onDatagram(bytes, from);
  }
  static void handleWire(MeshNode& node, const Data& bytes, const Endpoint& from, std::optional<Data> relay) {
    node.handleWire(bytes, from, relay);
  }
  static bool sendLink(MeshNode& node, Wire::LinkKind kind, const Data& payload, const Data& to) {
    return node.sendLink(kind, payload, to);
  }
  static bool transmit(MeshNode& node, const Data& bytes, const Endpoint& to) {
    return node.transmit(bytes, to);
  }
  static std::uint64_t wallMillis(MeshNode& node) { return node.wallMillis(); }
  static bool isNonPresenceFrame(const Data& bytes) { return MeshNode::isNonPresenceFrame(bytes); }
  static std::size_t activeCount(MeshNode& node) { return node.activePeers().size(); }

  static MeshSnapshot build(MeshNode& node, double now) { return node.buildSnapshot(now); }
  static NATKind natKind(MeshNode& node) { return node.natKind(); }
  static bool offersRelays(MeshNode& node) { return node.offersRelays(); }

  // Relays.
  static std::map<Data, RelaySeat>& seats(MeshNode& node) { return node.seats_; }
  static std::map<Data, RelayLease>& leases(MeshNode& node) { return node.leases_; }
  static const RelayStats& relayStats(MeshNode& node) { return node.relayStats_; }
  static void relayUpkeep(MeshNode& node, double now) { node.relayUpkeep(now); }
  static void askRelay(MeshNode& node, const Data& relay, double now) { node.askRelay(relay, now); }
  static std::optional<Data> chooseRelay(MeshNode& node, const Data& key, const std::vector<Data>& among) {
    return node.chooseRelay(key, among);
  }
  static bool admitsRelayedLink(MeshNode& node, const Data& key, const std::vector<Data>& relayed) {
    return node.admitsRelayedLink(key, relayed);
  }
  static bool sendViaRelay(MeshNode& node, const Data& frame, const Data& to, const Data& via) {
    return node.sendViaRelay(frame, to, via);
  }

  static void connectBody(MeshNode& node, const std::vector<Endpoint>& endpoints, const std::string& source) {
    node.connectBody(endpoints, source);
  }
  static void noteSelfSeen(MeshNode& node, const Endpoint& endpoint, const Data& reporter) {
    node.noteSelfSeen(endpoint, reporter);
  }
  static std::vector<Endpoint> publicEndpoints(MeshNode& node) { return node.publicEndpoints(); }
  static bool isOwnEndpoint(MeshNode& node, const Endpoint& endpoint) { return node.isOwnEndpoint(endpoint); }
  static std::vector<Endpoint> advertisedAddresses(MeshNode& node) { return node.advertisedAddresses(); }
  static std::string localServiceName(MeshNode& node) { return node.localServiceName(); }

  // Presence.
  static void setPresence(MeshNode& node, std::uint8_t channel, float position,
                          std::optional<Data> presence) {
    node.channel_ = channel;
    node.position_ = position;
    node.presence_ = std::move(presence);
  }
  static std::optional<double> presenceInterval(MeshNode& node, const Peer& peer) {
    return node.presenceInterval(peer);
  }
  static void sendPresence(MeshNode& node, double now) { node.sendPresence(now); }
  static void handlePresence(MeshNode& node, const Data& payload, std::uint32_t counter, const Data& from) {
    node.handlePresence(payload, counter, from);
  }
  static std::set<Data>& nearRelayed(MeshNode& node) { return node.nearRelayed_; }

  // Gossip and reconciliation.
  static void acceptGossip(MeshNode& node, const Data& payload, const Data& from) {
    node.acceptGossip(payload, from);
  }
  static void sendSummaries(MeshNode& node) { node.sendSummaries(); }
  static void answerSummary(MeshNode& node, const Data& payload, const Data& from) {
    node.answerSummary(payload, from);
  }
  static void handleIDs(MeshNode& node, const Data& payload, const Data& from) {
    node.handleIDs(payload, from);
  }
  static void handleWant(MeshNode& node, const Data& payload, const Data& from) {
    node.handleWant(payload, from);
  }

  static MeshNode::Resolved resolve(const HostLookup& lookup, const std::vector<std::string>& seedHosts,
                                    const std::vector<std::string>& routerHosts, bool useDHT) {
    return MeshNode::resolveHostTexts(lookup, seedHosts, routerHosts, useDHT);
  }
};

}  // namespace rivok
