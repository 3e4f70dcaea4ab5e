#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "RivokNet/Core/Endpoint.hpp"
#include "RivokNet/Core/NodeRecords.hpp"
#include "RivokNet/Discovery/MainlineDHT.hpp"
#include "RivokNet/Mesh/TopicRule.hpp"
#include "RivokNet/Store/ArchivePolicy.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"
#include "RivokPlatform/Storage/JsonRecordFwd.hpp"
#include "RivokPlatform/Text/EnumTable.hpp"

namespace rivok {

/// DHT nodes and anchors remembered from an earlier run. The owner stores it
/// and hands it back at the next start.
struct NetCache {
  std::vector<Endpoint> dhtNodes;
  std::vector<Endpoint> anchors;

  /// {"dhtNodes": [...], "anchors": [...]}, each an endpoint's text form.
  Json toJson() const;
  /// Needs both keys; a text that is not an endpoint fails (RecordError).
  static NetCache fromJson(const Json& value);

  friend bool operator==(const NetCache&, const NetCache&) = default;
};

/// What the owner configures a mesh node with.
struct MeshConfig {
  explicit MeshConfig(std::string network) : network(std::move(network)) {}

  std::string network;
  std::uint16_t port = 0;  // 0: any port
  bool useDHT = true;
  bool useLAN = true;
  std::string localService = "_rivok._udp";
  std::int64_t maxLinks = 40;
  std::vector<Endpoint> seeds;
  std::vector<std::string> seedHosts;
  /// "host" or "host:port" (6881 when no port is given).
  std::vector<std::string> routerHosts;
  NetCache cache;
  /// Forces offering relay seats on or off; none lets the node decide.
  std::optional<bool> relays;
  std::int64_t relayBudget = 32000;    // bytes per second
  std::int64_t relayAllowance = 8000;  // bytes per second per seat
  std::int64_t maxRelayedLinks = 16;
  std::int64_t anchors = 2;
  /// Length of a channel's course loop, so positions compare around it.
  std::function<std::optional<float>(std::uint8_t)> loopLength = [](std::uint8_t) -> std::optional<float> {
    return std::nullopt;
  };
  bool autoTick = true;
  std::int64_t powBits = 20;
  std::int64_t maxObservers = 4;
  std::function<TopicRule(std::uint8_t)> topicRule = [](std::uint8_t) {
    return TopicRule{GossipItem::Scope::everywhere() | GossipItem::Scope::durable(),
                     TopicRule::defaultMaxBody};
  };
  std::optional<ArchivePolicy> archive;
  bool archives = false;
  std::optional<std::filesystem::path> archiveDirectory;
};

/// What the node tells its owner about peers and gossip.
struct MeshEvent {
  struct Joined {
    Data key;
    friend bool operator==(const Joined&, const Joined&) = default;
  };
  struct Left {
    Data key;
    friend bool operator==(const Left&, const Left&) = default;
  };
  struct Item {
    Data from;  // the writer's key
    GossipItem item;
    std::uint64_t time = 0;  // signed time, milliseconds since 1970
    Data raw;                // the whole signed packet
    friend bool operator==(const Item&, const Item&) = default;
  };

  std::variant<Joined, Left, Item> value;
  friend bool operator==(const MeshEvent&, const MeshEvent&) = default;
};

enum class NATKind { unknown, open, easy, strict };

template <>
struct EnumTraits<NATKind> {
  static constexpr auto table = std::to_array<EnumEntry<NATKind>>({
      {NATKind::unknown, "unknown"},
      {NATKind::open, "open"},
      {NATKind::easy, "easy"},
      {NATKind::strict, "strict"},
  });
};
static_assert(enumTableIsValid<NATKind>());

/// The node's network health in a few words and counts.
struct NetHealth {
  enum class State { stopped, starting, offline, blocked, searching, connected };

  State state = State::stopped;
  NATKind nat = NATKind::unknown;
  bool ipv4 = false;
  bool ipv6 = false;
  bool gateway = false;  // NAT64 without IPv4
  std::int64_t directLinks = 0;
  std::int64_t relayedLinks = 0;
  std::int64_t anchors = 0;
  bool dht = false;
  bool relaying = false;
  bool noRelayFree = false;

  friend bool operator==(const NetHealth&, const NetHealth&) = default;
};

template <>
struct EnumTraits<NetHealth::State> {
  static constexpr auto table = std::to_array<EnumEntry<NetHealth::State>>({
      {NetHealth::State::stopped, "stopped"},
      {NetHealth::State::starting, "starting"},
      {NetHealth::State::offline, "offline"},
      {NetHealth::State::blocked, "blocked"},
      {NetHealth::State::searching, "searching"},
      {NetHealth::State::connected, "connected"},
  });
};
static_assert(enumTableIsValid<NetHealth::State>());

/// Counters of the greeting and item defences.
struct DefenceStats {
  std::int64_t cookiesSent = 0;
  std::int64_t greetingsAnswered = 0;
  std::int64_t greetingsRefused = 0;
  std::int64_t greetingsHeld = 0;
  std::int64_t itemsRefused = 0;
  std::int64_t writersMuted = 0;
  std::int64_t peersBanned = 0;
  friend bool operator==(const DefenceStats&, const DefenceStats&) = default;
};

/// Relay seats offered and what they carried.
struct RelayStats {
  std::int64_t seats = 0;
  std::int64_t taken = 0;
  std::int64_t refused = 0;
  std::int64_t dropped = 0;
  std::map<Data, std::int64_t> carriedBy;  // seated peer key → bytes carried
  friend bool operator==(const RelayStats&, const RelayStats&) = default;
};

/// One peer as the snapshot shows it.
struct MeshPeer {
  Data key;
  std::optional<NodeCard> card;
  std::optional<Data> presence;
  double presenceAge = std::numeric_limits<double>::infinity();
  std::uint8_t channel = 0;
  float position = 0;
  bool linked = false;
  double linkedFor = 0;
  bool viaRelay = false;
  std::optional<Data> relay;
  bool onLAN = false;
  bool relays = false;  // the peer offers relay seats
  std::optional<Endpoint> endpoint;
  std::optional<double> rtt;
  std::optional<double> clockOffset;
  double lastHeardAge = 0;
  std::string source;
  bool archives = false;
  std::vector<Data> reaches;

  friend bool operator==(const MeshPeer&, const MeshPeer&) = default;
};

/// What a node publishes about itself; a new node publishes the empty one.
struct MeshSnapshot {
  std::vector<MeshPeer> peers;
  std::vector<Endpoint> publicEndpoints;
  std::uint16_t localPort = 0;
  MainlineDHT::Stats dht;
  MainlineDHT::Stats dht6;
  bool dhtEnabled = false;
  std::int64_t probes = 0;
  std::int64_t linked = 0;
  std::int64_t bytesInPerSec = 0;
  std::int64_t bytesOutPerSec = 0;
  std::int64_t packetsInPerSec = 0;
  std::int64_t packetsOutPerSec = 0;
  std::int64_t relayedBytes = 0;
  std::int64_t itemsHeld = 0;
  RelayStats relay;
  DefenceStats defence;
  ArchiveStatus archive;
  double clockOffset = 0;
  bool running = false;
  std::string network;
  NetHealth health;

  std::optional<Endpoint> publicEndpoint() const {
    if (publicEndpoints.empty()) return std::nullopt;
    return publicEndpoints.front();
  }

  friend bool operator==(const MeshSnapshot&, const MeshSnapshot&) = default;
};

}  // namespace rivok
