#pragma once

#include <memory>

#include "RivokNet/Core/ServiceResolver.hpp"
#include "RivokNet/Core/TCPConnection.hpp"

namespace rivok {

class SerialExecutor;

/// A TCP connection over standalone Asio. The socket lives on `executor`'s
/// queue (connecting, reading and writing happen there); every handler is
/// posted to `owner`, the scheduler of the thread that calls the connection.
/// A host text is looked up by the system's resolver; a DNS-SD instance is
/// resolved through `resolve` afresh when the connection opens, and a failed
/// resolve fails the connection. Connections must be cancelled or destroyed
/// before `executor`; a resolve that answers later is dropped.
class AsioTCPConnection final : public TCPConnection {
 public:
  static constexpr const char* unresolvedText = "The service could not be resolved";

  AsioTCPConnection(ServiceEndpoint endpoint, TCPConnectionOptions options, SerialExecutor& executor,
                    Scheduler& owner, ServiceResolve resolve = {});
  ~AsioTCPConnection() override;
  AsioTCPConnection(const AsioTCPConnection&) = delete;
  AsioTCPConnection& operator=(const AsioTCPConnection&) = delete;

  void start(StateHandler onState) override;
  void send(Data bytes) override;
  void receive(std::size_t minimum, std::size_t maximum, ReceiveHandler done) override;
  void cancel() override;

  /// Makes connections on `executor`, resolving DNS-SD instances with
  /// `resolve`. Both must outlive every connection made.
  static TCPConnectionFactory factory(SerialExecutor& executor, ServiceResolve resolve);

 private:
  struct Front;
  struct Back;
  Scheduler& owner_;
  SerialExecutor& executor_;
  std::shared_ptr<Front> front_;
  std::shared_ptr<Back> back_;
};

}  // namespace rivok
