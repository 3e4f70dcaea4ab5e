#include "RivokNet/Core/UDPTransport.hpp"

#include <mutex>
#include <system_error>
#include <thread>

#include <asio/ip/udp.hpp>
#include <asio/ip/v6_only.hpp>

#include "RivokPlatform/Time/SerialExecutor.hpp"

namespace rivok {

namespace {

std::string netErrorText(NetError::Kind kind, int error) {
  const char* call = kind == NetError::Kind::socket ? "socket() failed: " : "bind() failed: ";
  return call + std::system_category().message(error);
}

Endpoint endpointOf(const asio::ip::udp::endpoint& from) {
  const asio::ip::address address = from.address();
  if (address.is_v4()) return Endpoint::fromV4(address.to_v4().to_uint(), from.port());
  const auto raw = address.to_v6().to_bytes();
  return *Endpoint::fromBytes(ByteView(raw.data(), raw.size()), from.port());
}

asio::ip::udp::endpoint socketAddressOf(const Endpoint& to) {
  asio::ip::address_v6::bytes_type raw{};
  const auto bytes = to.bytes();
  std::copy(bytes.begin(), bytes.end(), raw.begin());
  return asio::ip::udp::endpoint(asio::ip::address_v6(raw), to.port);
}

}  // namespace

bool NetworkReach::canReach(const Endpoint& endpoint) const {
  if (!online) return endpoint.isLoopback();
  if (endpoint.isV4()) return ipv4 || nat64.has_value() || endpoint.isLoopback();
  return ipv6 || endpoint.isLoopback();
}

NetError::NetError(Kind kind, int error)
    : std::runtime_error(netErrorText(kind, error)), kind_(kind), error_(error) {}

struct UDPSocket::State : std::enable_shared_from_this<State> {
  // Lets a background job post its result to the socket's executor only while
  // the socket exists; the socket is destroyed before its executor, and the
  // post happens under the lock, so the executor is never used after it died.
  struct Gate {
    std::mutex mutex;
    SerialExecutor* executor = nullptr;

    void post(Task task) {
      std::lock_guard<std::mutex> guard(mutex);
      if (executor != nullptr) executor->post(std::move(task));
    }
    void shut() {
      std::lock_guard<std::mutex> guard(mutex);
      executor = nullptr;
    }
  };

  State(SerialExecutor& executor, UDPSocketOptions options)
      : executor(executor), options(std::move(options)), socket(executor.context()) {
    gate->executor = &executor;
  }

  SerialExecutor& executor;
  UDPSocketOptions options;
  asio::ip::udp::socket socket;
  std::uint16_t port = 0;
  NetworkReach reach;
  // Shared so that a handler may replace itself while it runs.
  std::shared_ptr<const DatagramHandler> handler;
  std::shared_ptr<const ReachHandler> reachHandler;
  std::unique_ptr<PathMonitor> monitor;
  TaskHandle watch;
  bool started = false;
  bool closed = false;
  Data buffer;
  std::shared_ptr<Gate> gate = std::make_shared<Gate>();

  void readLoop() {
    if (buffer.size() != receiveBufferSize) buffer.resize(receiveBufferSize);
    for (int i = 0; i < maxDatagramsPerEvent && !closed; ++i) {
      asio::ip::udp::endpoint from;
      asio::error_code error;
      const std::size_t count = socket.receive_from(asio::buffer(buffer), from, 0, error);
      if (error || count == 0) break;
      Endpoint sender = endpointOf(from);
      if (reach.nat64) {
        if (auto behind = reach.nat64->extract(sender)) sender = *behind;
      }
      if (auto call = handler; call && *call) {
        (*call)(Data(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(count)), sender);
      }
    }
  }

  void applyReach(const NetworkReach& next) {
    if (next == reach) return;
    reach = next;
    if (auto call = reachHandler; call && *call) (*call)(reach);
  }

  void applyPath(const NetworkPath& path) {
    NetworkReach next;
    next.online = path.online;
    next.ipv4 = path.ipv4;
    next.ipv6 = path.ipv6;
    next.expensive = path.expensive;
    next.nat64 = (next.ipv4 || !next.ipv6) ? std::nullopt : reach.nat64;
    applyReach(next);
    if (path.online && path.ipv6 && !path.ipv4) discoverNAT64();
  }

