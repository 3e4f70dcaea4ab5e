#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <optional>

#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok::testing {

/// A plain blocking TCP listener on 127.0.0.1 with a port the system chose,
/// serving one peer at a time; every wait is bounded so a broken test fails
/// instead of hanging.
class LoopbackTCPServer {
 public:
  LoopbackTCPServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 4) != 0) {
      return;
    }
    socklen_t length = sizeof address;
    if (::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      port_ = ntohs(address.sin_port);
    }
  }
  ~LoopbackTCPServer() {
    closePeer();
    stopListening();
  }
  LoopbackTCPServer(const LoopbackTCPServer&) = delete;
  LoopbackTCPServer& operator=(const LoopbackTCPServer&) = delete;

  /// 0 when the listener could not be made.
  std::uint16_t port() const { return port_; }

  /// Takes the next peer, waiting at most `timeoutMs`; false when none came.
  bool accept(int timeoutMs = 5000) {
    closePeer();
    if (!wait(listener_, timeoutMs)) return false;
    peer_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    return peer_ >= 0;
  }

  bool write(ByteView bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t count = ::send(peer_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (count <= 0) return false;
      done += static_cast<std::size_t>(count);
    }
    return true;
  }

  /// Whatever the peer sent next, waiting at most `timeoutMs`: nothing on a
  /// time-out, empty bytes when the peer closed.
  std::optional<Data> read(int timeoutMs = 5000) {
    if (!wait(peer_, timeoutMs)) return std::nullopt;
    Data buffer(65536);
    const ssize_t count = ::recv(peer_, buffer.data(), buffer.size(), 0);
    if (count < 0) return std::nullopt;
    buffer.resize(static_cast<std::size_t>(count));
    return buffer;
  }

  /// Reads until exactly `size` bytes arrived, or gives nothing.
  std::optional<Data> readExactly(std::size_t size, int timeoutMs = 5000) {
    Data all;
    while (all.size() < size) {
      auto more = read(timeoutMs);
      if (!more || more->empty()) return std::nullopt;
      all.insert(all.end(), more->begin(), more->end());
    }
    if (all.size() != size) return std::nullopt;
    return all;
  }

  void closePeer() {
    if (peer_ >= 0) ::close(peer_);
    peer_ = -1;
  }
  void stopListening() {
    if (listener_ >= 0) ::close(listener_);
    listener_ = -1;
  }

 private:
  static bool wait(int fd, int timeoutMs) {
    if (fd < 0) return false;
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, timeoutMs) == 1;
  }

  int listener_ = -1;
  int peer_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace rivok::testing
