#include "RivokNet/Core/TCPConnection.hpp"

#include <stdexcept>
#include <utility>

#include "RivokPlatform/Time/Scheduler.hpp"

namespace rivok {

namespace {

// The owner gets a connection of its own to destroy, while the test keeps
// reading the scripted one behind it.
class ForwardingTCPConnection final : public TCPConnection {
 public:
  explicit ForwardingTCPConnection(std::shared_ptr<ScriptedTCPConnection> target)
      : target_(std::move(target)) {}

  void start(StateHandler onState) override { target_->start(std::move(onState)); }
  void send(Data bytes) override { target_->send(std::move(bytes)); }
  void receive(std::size_t minimum, std::size_t maximum, ReceiveHandler done) override {
    target_->receive(minimum, maximum, std::move(done));
  }
  void cancel() override { target_->cancel(); }

 private:
  std::shared_ptr<ScriptedTCPConnection> target_;
};

}  // namespace

ScriptedTCPConnection::ScriptedTCPConnection(ServiceEndpoint endpoint, TCPConnectionOptions options,
                                             Scheduler* scheduler)
    : endpoint_(std::move(endpoint)), options_(options), scheduler_(scheduler) {}

void ScriptedTCPConnection::start(StateHandler onState) {
  if (started_ || cancelled_) return;
  started_ = true;
  onState_ = std::move(onState);
  lastStateHandler_ = onState_;
}

void ScriptedTCPConnection::send(Data bytes) {
  if (cancelled_) return;
  sent_.push_back(std::move(bytes));
}

void ScriptedTCPConnection::receive(std::size_t minimum, std::size_t maximum, ReceiveHandler done) {
  if (receiveHandler_) throw std::logic_error("ScriptedTCPConnection: a receive is already waiting");
  if (minimum < 1 || maximum < minimum)
    throw std::invalid_argument("ScriptedTCPConnection: bad receive bounds");
  if (cancelled_) return;
  receiveMaximum_ = maximum;
  receiveHandler_ = std::move(done);
  lastReceiveHandler_ = receiveHandler_;
}

void ScriptedTCPConnection::cancel() {
  if (cancelled_) return;
  cancelled_ = true;
  receiveHandler_ = nullptr;
  auto handler = std::exchange(onState_, nullptr);
  if (scheduler_ != nullptr && handler) {
    scheduler_->after(0, [handler] { handler(TCPConnectionState{TCPConnectionState::Kind::cancelled, {}}); });
  }
}

void ScriptedTCPConnection::reportReady() {
  if (cancelled_ || !onState_) return;
  auto handler = onState_;  // a handler may cancel, and so drop itself
  handler(TCPConnectionState{TCPConnectionState::Kind::ready, {}});
}

void ScriptedTCPConnection::reportFailed(const std::string& errorText) {
  if (cancelled_ || !onState_) return;
  auto handler = onState_;
  handler(TCPConnectionState{TCPConnectionState::Kind::failed, errorText});
}

void ScriptedTCPConnection::deliver(Data bytes, bool isComplete, std::optional<std::string> error) {
  if (!receiveHandler_) throw std::logic_error("ScriptedTCPConnection: no receive is waiting");
  if (bytes.size() > receiveMaximum_)
    throw std::logic_error("ScriptedTCPConnection: more bytes than asked for");
  auto handler = std::exchange(receiveHandler_, nullptr);
  handler(std::move(bytes), isComplete, error);
}

void ScriptedTCPConnection::reportLate(const TCPConnectionState& state) {
  if (auto handler = lastStateHandler_) handler(state);
}

void ScriptedTCPConnection::deliverLate(Data bytes, bool isComplete, std::optional<std::string> error) {
  if (auto handler = lastReceiveHandler_) handler(std::move(bytes), isComplete, error);
}

std::vector<Data> ScriptedTCPConnection::takeSent() {
  return std::exchange(sent_, {});
}

TCPConnectionFactory ScriptedTCPConnector::factory() {
  return [this](const ServiceEndpoint& endpoint, const TCPConnectionOptions& options, Scheduler& scheduler) {
    auto made = std::make_shared<ScriptedTCPConnection>(endpoint, options, &scheduler);
    made_.push_back(made);
    return std::make_unique<ForwardingTCPConnection>(std::move(made));
  };
}

ScriptedTCPConnection& ScriptedTCPConnector::latest() const {
  if (made_.empty()) throw std::logic_error("ScriptedTCPConnector: no connection was made");
  return *made_.back();
}

}  // namespace rivok
