#include "RivokNet/Core/AsioTCPConnection.hpp"

#include <deque>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

#include <asio/connect.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>

#include "RivokPlatform/Time/SerialExecutor.hpp"

namespace rivok {

// The owner's side: handlers, touched only on the owner's thread.
struct AsioTCPConnection::Front {
  StateHandler onState;
  ReceiveHandler onReceive;
  bool started = false;
  bool cancelled = false;
};

// The socket's side, touched only on the executor's queue.
struct AsioTCPConnection::Back : std::enable_shared_from_this<AsioTCPConnection::Back> {
  // Lets a resolve that answers on another thread reach the queue, and the
  // queue reach the owner, only while the connection exists: posts happen
  // under the lock, and the connection shuts the gate before it goes.
  struct Gate {
    std::mutex mutex;
    SerialExecutor* executor = nullptr;
    Scheduler* owner = nullptr;

    void post(Task task) {
      std::lock_guard<std::mutex> guard(mutex);
      if (executor != nullptr) executor->post(std::move(task));
    }
    void report(Task task, std::weak_ptr<void> receiver) {
      std::lock_guard<std::mutex> guard(mutex);
      if (owner != nullptr) owner->after(0, std::move(task), std::move(receiver));
    }
    void shut() {
      std::lock_guard<std::mutex> guard(mutex);
      executor = nullptr;
      owner = nullptr;
    }
  };

  struct Read {
    std::size_t minimum = 1;
    std::size_t maximum = 1;
  };

  Back(ServiceEndpoint endpoint, TCPConnectionOptions options, SerialExecutor& executor, Scheduler& owner,
       std::weak_ptr<Front> front, ServiceResolve resolve)
      : endpoint(std::move(endpoint)),
        options(options),
        front(std::move(front)),
        resolve(std::move(resolve)),
        socket(executor.context()),
        resolver(executor.context()) {
    gate->executor = &executor;
    gate->owner = &owner;
  }

  ServiceEndpoint endpoint;
  TCPConnectionOptions options;
  std::weak_ptr<Front> front;
  ServiceResolve resolve;
  asio::ip::tcp::socket socket;
  asio::ip::tcp::resolver resolver;
  std::shared_ptr<Gate> gate = std::make_shared<Gate>();
  bool connected = false;
  bool closed = false;
  std::deque<Data> writes;
  bool writing = false;
  std::optional<Read> waitingRead;
  Data readBuffer;

  // --- results, carried to the owner

  void reportState(TCPConnectionState state) {
    gate->report(
        [weak = front, state = std::move(state)] {
          auto side = weak.lock();
          if (!side || side->cancelled || !side->onState) return;
          auto handler = side->onState;  // it may cancel, and so drop itself
          handler(state);
        },
        front);
  }

  void reportRead(Data bytes, bool isComplete, std::optional<std::string> error) {
    gate->report(
        [weak = front, bytes = std::move(bytes), isComplete, error = std::move(error)]() mutable {
          auto side = weak.lock();
          if (!side || side->cancelled || !side->onReceive) return;
          auto handler = std::exchange(side->onReceive, nullptr);
          handler(std::move(bytes), isComplete, error);
        },
        front);
  }

  void fail(const std::string& text) {
    if (closed) return;
    close();
    reportState({TCPConnectionState::Kind::failed, text});
  }

  // --- opening

  void open() {
    if (closed) return;
    if (const auto* service = endpoint.asService()) {
      if (!resolve) {
        fail(unresolvedText);
        return;
      }
      std::weak_ptr<Back> weak = weak_from_this();
      resolve(*service, [weak, gate = gate](ServiceResolution resolution) {
        gate->post([weak, resolution = std::move(resolution)] {
          if (auto self = weak.lock()) self->resolved(resolution);
        });
      });
      return;
    }
    const auto& hostPort = *endpoint.asHostPort();
    resolver.async_resolve(hostPort.host, std::to_string(hostPort.port),
                           asio::ip::tcp::resolver::numeric_service,
                           [self = shared_from_this()](const asio::error_code& error,
                                                       const asio::ip::tcp::resolver::results_type& results) {
                             if (self->closed) return;
                             if (error) {
                               self->fail(error.message());
                               return;
                             }
                             self->connectTo(results);
                           });
  }

  void resolved(const ServiceResolution& resolution) {
    if (closed) return;
    if (!resolution.resolved) {
      fail(resolution.errorText.empty() ? std::string(unresolvedText) : resolution.errorText);
      return;
    }
    asio::error_code error;
    const auto address = asio::ip::make_address(resolution.resolved->address, error);
    if (error) {
      fail(std::string(unresolvedText) + ": " + error.message());
      return;
    }
    asio::ip::tcp::endpoint place(address, resolution.resolved->port);
    socket.async_connect(place, [self = shared_from_this()](const asio::error_code& connectError) {
      self->connectedWith(connectError);
    });
  }

