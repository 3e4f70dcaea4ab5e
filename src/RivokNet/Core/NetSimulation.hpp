#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "RivokNet/Core/CryptoChecks.hpp"
#include "RivokNet/Core/Endpoint.hpp"
#include "RivokNet/Core/SplitMix64.hpp"
#include "RivokNet/Core/UDPTransport.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok {

class MemoryTransport;
struct NetSimulationTestHooks;

/// A simulated internet for whole meshes in one process: one queue of
/// packets in flight, seeded latency jitter and loss, and a NAT or firewall
/// in front of every host. Time is the owner's: transports read the clock
/// they are given, and `deliver(upTo)` moves packets, so a run repeats
/// exactly from its seed. One thread only; nothing is locked.
///
/// Hosts get 45.0.0.<slot> for IPv4 (port 6881 when open, 30000 behind a
/// cone NAT or NAT64, 20000 and up for symmetric mappings) and
/// 2001:db8::<slot> port 6881 for IPv6.
class MemorySwitch : public std::enable_shared_from_this<MemorySwitch> {
 public:
  /// The IPv4 attachment of a host.
  enum class NAT {
    open,        // no NAT, no filter
    fullCone,    // NAT; anyone may reach the public endpoint
    restricted,  // NAT; only endpoints recently sent to (address and port)
    symmetric,   // a public port per destination, answered only by it
    blocked,     // no IPv4 traffic at all
  };

  struct Stats {
    std::int64_t delivered = 0;  // handed to a receiver
    std::int64_t dropped = 0;    // lost, addressed to no host, or host gone
    std::int64_t filtered = 0;   // no source address, or turned away by the receiver
    std::int64_t bytes = 0;      // payload bytes delivered
    friend bool operator==(const Stats&, const Stats&) = default;
  };

  struct InFlight {
    double at = 0;
    Data data;
    Endpoint from;  // as the receiver will see it
    Endpoint to;    // as addressed
    std::int64_t host = 0;
  };

  static constexpr std::uint16_t hostPort = 6881;
  static constexpr std::uint16_t natPort = 30000;
  static constexpr std::uint16_t firstSymmetricPort = 20000;
  static constexpr std::uint32_t publicBase = 0x2D000000;  // 45.0.0.0
  static constexpr std::uint64_t v6High = 0x20010DB800000000ULL;  // 2001:db8::/64

  /// Transports hold the switch weakly, so it lives in a shared_ptr.
  static std::shared_ptr<MemorySwitch> create(double latency, double jitter, double loss,
                                              std::uint64_t seed);
  MemorySwitch(const MemorySwitch&) = delete;
  MemorySwitch& operator=(const MemorySwitch&) = delete;

  /// Base one-way delay, seconds.
  double latency;
  /// Half-width of the uniform delay spread; non-negative, twice it finite.
  double jitter;
  /// Chance that a routed packet is lost.
  double loss;
  /// How long an outbound packet keeps NAT or firewall state open.
  double mappingTimeout = 60;

  const Stats& stats() const { return stats_; }

  /// Attaches a new host. `nat64` overrides `v4` (no NAT value) and implies IPv6.
  std::shared_ptr<MemoryTransport> makeTransport(std::optional<NAT> v4, bool v6, bool nat64);
  /// New addresses for a host, as when a device changes networks.
  void move(MemoryTransport& transport);
  /// Puts a packet with any claimed source straight into flight.
  void forge(Data data, const Endpoint& from, const Endpoint& to, double now);
  /// Delivers, in due order, every packet due at or before `time`. Packets
  /// that handlers send meanwhile wait for a later call.
  void deliver(double time);

  const std::vector<InFlight>& inFlight() const { return inFlight_; }
  /// Whether nodes on this network make and check signatures and codes.
  /// Always `enforced` outside tests.
  CryptoChecks cryptoChecks() const { return cryptoChecks_; }

 private:
  friend class MemoryTransport;
  friend struct NetSimulationTestHooks;

