#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "RivokNet/Core/Endpoint.hpp"
#include "RivokNet/Core/TokenBucket.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok {

class BValue;
struct MainlineDHTTestHooks;

/// The node's own read-only client of the public Mainline DHT (BEP 5, with
/// BEP 32 "want"/"nodes6", BEP 42 "ip" and BEP 43 "ro"), one instance per
/// address family. It owns no socket: the owner hands it every datagram
/// that `looksLikeDHT` and sends what it asks to send. It answers "ping" and
/// nothing else and never stores peers for others.
///
/// Everything runs on the owner's serial queue; callbacks are called
/// synchronously inside the operation that triggers them.
class MainlineDHT {
 public:
  using Clock = std::function<double()>;
  using SendPacket = std::function<void(const Data& datagram, const Endpoint& to)>;
  /// 64 random bits a draw: node id, transaction ids, refresh targets.
  using RandomSource = std::function<std::uint64_t()>;

  static constexpr std::size_t idSize = 20;

  /// A DHT node: its 20-byte id (empty when known only by address, as a
  /// router or a cached node not yet heard from) and its UDP endpoint.
  struct Node {
    Data id;
    Endpoint ep;
    bool hasKnownID() const { return !id.empty(); }
    friend bool operator==(const Node&, const Node&) = default;
  };

  struct Stats {
    std::int64_t nodes = 0;  // table entries with a known id, as of the last tick
    std::int64_t queriesSent = 0;
    std::int64_t responses = 0;  // responses matched to a pending query
    std::int64_t lookupsDone = 0;
    std::int64_t peersFound = 0;
    std::int64_t announces = 0;  // responses to "announce_peer"
    bool bootstrapped = false;   // a matched response carried a valid id
    friend bool operator==(const Stats&, const Stats&) = default;
  };

  /// A bootstrap router by name; the owner resolves it.
  struct RouterHost {
    std::string host;
    std::uint16_t port = 0;
    /// "host:port".
    std::string text() const;
    friend bool operator==(const RouterHost&, const RouterHost&) = default;
  };

  /// The well-known public bootstrap routers, the default of the owner's
  /// router setting (tests set that setting empty).
  static const std::vector<RouterHost>& routers();

  /// Which addresses "nodes", "values" and "ip" may name. Only test builds
  /// can allow loopback (`MainlineDHTTestHooks`); the application always
  /// keeps to global addresses.
  enum class AddressRule : std::uint8_t { globalOnly, loopbackToo };

  /// The secure random source.
  static std::uint64_t secureRandom();

  /// Draws `nodeID` from `random`; the ping budget starts full at `clock()`.
  MainlineDHT(Endpoint::Family family, Clock clock, SendPacket sendPacket,
              RandomSource random = &MainlineDHT::secureRandom);
  MainlineDHT(const MainlineDHT&) = delete;
  MainlineDHT& operator=(const MainlineDHT&) = delete;

  /// True for a datagram whose first byte is 'd', the start of a bencoded
  /// dictionary.
  static bool looksLikeDHT(ByteView datagram);

  Endpoint::Family family() const { return family_; }
  const Data& nodeID() const { return nodeID_; }
  const Stats& stats() const { return stats_; }

  /// Replaces the routers of this family and adds `nodes` of this family
  /// that the table lacks; asks every router and the first 16 nodes for
  /// nodes near this node's id.
  void bootstrap(const std::vector<Endpoint>& routers, const std::vector<Endpoint>& nodes);
  /// True when the datagram was taken as a DHT message of this instance
  /// (whatever came of it); false when the owner should offer it elsewhere.
  bool handle(ByteView datagram, const Endpoint& from);
  /// Time-outs, lookup ends, refresh, prune; timing comes from `clock`.
  void tick();
  /// Up to 64 endpoints of nodes with known ids, most recently seen first.
  std::vector<Endpoint> knownNodes() const;

  /// Starts a lookup of a 20-byte info-hash unless one runs; peers arrive
  /// through `onPeers`, and with `announce` the end announces this node to
  /// the closest token holders.
  void lookup(ByteView infoHash, bool announce);
  bool isLooking(ByteView infoHash) const;

  /// The "port" of "announce_peer"; the owner sets its socket's port.
  std::uint16_t announcePort = 0;
  /// New peers of a lookup, never an empty list.
  std::function<void(const Data& infoHash, const std::vector<Endpoint>& peers)> onPeers;
  /// This node's endpoint as a responder saw it, and that responder.
  std::function<void(const Endpoint& seen, const Endpoint& reporter)> onSeen;

  /// Whether node a is closer to `target` than node b (BEP 5's XOR metric):
  /// ids of other than 20 bytes, the empty one included, are never closer.
  static bool isCloser(const Node& a, const Node& b, ByteView target);

 private:
  friend struct MainlineDHTTestHooks;

  struct Query {
    enum class Kind : std::uint8_t { findNode, getPeers, announce, ping };
    Kind kind = Kind::findNode;
    Data target;  // every query sent has one
    Endpoint ep;
    double sentAt = 0;
  };

  struct Entry {
    Node node;
    double seen;
  };

  struct NodeHash {
    std::size_t operator()(const Node& node) const noexcept;
  };

  struct Lookup {
    Data target;
    bool announce = false;
    std::vector<Node> candidates;
    std::unordered_set<Endpoint> queried;
    std::unordered_map<Node, Data, NodeHash> tokens;
    int inFlight = 0;
    double startedAt = 0;
    std::unordered_set<Endpoint> peers;
  };

  void sendQuery(const char* method, std::map<std::string, BValue, std::less<>> args, const Endpoint& to,
                 Query::Kind kind, const Data& target);
  std::vector<Node> parseNodes(const Data* bytes, bool v6) const;
  bool acceptable(const Endpoint& endpoint) const;
  void sortByCloseness(std::vector<Node>& nodes, ByteView target) const;
  Data randomID();

  void handleResponse(const BValue& message, const Endpoint& from);
  void handleError(const BValue& message, const Endpoint& from);
  void handleQuery(const BValue& message, ByteView datagram, const Endpoint& from);
  std::optional<Query> takePending(const BValue& message, const Endpoint& from);

  void advance(const Data& target);
  void lookupResponse(const Data& target, const BValue& r, const Endpoint& from,
                      const std::vector<Node>& nodes);
  void lookupFailure(const Data& target);
  void endLookups(double now);
  void finish(const Data& target);

  Endpoint::Family family_;
  Data nodeID_;
  Stats stats_;
  SendPacket sendPacket_;
  Clock clock_;
  RandomSource random_;
  std::map<std::uint32_t, Query> pending_;
  std::unordered_map<Endpoint, Entry> table_;
  std::vector<Endpoint> routerEndpoints_;
  std::map<Data, Lookup> lookups_;
  double lastRefresh_ = -1'000'000'000;
  TokenBucket pingBudget_;
  AddressRule addressRule_ = AddressRule::globalOnly;
};

}  // namespace rivok
