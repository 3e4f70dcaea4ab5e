#include "RivokNet/Core/PathMonitor.hpp"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <asio/posix/stream_descriptor.hpp>

#include "RivokPlatform/Time/SerialExecutor.hpp"

namespace rivok {

namespace {

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

std::optional<unsigned long> hexNumber(const std::string& text) {
  if (text.empty() || text.size() > 16) return std::nullopt;
  unsigned long value = 0;
  for (char c : text) {
    int digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    value = value * 16 + static_cast<unsigned long>(digit);
  }
  return value;
}

constexpr unsigned long routeUp = 0x0001;      // RTF_UP
constexpr unsigned long routeReject = 0x0200;  // RTF_REJECT

// /proc/net/route: Iface Destination Gateway Flags RefCnt Use Metric Mask ...
bool hasDefaultRouteV4(std::string_view table) {
  std::istringstream in{std::string(table)};
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    const auto w = words(line);
    if (w.size() < 8 || w[0] == "lo") continue;
    const auto destination = hexNumber(w[1]);
    const auto flags = hexNumber(w[3]);
    const auto mask = hexNumber(w[7]);
    if (destination == 0ul && mask == 0ul && flags && (*flags & routeUp) != 0 &&
        (*flags & routeReject) == 0) {
      return true;
    }
  }
  return false;
}

// /proc/net/ipv6_route: dest dest_len src src_len next_hop metric refcnt use flags iface
bool hasDefaultRouteV6(std::string_view table) {
  std::istringstream in{std::string(table)};
  std::string line;
  while (std::getline(in, line)) {
    const auto w = words(line);
    if (w.size() < 10 || w[9] == "lo") continue;
    const auto flags = hexNumber(w[8]);
    if (w[0] == std::string(32, '0') && w[1] == "00" && flags && (*flags & routeUp) != 0 &&
        (*flags & routeReject) == 0) {
      return true;
    }
  }
  return false;
}

std::string readWhole(const char* path) {
  std::ifstream in(path);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

struct NetlinkPathMonitor::State : std::enable_shared_from_this<State> {
  State(SerialExecutor& executor, Probe probe) : executor(executor), probe(std::move(probe)) {}

  SerialExecutor& executor;
  Probe probe;
  Handler handler;
  std::optional<asio::posix::stream_descriptor> descriptor;
  bool cancelled = false;

  void report() {
    if (cancelled || !handler) return;
    handler(probe ? probe() : NetworkPath{});
  }

  void open() {
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (fd < 0) return;
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE |
                      RTMGRP_IPV6_ROUTE;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
      ::close(fd);
      return;
    }
    descriptor.emplace(executor.context(), fd);
    arm();
  }

  void arm() {
    std::weak_ptr<State> weak = weak_from_this();
    descriptor->async_wait(asio::posix::descriptor_base::wait_read,
                           [weak](const asio::error_code& error) {
                             auto self = weak.lock();
                             if (error || !self || self->cancelled) return;
                             self->drain();
                             self->report();
                             if (!self->cancelled && self->descriptor) self->arm();
                           });
  }

  // The messages only say that something changed; the probe reads the
  // result, so one reading serves a whole burst.
  void drain() {
    std::array<char, 8192> buffer;
    const int fd = descriptor->native_handle();
    while (::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT) > 0) {
    }
  }

  void close() {
    cancelled = true;
    if (descriptor) {
      asio::error_code ignored;
      descriptor->close(ignored);
      descriptor.reset();
    }
  }
};

NetlinkPathMonitor::NetlinkPathMonitor(SerialExecutor& executor, Probe probe)
    : state_(std::make_shared<State>(executor, std::move(probe))) {}

NetlinkPathMonitor::~NetlinkPathMonitor() { cancel(); }

void NetlinkPathMonitor::start(Handler handler) {
  if (state_->cancelled || state_->handler) return;
  state_->handler = std::move(handler);
  std::weak_ptr<State> weak = state_;
  state_->executor.dispatch([weak] {
    if (auto self = weak.lock(); self && !self->cancelled) {
      self->open();
      self->report();
    }
  });
}

void NetlinkPathMonitor::cancel() { state_->close(); }

NetworkPath NetlinkPathMonitor::systemProbe() {
  return pathFromRouteTables(readWhole("/proc/net/route"), readWhole("/proc/net/ipv6_route"));
}

NetworkPath NetlinkPathMonitor::pathFromRouteTables(std::string_view ipv4Routes,
                                                    std::string_view ipv6Routes) {
  NetworkPath path;
  path.ipv4 = hasDefaultRouteV4(ipv4Routes);
  path.ipv6 = hasDefaultRouteV6(ipv6Routes);
  path.online = path.ipv4 || path.ipv6;
  path.expensive = false;
  return path;
}

PathMonitorFactory NetlinkPathMonitor::factory() {
  return [](SerialExecutor& executor) -> std::unique_ptr<PathMonitor> {
    return std::make_unique<NetlinkPathMonitor>(executor);
  };
}

void ScriptedPathMonitor::start(Handler handler) {
  if (cancelled_) return;
  handler_ = std::move(handler);
  started_ = true;
}

void ScriptedPathMonitor::cancel() {
  cancelled_ = true;
  handler_ = nullptr;
}

void ScriptedPathMonitor::report(const NetworkPath& path) {
  if (started_ && !cancelled_ && handler_) handler_(path);
}

}  // namespace rivok