  MemorySwitch(double latency, double jitter, double loss, std::uint64_t seed);

  void route(Data data, MemoryTransport& sender, const Endpoint& to, double now);
  bool claim(const Endpoint& mapping, std::int64_t host);
  void registerHost(const MemoryTransport& transport);
  void forgetOwners(std::int64_t host);
  void detach(std::int64_t host);
  double uniform();
  std::uint64_t below(std::uint64_t n);

  Stats stats_;
  std::map<std::int64_t, std::shared_ptr<MemoryTransport>> hosts_;
  std::unordered_map<Endpoint, std::int64_t> owners_;
  std::vector<InFlight> inFlight_;
  std::int64_t nextHost_ = 1;
  SplitMix64 rng_;
  CryptoChecks cryptoChecks_ = CryptoChecks::enforced;
};

/// One host's attachment to a `MemorySwitch`; a mesh node can't tell it
/// from the UDP socket.
class MemoryTransport final : public PacketTransport {
 public:
  std::int64_t id() const { return id_; }

  std::uint16_t port() const override { return MemorySwitch::hostPort; }
  NetworkReach reach() const override { return reach_; }
  /// The open host's public IPv4 endpoint, then the IPv6 endpoint.
  std::vector<Endpoint> localEndpoints() const override;
  void setHandler(DatagramHandler handler) override;
  void setReachHandler(ReachHandler handler) override;
  void start() override {}
  /// Always true: whatever happens to the packet is counted by the switch.
  bool send(ByteView bytes, const Endpoint& to) override;
  /// Detaches the host from the switch.
  void close() override;

  /// `public4`, else `address6`, else the slot's public IPv4 address with port 0.
  Endpoint endpoint() const;
  std::optional<Endpoint> endpoint6() const { return address6_; }
  std::optional<Endpoint> public4() const { return public4_; }
  std::optional<MemorySwitch::NAT> nat() const { return nat_; }
  bool isNAT64() const { return nat64_; }
  std::int64_t slot() const { return slot_; }

  /// The host's clock, read once per send; the owner sets it.
  std::function<double()> now = [] { return 0.0; };
  std::int64_t sentBytes() const { return sentBytes_; }
  std::int64_t receivedBytes() const { return receivedBytes_; }
  /// The switch's crypto setting; `enforced` once the switch is gone.
  CryptoChecks cryptoChecks() const;

 private:
  friend class MemorySwitch;

  MemoryTransport(std::int64_t id, std::weak_ptr<MemorySwitch> net,
                  std::optional<MemorySwitch::NAT> v4, bool v6, bool nat64);

  std::optional<Endpoint> mapSource(const Endpoint& to, double now, double timeout);
  void relocate(std::int64_t slot);
  void assignAddresses();
  std::uint32_t publicAddress() const;

  std::int64_t id_;
  NetworkReach reach_;
  std::int64_t sentBytes_ = 0;
  std::int64_t receivedBytes_ = 0;
  std::weak_ptr<MemorySwitch> net_;
  std::optional<MemorySwitch::NAT> nat_;
  bool nat64_;
  // Shared so that a handler may replace itself while it runs.
  std::shared_ptr<const DatagramHandler> handler_;
  std::shared_ptr<const ReachHandler> reachHandler_;
  bool hasV6_;
  std::int64_t slot_;
  std::optional<Endpoint> public4_;
  std::optional<Endpoint> address6_;
  std::unordered_map<Endpoint, double> sentTo_;
  std::unordered_map<Endpoint, Endpoint> symmetricPorts_;
  std::unordered_map<Endpoint, Endpoint> symmetricOwners_;
  std::uint16_t nextSymmetricPort_ = MemorySwitch::firstSymmetricPort;
};

/// The crypto setting for a node that sends through `transport`: the
/// simulated network's setting for a `MemoryTransport`, otherwise enforced.
CryptoChecks cryptoChecksFor(const PacketTransport& transport);

}  // namespace rivok
