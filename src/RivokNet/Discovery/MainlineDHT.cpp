#include "RivokNet/Discovery/MainlineDHT.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "RivokNet/Discovery/BValue.hpp"
#include "RivokPlatform/Crypto/Crypto.hpp"
#include "RivokPlatform/Text/Utf8.hpp"

namespace rivok {

namespace {

constexpr double dhtQueryTimeout = 2.5;
constexpr double dhtRefreshInterval = 600;
constexpr double dhtBootstrapAge = 600;  // seen time given to nodes handed to bootstrap
constexpr double dhtLearnedAge = 300;    // seen time given to nodes read from "nodes"
constexpr double dhtStaleAge = 900;      // a timed-out node older than this leaves the table
constexpr std::size_t dhtTableTakeLimit = 800;
constexpr std::size_t dhtTablePruneAbove = 600;
constexpr std::size_t dhtTablePruneTo = 400;
constexpr std::size_t dhtBootstrapNodes = 16;
constexpr std::size_t dhtRefreshNodes = 4;
constexpr std::size_t dhtKnownNodes = 64;

// Sort key of the closeness order: ids of 20 bytes by XOR distance, every
// other id (the empty one included) after them, all alike. Unlike the
// pairwise rule this is a strict weak order for any mix of id lengths.
struct DHTDistanceKey {
  bool unknown = true;
  std::array<std::uint8_t, MainlineDHT::idSize> distance{};
  friend bool operator<(const DHTDistanceKey& a, const DHTDistanceKey& b) {
    if (a.unknown != b.unknown) return b.unknown;
    return a.distance < b.distance;
  }
};

DHTDistanceKey dhtDistanceKey(const Data& id, ByteView target) {
  DHTDistanceKey key;
  if (id.size() != MainlineDHT::idSize || target.size() != MainlineDHT::idSize) return key;
  key.unknown = false;
  for (std::size_t i = 0; i < MainlineDHT::idSize; ++i) {
    key.distance[i] = static_cast<std::uint8_t>(id[i] ^ target[i]);
  }
  return key;
}

BValue dhtText(std::string_view text) {
  return BValue::bytes(text);
}

// The text of a byte-string field, when it is one and reads as UTF-8.
std::optional<std::string> dhtTextField(const std::optional<BValue>& value) {
  if (!value) return std::nullopt;
  const Data* bytes = value->asBytes();
  if (bytes == nullptr || !isValidUtf8(*bytes)) return std::nullopt;
  return toString(*bytes);
}

}  // namespace

std::string MainlineDHT::RouterHost::text() const {
  return host + ":" + std::to_string(port);
}

const std::vector<MainlineDHT::RouterHost>& MainlineDHT::routers() {
  static const std::vector<RouterHost> defaults = {
      {"router.bittorrent.com", 6881},
      {"router.utorrent.com", 6881},
      {"dht.transmissionbt.com", 6881},
      {"dht.libtorrent.org", 25401},
  };
  return defaults;
}

std::uint64_t MainlineDHT::secureRandom() {
  return crypto::randomUInt64();
}

std::size_t MainlineDHT::NodeHash::operator()(const Node& node) const noexcept {
  std::size_t seed = std::hash<std::string_view>()(
      std::string_view(reinterpret_cast<const char*>(node.id.data()), node.id.size()));
  seed ^= std::hash<Endpoint>()(node.ep) + 0x9E3779B97F4A7C15ULL + (seed << 6) + (seed >> 2);
  return seed;
}

MainlineDHT::MainlineDHT(Endpoint::Family family, Clock clock, SendPacket sendPacket, RandomSource random)
    : family_(family),
      sendPacket_(std::move(sendPacket)),
      clock_(std::move(clock)),
      random_(std::move(random)),
      pingBudget_(20, 40, clock_()) {
  nodeID_ = randomID();
}

Data MainlineDHT::randomID() {
  Data id;
  id.reserve(24);
  while (id.size() < idSize) appendBE<std::uint64_t>(id, random_());
  id.resize(idSize);
  return id;
}

bool MainlineDHT::looksLikeDHT(ByteView datagram) {
  return !datagram.empty() && datagram[0] == 'd';
}

bool MainlineDHT::isCloser(const Node& a, const Node& b, ByteView target) {
  return dhtDistanceKey(a.id, target) < dhtDistanceKey(b.id, target);
}

void MainlineDHT::sortByCloseness(std::vector<Node>& nodes, ByteView target) const {
  std::vector<std::pair<DHTDistanceKey, Node>> keyed;
  keyed.reserve(nodes.size());
  for (auto& node : nodes) keyed.emplace_back(dhtDistanceKey(node.id, target), std::move(node));
  // Stable, so routers (all alike) keep the order they were given in.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < nodes.size(); ++i) nodes[i] = std::move(keyed[i].second);
}

bool MainlineDHT::acceptable(const Endpoint& endpoint) const {
  if (endpoint.isGlobal()) return true;
  return addressRule_ == AddressRule::loopbackToo && endpoint.isLoopback() && endpoint.isUsable();
}

void MainlineDHT::sendQuery(const char* method, BValue::Dict args, const Endpoint& to, Query::Kind kind,
                            const Data& target) {
  std::uint32_t transaction = static_cast<std::uint32_t>(random_());
  while (pending_.contains(transaction)) transaction = static_cast<std::uint32_t>(random_());

  const std::string_view name(method);
  args.insert_or_assign("id", BValue::bytes(nodeID_));
  if (name == "find_node" || name == "get_peers") {
    args.insert_or_assign("want", BValue::list({dhtText(family_ == Endpoint::Family::v4 ? "n4" : "n6")}));
  }
  Data t;
  appendBE(t, transaction);
  const BValue message = BValue::dict({
      {"t", BValue::bytes(std::move(t))},
      {"y", dhtText("q")},
      {"q", dhtText(name)},
      {"a", BValue::dict(std::move(args))},
      {"ro", BValue::integer(1)},
  });
  pending_.insert_or_assign(transaction, Query{kind, target, to, clock_()});
  ++stats_.queriesSent;
  sendPacket_(message.encoded(), to);
}

std::vector<MainlineDHT::Node> MainlineDHT::parseNodes(const Data* bytes, bool v6) const {
  std::vector<Node> nodes;
  if (bytes == nullptr) return nodes;
  const std::size_t stride = v6 ? idSize + Endpoint::compactSizeV6 : idSize + Endpoint::compactSizeV4;
  const ByteView all(*bytes);
  for (std::size_t at = 0; all.size() - at >= stride; at += stride) {
    const auto endpoint = Endpoint::fromCompact(all.subspan(at + idSize, stride - idSize));
    if (!endpoint || endpoint->isV4() == v6 || !acceptable(*endpoint)) continue;
    const auto id = all.subspan(at, idSize);
    nodes.push_back(Node{Data(id.begin(), id.end()), *endpoint});
  }
  return nodes;
}

void MainlineDHT::bootstrap(const std::vector<Endpoint>& routers, const std::vector<Endpoint>& nodes) {
  const double now = clock_();
  routerEndpoints_.clear();
  for (const auto& router : routers) {
    if (router.family() == family_) routerEndpoints_.push_back(router);
  }
  std::vector<Endpoint> kept;
  for (const auto& node : nodes) {
    if (node.family() != family_) continue;
    kept.push_back(node);
    table_.try_emplace(node, Entry{Node{{}, node}, now - dhtBootstrapAge});
  }
  const std::vector<Endpoint> routerTargets = routerEndpoints_;
  for (const auto& router : routerTargets) {
    sendQuery("find_node", {{"target", BValue::bytes(nodeID_)}}, router, Query::Kind::findNode, nodeID_);
  }
  for (std::size_t i = 0; i < kept.size() && i < dhtBootstrapNodes; ++i) {
    sendQuery("find_node", {{"target", BValue::bytes(nodeID_)}}, kept[i], Query::Kind::findNode, nodeID_);
  }
  lastRefresh_ = now;
}

bool MainlineDHT::handle(ByteView datagram, const Endpoint& from) {
  if (from.family() != family_ || !looksLikeDHT(datagram)) return false;
  const auto message = BValue::decode(datagram);
  if (!message) return false;
  const auto y = dhtTextField((*message)["y"]);
  if (!y) return false;
  if (*y == "r") {
    handleResponse(*message, from);
  } else if (*y == "e") {
    handleError(*message, from);
  } else if (*y == "q") {
    handleQuery(*message, datagram, from);
  }
  return true;
}

std::optional<MainlineDHT::Query> MainlineDHT::takePending(const BValue& message, const Endpoint& from) {
  const auto t = message["t"];
  const Data* bytes = t ? t->asBytes() : nullptr;
  if (bytes == nullptr || bytes->size() != 4) return std::nullopt;
  const auto found = pending_.find(readBE<std::uint32_t>(*bytes, 0));
  // An answer from anywhere but where the query went is a spoof: the query
  // is left to time out.
  if (found == pending_.end() || found->second.ep != from) return std::nullopt;
  std::optional<Query> query(std::in_place, std::move(found->second));
  pending_.erase(found);
  return query;
}

void MainlineDHT::handleResponse(const BValue& message, const Endpoint& from) {
  const auto r = message["r"];
  if (!r) return;
  const auto query = takePending(message, from);
  if (!query) return;
  ++stats_.responses;

  if (const auto ip = message["ip"]; ip && ip->asBytes() != nullptr) {
    const auto seen = Endpoint::fromCompact(*ip->asBytes());
    if (seen && seen->family() == family_ && acceptable(*seen) && onSeen) onSeen(*seen, from);
  }

  if (const auto id = (*r)["id"]; id && id->asBytes() != nullptr && id->asBytes()->size() == idSize) {
    table_.insert_or_assign(from, Entry{Node{*id->asBytes(), from}, clock_()});
    stats_.bootstrapped = true;
  }

  const bool v6 = family_ == Endpoint::Family::v6;
  const auto nodesField = (*r)[v6 ? "nodes6" : "nodes"];
  const std::vector<Node> nodes = parseNodes(nodesField ? nodesField->asBytes() : nullptr, v6);
  const double now = clock_();
  for (const auto& node : nodes) {
    if (table_.size() >= dhtTableTakeLimit) break;
    table_.try_emplace(node.ep, Entry{node, now - dhtLearnedAge});
  }

  switch (query->kind) {
    case Query::Kind::getPeers:
      lookupResponse(query->target, *r, from, nodes);
      break;
    case Query::Kind::announce:
      ++stats_.announces;
      break;
    case Query::Kind::findNode:
    case Query::Kind::ping:
      break;
  }
}

void MainlineDHT::handleError(const BValue& message, const Endpoint& from) {
  const auto query = takePending(message, from);
  if (query && query->kind == Query::Kind::getPeers) lookupFailure(query->target);
}

void MainlineDHT::handleQuery(const BValue& message, ByteView datagram, const Endpoint& from) {
  const auto q = message["q"];
  if (!q || q->asBytes() == nullptr || toString(*q->asBytes()) != "ping") return;
  const auto t = message["t"];
  if (!t) return;
  const Data answer = BValue::dict({
                                       {"t", *t},
                                       {"y", dhtText("r")},
                                       {"r", BValue::dict({{"id", BValue::bytes(nodeID_)}})},
                                   })
                          .encoded();
  // Never answer with more bytes than were sent: no amplification.
  if (answer.size() > datagram.size()) return;
  if (pingBudget_.take(1, clock_())) sendPacket_(answer, from);
}

void MainlineDHT::tick() {
  const double now = clock_();

  std::vector<Query> expired;
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (now - it->second.sentAt > dhtQueryTimeout) {
      expired.push_back(std::move(it->second));
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  for (const auto& query : expired) {
    if (query.kind == Query::Kind::getPeers) lookupFailure(query.target);
    if (query.ep.isPrivate()) continue;
    if (auto found = table_.find(query.ep); found != table_.end() && now - found->second.seen > dhtStaleAge) {
      table_.erase(found);
    }
  }

  endLookups(now);

  if (now - lastRefresh_ > dhtRefreshInterval && !table_.empty()) {
    lastRefresh_ = now;
    const Data target = randomID();
    std::vector<Node> known;
    for (const auto& [ep, entry] : table_) {
      if (entry.node.hasKnownID()) known.push_back(entry.node);
    }
    sortByCloseness(known, target);
    if (known.size() > dhtRefreshNodes) known.resize(dhtRefreshNodes);
    for (const auto& node : known) {
      sendQuery("find_node", {{"target", BValue::bytes(target)}}, node.ep, Query::Kind::findNode, target);
    }
  }

  if (table_.size() > dhtTablePruneAbove) {
    std::vector<std::pair<Endpoint, Entry>> entries(table_.begin(), table_.end());
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
      if (a.second.seen != b.second.seen) return a.second.seen > b.second.seen;
      return a.first < b.first;
    });
    entries.resize(dhtTablePruneTo);
    table_ = std::unordered_map<Endpoint, Entry>(entries.begin(), entries.end());
  }

  stats_.nodes = static_cast<std::int64_t>(
      std::count_if(table_.begin(), table_.end(), [](const auto& e) { return e.second.node.hasKnownID(); }));
}

std::vector<Endpoint> MainlineDHT::knownNodes() const {
  std::vector<const Entry*> known;
  for (const auto& [ep, entry] : table_) {
    if (entry.node.hasKnownID()) known.push_back(&entry);
  }
  std::sort(known.begin(), known.end(), [](const Entry* a, const Entry* b) {
    if (a->seen != b->seen) return a->seen > b->seen;
    return a->node.ep < b->node.ep;
  });
  std::vector<Endpoint> out;
  for (std::size_t i = 0; i < known.size() && i < dhtKnownNodes; ++i) out.push_back(known[i]->node.ep);
  return out;
}

}  // namespace rivok