  void discoverNAT64() {
    auto discover = options.discoverNAT64;
    if (!discover) {
      discover = [lookup = options.lookup] { return NAT64Prefix::discover(lookup); };
    }
    auto background = options.background;
    if (!background) {
      background = [](Task task) { std::thread(std::move(task)).detach(); };
    }
    std::weak_ptr<State> weak = weak_from_this();
    background([discover = std::move(discover), gate = gate, weak] {
      const std::optional<NAT64Prefix> prefix = discover();
      gate->post([weak, prefix] {
        auto self = weak.lock();
        // IPv4 may have come back meanwhile: then the prefix is moot.
        if (!self || !self->reach.ipv6 || self->reach.ipv4) return;
        NetworkReach next;
        next.online = self->reach.online;
        next.ipv4 = false;
        next.ipv6 = true;
        next.nat64 = prefix;
        next.expensive = self->reach.expensive;
        self->applyReach(next);
      });
    });
  }

  void close() {
    if (closed) return;
    closed = true;
    if (monitor) {
      monitor->cancel();
      monitor.reset();
    }
    watch.cancel();
    asio::error_code ignored;
    socket.close(ignored);
  }
};

UDPSocket::UDPSocket(std::uint16_t port, SerialExecutor& executor, UDPSocketOptions options)
    : state_(std::make_shared<State>(executor, std::move(options))) {
  auto& socket = state_->socket;
  asio::error_code error;
  socket.open(asio::ip::udp::v6(), error);
  if (error) throw NetError(NetError::Kind::socket, error.value());
  // Option results are not checked: a smaller buffer still works.
  asio::error_code ignored;
  socket.set_option(asio::ip::v6_only(false), ignored);
  socket.set_option(asio::socket_base::receive_buffer_size(bufferSize), ignored);
  socket.set_option(asio::socket_base::send_buffer_size(bufferSize), ignored);
  socket.bind(asio::ip::udp::endpoint(asio::ip::address_v6::any(), port), error);
  if (error) {
    socket.close(ignored);
    throw NetError(NetError::Kind::bind, error.value());
  }
  state_->port = socket.local_endpoint(ignored).port();
  socket.non_blocking(true, ignored);
}

UDPSocket::~UDPSocket() {
  state_->gate->shut();
  state_->close();
}

std::uint16_t UDPSocket::port() const { return state_->port; }

NetworkReach UDPSocket::reach() const { return state_->reach; }

std::vector<Endpoint> UDPSocket::localEndpoints() const {
  return state_->options.lookup.localEndpoints(state_->port);
}

void UDPSocket::setHandler(DatagramHandler handler) {
  state_->handler = std::make_shared<const DatagramHandler>(std::move(handler));
}

void UDPSocket::setReachHandler(ReachHandler handler) {
  state_->reachHandler = std::make_shared<const ReachHandler>(std::move(handler));
}

void UDPSocket::start() {
  State& state = *state_;
  if (state.started || state.closed) return;
  state.started = true;
  std::weak_ptr<State> weak = state_;
  state.watch = state.executor.watchReadable(
      state.socket,
      [weak] {
        if (auto self = weak.lock()) self->readLoop();
      },
      weak);
  if (state.options.pathMonitor) {
    state.monitor = state.options.pathMonitor(state.executor);
  }
  if (state.monitor) {
    state.monitor->start([weak](const NetworkPath& path) {
      if (auto self = weak.lock()) self->applyPath(path);
    });
  }
}

bool UDPSocket::send(ByteView bytes, const Endpoint& to) {
  State& state = *state_;
  if (state.closed) return false;
  const auto destination = outboundAddress(to, state.reach);
  if (!destination) return false;
  asio::error_code error;
  const std::size_t sent = state.socket.send_to(asio::buffer(bytes.data(), bytes.size()),
                                                socketAddressOf(*destination), 0, error);
  return !error && sent == bytes.size();
}

void UDPSocket::close() { state_->close(); }

std::optional<Endpoint> UDPSocket::outboundAddress(const Endpoint& to, const NetworkReach& reach) {
  if (!to.isUsable() && !to.isLoopback()) return std::nullopt;
  if (to.isV4() && !reach.ipv4 && !to.isPrivate() && reach.nat64) return reach.nat64->synthesize(to);
  return to;
}

bool UDPSocket::isClosed() const { return state_->closed; }

}  // namespace rivok
