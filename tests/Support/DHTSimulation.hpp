#pragma once

// A simulated Mainline DHT for tests and benchmarks: small BEP 5 responders
// (XOR buckets, tokens, stored peers) and our own clients on one seeded
// MemorySwitch, in virtual time on one thread. Never part of the
// application.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "RivokNet/Core/Endpoint.hpp"
#include "RivokNet/Core/NetSimulation.hpp"
#include "RivokNet/Core/SplitMix64.hpp"
#include "RivokNet/Discovery/BValue.hpp"
#include "RivokNet/Discovery/MainlineDHT.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok::testing {

/// 20 bytes from a seeded generator.
inline Data seededID(SplitMix64& rng) {
  Data id;
  while (id.size() < MainlineDHT::idSize) appendBE<std::uint64_t>(id, rng.next());
  id.resize(MainlineDHT::idSize);
  return id;
}

/// A compact node info: the id, then the compact endpoint.
inline Data compactNode(const Data& id, const Endpoint& ep) {
  Data out = id;
  const Data address = ep.compact();
  out.insert(out.end(), address.begin(), address.end());
  return out;
}

/// A response datagram echoing the query's "t".
inline Data dhtResponse(const BValue& t, BValue::Dict r, std::optional<Data> ip = std::nullopt) {
  BValue::Dict message{{"t", t}, {"y", BValue::bytes("r")}, {"r", BValue::dict(std::move(r))}};
  if (ip) message.insert_or_assign("ip", BValue::bytes(*ip));
  return BValue::dict(std::move(message)).encoded();
}

/// One node of the simulated DHT: a BEP 5 responder with a bucketed routing
/// table (k = 8), tokens bound to the asker's address, and the peers
/// announced to it. Read-only askers ("ro" = 1) never enter its table.
class SimulatedDHTNode {
 public:
  static constexpr std::size_t bucketSize = 8;

  SimulatedDHTNode(std::shared_ptr<MemoryTransport> host, Data id, std::uint64_t secret)
      : host_(std::move(host)), id_(std::move(id)), secret_(secret) {
    host_->setHandler([this](Data bytes, Endpoint from) { receive(bytes, from); });
  }

  const Data& id() const { return id_; }
  Endpoint endpoint() const { return host_->endpoint(); }
  MemoryTransport& host() { return *host_; }
  std::size_t queriesAnswered() const { return answered_; }

  void learn(const Data& id, const Endpoint& ep) {
    if (id == id_) return;
    auto& bucket = buckets_[bucketOf(id)];
    for (const auto& known : bucket) {
      if (known.ep == ep) return;
    }
    if (bucket.size() < bucketSize) bucket.push_back(MainlineDHT::Node{id, ep});
  }

  /// Up to 8 table nodes closest to `target`.
  std::vector<MainlineDHT::Node> closest(const Data& target) const {
    std::vector<MainlineDHT::Node> all;
    for (const auto& bucket : buckets_) all.insert(all.end(), bucket.begin(), bucket.end());
    std::sort(all.begin(), all.end(),
              [&](const auto& a, const auto& b) { return MainlineDHT::isCloser(a, b, target); });
    if (all.size() > bucketSize) all.resize(bucketSize);
    return all;
  }

 private:
  std::size_t bucketOf(const Data& id) const {
    for (std::size_t i = 0; i < MainlineDHT::idSize; ++i) {
      const std::uint8_t x = static_cast<std::uint8_t>(id[i] ^ id_[i]);
      if (x == 0) continue;
      std::size_t bit = 0;
      while ((x & (0x80 >> bit)) == 0) ++bit;
      return i * 8 + bit;
    }
    return 159;
  }

  Data token(const Endpoint& from) const {
    Data material;
    appendBE<std::uint64_t>(material, secret_);
    const auto address = from.bytes();
    material.insert(material.end(), address.begin(), address.end());
    Data digest = sha1(material);
    digest.resize(8);
    return digest;
  }

  void receive(const Data& bytes, const Endpoint& from) {
    const auto message = BValue::decode(bytes);
    if (!message) return;
    const auto y = (*message)["y"], q = (*message)["q"], t = (*message)["t"], a = (*message)["a"];
    if (!y || !q || !t || !a || *y != BValue::bytes("q") || q->asBytes() == nullptr) return;
    const std::string method = toString(*q->asBytes());
    const auto askerID = (*a)["id"];
    const auto readOnly = (*message)["ro"];
    if (askerID && askerID->asBytes() && askerID->asBytes()->size() == MainlineDHT::idSize &&
        !(readOnly && readOnly->asInteger() == 1)) {
      learn(*askerID->asBytes(), from);
    }
    BValue::Dict r{{"id", BValue::bytes(id_)}};
    auto nodesNear = [&](const char* key) {
      const auto target = (*a)[key];
      if (!target || !target->asBytes() || target->asBytes()->size() != MainlineDHT::idSize) return false;
      Data packed;
      for (const auto& node : closest(*target->asBytes())) {
        const Data info = compactNode(node.id, node.ep);
        packed.insert(packed.end(), info.begin(), info.end());
      }
      r.insert_or_assign("nodes", BValue::bytes(std::move(packed)));
      return true;
    };
    if (method == "ping") {
    } else if (method == "find_node") {
      if (!nodesNear("target")) return;
    } else if (method == "get_peers") {
      if (!nodesNear("info_hash")) return;
      r.insert_or_assign("token", BValue::bytes(token(from)));
      const auto stored = peers_.find(*(*a)["info_hash"]->asBytes());
      if (stored != peers_.end()) {
        BValue::List values;
        for (const auto& peer : stored->second) values.push_back(BValue::bytes(peer.compact()));
        r.insert_or_assign("values", BValue::list(std::move(values)));
      }
    } else if (method == "announce_peer") {
      const auto hash = (*a)["info_hash"], tokenGiven = (*a)["token"], port = (*a)["port"],
                 implied = (*a)["implied_port"];
      if (!hash || !hash->asBytes() || !tokenGiven || *tokenGiven != BValue::bytes(token(from))) return;
      Endpoint peer = from;
      if (!(implied && implied->asInteger() == 1)) {
        if (!port || !port->asInteger()) return;
        peer.port = static_cast<std::uint16_t>(*port->asInteger());
      }
      peers_[*hash->asBytes()].insert(peer);
    } else {
      return;
    }
    ++answered_;
    host_->send(dhtResponse(*t, std::move(r)), from);
  }

