#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "RivokNet/Core/Endpoint.hpp"
#include "RivokNet/Core/HostLookup.hpp"
#include "RivokNet/Core/PathMonitor.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"
#include "RivokPlatform/Time/Scheduler.hpp"

namespace rivok {

class SerialExecutor;

/// What the current network path can reach.
struct NetworkReach {
  bool online = true;
  bool ipv4 = true;
  bool ipv6 = false;
  std::optional<NAT64Prefix> nat64;  // of an IPv6-only network, once discovered
  bool expensive = false;

  /// Offline: loopback only. IPv4: with IPv4, through NAT64, or loopback.
  /// IPv6: with IPv6, or ::1.
  bool canReach(const Endpoint& endpoint) const;

  friend bool operator==(const NetworkReach&, const NetworkReach&) = default;
};

/// The datagram transport a mesh node holds: the UDP socket, or a host on
/// the simulated network. Handlers are called on the transport's queue.
class PacketTransport {
 public:
  using DatagramHandler = std::function<void(Data bytes, Endpoint sender)>;
  using ReachHandler = std::function<void(const NetworkReach& reach)>;

  virtual ~PacketTransport() = default;

  /// The local port actually bound.
  virtual std::uint16_t port() const = 0;
  virtual NetworkReach reach() const = 0;
  /// This machine's own addresses with `port()`.
  virtual std::vector<Endpoint> localEndpoints() const = 0;
  /// Replaces any earlier handler.
  virtual void setHandler(DatagramHandler handler) = 0;
  /// Called when `reach()` changes (never with the initial value).
  virtual void setReachHandler(ReachHandler handler) = 0;
  /// Begins receiving and following the network path.
  virtual void start() = 0;
  /// Sends one datagram; true when all of it was handed to the system.
  virtual bool send(ByteView bytes, const Endpoint& to) = 0;
  /// Stops receiving and releases the port; a second call does nothing.
  virtual void close() = 0;
};

/// A socket that could not be made or bound; `what()` is "socket() failed: "
/// or "bind() failed: " and the system's text for the error number.
class NetError : public std::runtime_error {
 public:
  enum class Kind { socket, bind };

  NetError(Kind kind, int error);
  Kind kind() const { return kind_; }
  int error() const { return error_; }

 private:
  Kind kind_;
  int error_;
};

/// Platform pieces of a UDP socket that tests replace.
struct UDPSocketOptions {
  /// Interface list for `localEndpoints()`.
  HostLookup lookup;
  /// Watches the network path; by default the kernel's rtnetlink events.
  PathMonitorFactory pathMonitor = NetlinkPathMonitor::factory();
  /// Blocking NAT64 prefix discovery; by default through `lookup`.
  std::function<std::optional<NAT64Prefix>()> discoverNAT64;
  /// Runs blocking work off the socket's queue; by default a detached
  /// background thread.
  std::function<void(Task)> background;
};

/// One dual-stack UDP socket (IPv4 peers appear as IPv4-mapped endpoints)
/// on the owner's serial executor: reading, path updates and handler calls
/// all happen there, and the owner calls `send` and `close` and destroys
/// the socket there too.
///
/// No SO_REUSEADDR: on Linux it would let a second socket bind the same UDP
/// port and take a share of its traffic. (Linux has no SO_NOSIGPIPE, and UDP
/// sends raise no SIGPIPE anyway.)
class UDPSocket final : public PacketTransport {
 public:
  static constexpr int bufferSize = 1 << 20;
  static constexpr int maxDatagramsPerEvent = 256;
  static constexpr std::size_t receiveBufferSize = 65536;

  /// Binds [::]:port (0 lets the system choose). Throws NetError. Sockets
  /// must be closed or destroyed before `executor`.
  UDPSocket(std::uint16_t port, SerialExecutor& executor, UDPSocketOptions options = {});
  ~UDPSocket() override;
  UDPSocket(const UDPSocket&) = delete;
  UDPSocket& operator=(const UDPSocket&) = delete;

  std::uint16_t port() const override;
  NetworkReach reach() const override;
  std::vector<Endpoint> localEndpoints() const override;
  void setHandler(DatagramHandler handler) override;
  void setReachHandler(ReachHandler handler) override;
  void start() override;
  bool send(ByteView bytes, const Endpoint& to) override;
  void close() override;

  bool isClosed() const;

  /// Where a datagram for `to` goes under `reach`: none when `to` is neither
  /// usable nor loopback (multicast, broadcast, unspecified, port 0 off
  /// loopback); the NAT64 stand-in for a public IPv4 address on an
  /// IPv6-only path with a known prefix; otherwise `to` itself.
  static std::optional<Endpoint> outboundAddress(const Endpoint& to, const NetworkReach& reach);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace rivok
