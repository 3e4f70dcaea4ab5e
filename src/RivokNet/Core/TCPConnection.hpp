#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RivokNet/Core/ServiceEndpoint.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok {

class Scheduler;

/// A state a TCP connection reports. A connection that cannot be opened or
/// breaks reports `failed` with the system's text (a DNS-SD endpoint that
/// does not resolve fails too); `cancelled` comes once, after `cancel()`.
struct TCPConnectionState {
  enum class Kind { ready, failed, cancelled };
  Kind kind = Kind::ready;
  std::string errorText;  // empty unless failed

  friend bool operator==(const TCPConnectionState&, const TCPConnectionState&) = default;
};

struct TCPConnectionOptions {
  bool noDelay = true;  // small request frames go out at once

  friend bool operator==(const TCPConnectionOptions&, const TCPConnectionOptions&) = default;
};

/// One outgoing TCP byte stream to a `ServiceEndpoint`: a host and port, or a
/// DNS-SD instance resolved afresh each time a connection is opened to it.
/// Every handler runs on the owner's scheduler, never inside the call that
/// caused it; after `cancel()` only the one `cancelled` state follows.
class TCPConnection {
 public:
  using StateHandler = std::function<void(const TCPConnectionState& state)>;
  /// The bytes that arrived (possibly none), whether the peer ended the
  /// stream, and the error text when reading failed.
  using ReceiveHandler =
      std::function<void(Data bytes, bool isComplete, const std::optional<std::string>& error)>;

  virtual ~TCPConnection() = default;

  /// Begins connecting; a second call does nothing.
  virtual void start(StateHandler onState) = 0;
  /// Queues `bytes` as one whole message behind earlier sends. Nothing is
  /// reported back: a broken stream shows through `receive`.
  virtual void send(Data bytes) = 0;
  /// Reads at least `minimum` (at least 1) and at most `maximum` bytes, or
  /// fewer when the stream ends or fails. One receive at a time: a second
  /// before the first completed throws std::logic_error.
  virtual void receive(std::size_t minimum, std::size_t maximum, ReceiveHandler done) = 0;
  /// Closes for good; a waiting receive is never completed. A second call
  /// does nothing.
  virtual void cancel() = 0;
};

/// Makes a connection whose handlers run on `scheduler`; it opens on `start`.
using TCPConnectionFactory = std::function<std::unique_ptr<TCPConnection>(
    const ServiceEndpoint& endpoint, const TCPConnectionOptions& options, Scheduler& scheduler)>;

/// A connection that does what a test tells it, reporting at once on the
/// caller's thread. Only `cancelled` is posted to the scheduler it was given,
/// as a real connection would.
class ScriptedTCPConnection final : public TCPConnection {
 public:
  ScriptedTCPConnection(ServiceEndpoint endpoint, TCPConnectionOptions options,
                        Scheduler* scheduler = nullptr);

  void start(StateHandler onState) override;
  void send(Data bytes) override;
  void receive(std::size_t minimum, std::size_t maximum, ReceiveHandler done) override;
  void cancel() override;

  /// Reports a state when started and not cancelled.
  void reportReady();
  void reportFailed(const std::string& errorText);
  /// Completes the waiting receive; throws std::logic_error when none waits
  /// (a test that delivers what nobody asked for is wrong).
  void deliver(Data bytes, bool isComplete = false, std::optional<std::string> error = std::nullopt);
  /// What a real connection may still hand over after `cancel()` when it was
  /// already on its way: the last handlers are called even when cancelled,
  /// so an owner's guard against stale callbacks can be tested.
  void reportLate(const TCPConnectionState& state);
  void deliverLate(Data bytes, bool isComplete = false, std::optional<std::string> error = std::nullopt);

  const ServiceEndpoint& endpoint() const { return endpoint_; }
  const TCPConnectionOptions& options() const { return options_; }
  bool isStarted() const { return started_; }
  bool isCancelled() const { return cancelled_; }
  bool isReceiving() const { return static_cast<bool>(receiveHandler_); }
  std::size_t receiveMaximum() const { return receiveMaximum_; }
  /// Every message sent, oldest first.
  const std::vector<Data>& sent() const { return sent_; }
  /// Removes and returns the sent messages.
  std::vector<Data> takeSent();

 private:
  ServiceEndpoint endpoint_;
  TCPConnectionOptions options_;
  Scheduler* scheduler_;
  StateHandler onState_;
  ReceiveHandler receiveHandler_;
  StateHandler lastStateHandler_;
  ReceiveHandler lastReceiveHandler_;
  std::size_t receiveMaximum_ = 0;
  std::vector<Data> sent_;
  bool started_ = false;
  bool cancelled_ = false;
};

/// Hands out scripted connections and keeps every one it made, so a test can
/// drive the newest. The connections live as long as the factory.
class ScriptedTCPConnector {
 public:
  TCPConnectionFactory factory();

  /// Every connection made, oldest first; each stays valid while the factory
  /// lives, even after its owner dropped it.
  const std::vector<std::shared_ptr<ScriptedTCPConnection>>& made() const { return made_; }
  ScriptedTCPConnection& latest() const;

 private:
  std::vector<std::shared_ptr<ScriptedTCPConnection>> made_;
};

}  // namespace rivok