  void connectTo(const asio::ip::tcp::resolver::results_type& results) {
    asio::async_connect(
        socket, results,
        [self = shared_from_this()](const asio::error_code& error, const asio::ip::tcp::endpoint&) {
          self->connectedWith(error);
        });
  }

  void connectedWith(const asio::error_code& error) {
    if (closed) return;
    if (error) {
      fail(error.message());
      return;
    }
    connected = true;
    asio::error_code ignored;
    socket.set_option(asio::ip::tcp::no_delay(options.noDelay), ignored);
    reportState({TCPConnectionState::Kind::ready, {}});
    writeNext();
    if (waitingRead) readNow();
  }

  // --- bytes

  void queueWrite(Data bytes) {
    if (closed) return;
    writes.push_back(std::move(bytes));
    if (connected) writeNext();
  }

  void writeNext() {
    if (writing || closed || writes.empty()) return;
    writing = true;
    asio::async_write(socket, asio::buffer(writes.front()),
                      [self = shared_from_this()](const asio::error_code& error, std::size_t) {
                        self->writing = false;
                        if (self->closed) return;
                        self->writes.pop_front();
                        // A broken stream shows through the next read; nothing
                        // more is written to it.
                        if (error) {
                          self->writes.clear();
                          return;
                        }
                        self->writeNext();
                      });
  }

  void queueRead(Read read) {
    if (closed) return;
    waitingRead = read;
    if (connected) readNow();
  }

  void readNow() {
    const Read read = *waitingRead;
    readBuffer.resize(read.maximum);
    asio::async_read(socket, asio::buffer(readBuffer), asio::transfer_at_least(read.minimum),
                     [self = shared_from_this()](const asio::error_code& error, std::size_t count) {
                       if (self->closed) return;
                       self->waitingRead.reset();
                       Data bytes(self->readBuffer.begin(),
                                  self->readBuffer.begin() + static_cast<std::ptrdiff_t>(count));
                       if (error == asio::error::eof) {
                         self->reportRead(std::move(bytes), true, std::nullopt);
                       } else if (error) {
                         self->reportRead(std::move(bytes), false, error.message());
                       } else {
                         self->reportRead(std::move(bytes), false, std::nullopt);
                       }
                     });
  }

  void close() {
    if (closed) return;
    closed = true;
    writes.clear();
    waitingRead.reset();
    asio::error_code ignored;
    resolver.cancel();
    socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
  }
};

AsioTCPConnection::AsioTCPConnection(ServiceEndpoint endpoint, TCPConnectionOptions options,
                                     SerialExecutor& executor, Scheduler& owner, ServiceResolve resolve)
    : owner_(owner), executor_(executor), front_(std::make_shared<Front>()) {
  back_ = std::make_shared<Back>(std::move(endpoint), options, executor, owner, front_, std::move(resolve));
}

AsioTCPConnection::~AsioTCPConnection() {
  back_->gate->shut();
  executor_.post([back = back_] { back->close(); });
}

void AsioTCPConnection::start(StateHandler onState) {
  if (front_->started || front_->cancelled) return;
  front_->started = true;
  front_->onState = std::move(onState);
  executor_.post([back = back_] { back->open(); });
}

void AsioTCPConnection::send(Data bytes) {
  if (front_->cancelled) return;
  executor_.post([back = back_, bytes = std::move(bytes)]() mutable { back->queueWrite(std::move(bytes)); });
}

void AsioTCPConnection::receive(std::size_t minimum, std::size_t maximum, ReceiveHandler done) {
  if (front_->onReceive) throw std::logic_error("AsioTCPConnection: a receive is already waiting");
  if (minimum < 1 || maximum < minimum) throw std::invalid_argument("AsioTCPConnection: bad receive bounds");
  if (front_->cancelled) return;
  front_->onReceive = std::move(done);
  executor_.post([back = back_, read = Back::Read{minimum, maximum}] { back->queueRead(read); });
}

void AsioTCPConnection::cancel() {
  if (front_->cancelled) return;
  front_->cancelled = true;
  front_->onReceive = nullptr;
  auto handler = std::exchange(front_->onState, nullptr);
  back_->gate->shut();
  executor_.post([back = back_] { back->close(); });
  if (handler) {
    owner_.after(0, [handler] { handler(TCPConnectionState{TCPConnectionState::Kind::cancelled, {}}); });
  }
}

TCPConnectionFactory AsioTCPConnection::factory(SerialExecutor& executor, ServiceResolve resolve) {
  return [&executor, resolve = std::move(resolve)](const ServiceEndpoint& endpoint,
                                                   const TCPConnectionOptions& options, Scheduler& owner) {
    return std::make_unique<AsioTCPConnection>(endpoint, options, executor, owner, resolve);
  };
}

}  // namespace rivok