  std::shared_ptr<MemoryTransport> host_;
  Data id_;
  std::uint64_t secret_;
  std::array<std::vector<MainlineDHT::Node>, 160> buckets_;
  std::map<Data, std::set<Endpoint>> peers_;
  std::size_t answered_ = 0;
};

/// Responders and clients on one switch in virtual time.
class DHTSimulation {
 public:
  struct Client {
    std::shared_ptr<MemoryTransport> host;
    std::unique_ptr<MainlineDHT> dht;
    std::map<Data, std::set<Endpoint>> found;  // peers reported, by info-hash
    std::vector<double> answerTimes;           // when it answered a query
  };

  DHTSimulation(std::size_t responders, std::uint64_t seed)
      : net_(MemorySwitch::create(0.02, 0.01, 0, seed)), rng_(seed ^ 0x5EEDULL) {
    for (std::size_t i = 0; i < responders; ++i) {
      auto host = net_->makeTransport(MemorySwitch::NAT::open, false, false);
      host->now = [this] { return now; };
      nodes_.push_back(std::make_unique<SimulatedDHTNode>(std::move(host), seededID(rng_), rng_.next()));
    }
    // Each responder meets the others in its own random order, so its
    // buckets hold a Kademlia table's spread of near and far nodes.
    std::vector<std::size_t> order(responders);
    for (std::size_t i = 0; i < responders; ++i) order[i] = i;
    for (auto& node : nodes_) {
      std::shuffle(order.begin(), order.end(), rng_);
      for (std::size_t j : order) node->learn(nodes_[j]->id(), nodes_[j]->endpoint());
    }
  }

  double now = 1000;

  MemorySwitch& net() { return *net_; }
  SplitMix64& rng() { return rng_; }
  std::vector<std::unique_ptr<SimulatedDHTNode>>& nodes() { return nodes_; }
  std::vector<std::unique_ptr<Client>>& clients() { return clients_; }

  /// The first `count` responders as bootstrap routers.
  std::vector<Endpoint> routers(std::size_t count = 2) const {
    std::vector<Endpoint> out;
    for (std::size_t i = 0; i < count && i < nodes_.size(); ++i) out.push_back(nodes_[i]->endpoint());
    return out;
  }

  /// A client of ours on an open IPv4 host, bootstrapped from the routers.
  Client& addClient() {
    auto client = std::make_unique<Client>();
    client->host = net_->makeTransport(MemorySwitch::NAT::open, false, false);
    client->host->now = [this] { return now; };
    Client* raw = client.get();
    const std::uint64_t seed = rng_.next();
    client->dht = std::make_unique<MainlineDHT>(
        Endpoint::Family::v4, [this] { return now; },
        [this, raw](const Data& bytes, const Endpoint& to) {
          // Queries are sent with "y" = "q", answers with "y" = "r".
          const auto message = BValue::decode(bytes);
          if (message && (*message)["y"] == BValue::bytes("r")) raw->answerTimes.push_back(now);
          raw->host->send(bytes, to);
        },
        [generator = SplitMix64(seed)]() mutable { return generator.next(); });
    client->dht->announcePort = client->host->port();
    client->dht->onPeers = [raw](const Data& hash, const std::vector<Endpoint>& peers) {
      raw->found[hash].insert(peers.begin(), peers.end());
    };
    client->host->setHandler([raw](Data bytes, Endpoint from) {
      if (MainlineDHT::looksLikeDHT(bytes)) raw->dht->handle(bytes, from);
    });
    client->dht->bootstrap(routers(), {});
    clients_.push_back(std::move(client));
    return *clients_.back();
  }

  /// Moves virtual time on by `dt`: delivers what is due, then ticks every
  /// client (as its owner's 0.05 s timer would).
  void step(double dt = 0.05) {
    now += dt;
    net_->deliver(now);
    for (auto& client : clients_) client->dht->tick();
  }

  /// Steps until `done()` holds or `limit` seconds of virtual time passed;
  /// true when it held.
  template <class Done>
  bool runUntil(Done done, double limit, double dt = 0.05) {
    const double end = now + limit;
    while (now < end) {
      if (done()) return true;
      step(dt);
    }
    return done();
  }

 private:
  std::shared_ptr<MemorySwitch> net_;
  SplitMix64 rng_;
  std::vector<std::unique_ptr<SimulatedDHTNode>> nodes_;
  std::vector<std::unique_ptr<Client>> clients_;
};

}  // namespace rivok::testing
