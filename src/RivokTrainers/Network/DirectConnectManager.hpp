#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RivokNet/Core/TCPConnection.hpp"
#include "RivokNet/Discovery/ServiceBrowser.hpp"
#include "RivokTrainers/Hub/NetworkTrainerSource.hpp"
#include "RivokTrainers/Network/DirectConnect.hpp"
#include "RivokTrainers/Network/SocketLink.hpp"
#include "RivokTrainers/TrainerControl.hpp"
#include "RivokTrainers/TrainerEnvironment.hpp"

namespace rivok {

/// Finds trainers that announce Direct Connect on the local network, keeps
/// the chosen one connected over TCP (dialling again 3 s after every loss,
/// for as long as it is wanted) and runs the GATT exchange over it: one
/// request in flight at a time, each timed out after 5 s, the discovery of
/// services and characteristics, subscriptions, reads and the control's
/// writes. What the trainer lists and sends goes to the trainer control.
///
/// Everything runs on the environment's scheduler thread. A generation
/// number, raised whenever a connection is opened or dropped, makes every
/// callback and timer of an older connection do nothing.
class DirectConnectManager final : public NetworkTrainerSource {
  Q_OBJECT
  Q_PROPERTY(bool isBrowsing READ isBrowsing NOTIFY isBrowsingChanged)

 public:
  static constexpr const char* serviceType = "_wahoo-fitness-tnp._tcp";
  static constexpr const char* servicesTxtKey = "ble-service-uuids";
  /// Where a trainer given by address listens when no usable port is given.
  static constexpr std::uint16_t defaultPort = 36866;
  static constexpr double replyTimeout = 5.0;
  static constexpr double retryDelay = 3.0;
  static constexpr std::size_t receiveMaximum = 65536;
  /// DNS-SD codes for missing authorisation and a policy denial.
  static constexpr int noAuthorisationCode = -65555;
  static constexpr int policyDeniedCode = -65570;

  using ReplyHandler = std::function<void(const std::optional<DirectConnect::Frame>&)>;

  /// One waiting request. An entry without bytes is a marker: it takes no
  /// number and its handler runs, with no frame, when its turn comes.
  struct Request {
    std::uint8_t sequence = 0;
    Data bytes;
    ReplyHandler done;
  };

  /// The environment, the browsers and the connections must outlive the
  /// manager.
  DirectConnectManager(const TrainerEnvironment& environment, ServiceBrowserFactory makeBrowser,
                       TCPConnectionFactory makeConnection, QObject* parent = nullptr);
  ~DirectConnectManager() override;

  // TrainerSource
  TrainerControl& trainerControl() const override { return *trainerControl_; }
  LinkState trainerLink() const override { return trainerLink_; }
  std::optional<std::string> trainerName() const override { return trainerName_; }
  /// Reconnects the wanted trainer; does nothing without one or while idle.
  void restart() override;

  // NetworkTrainerSource
  /// Starts the browser unless one exists (a failed one stays until
  /// `stopBrowsing`).
  void startBrowsing() override;
  /// Saves the device's name and connects to it.
  void connect(const Device& device) override;
  void dropConnection(bool forgetting) override;
  void setTrainerName(std::optional<std::string> name) override;
  std::vector<Device> devices() const override { return devices_; }
  bool localNetworkDenied() const override { return localNetworkDenied_; }

  /// Cancels the browser; `devices` keeps its last value.
  void stopBrowsing();
  /// Connects to a trainer at an address without saving it; the name shown
  /// is `name`, or the host. Port 0, which no trainer can listen on, becomes
  /// `defaultPort`.
  void connect(const std::string& host, std::uint16_t port, std::optional<std::string> name = std::nullopt);
  /// Drops and forgets the trainer and removes the saved name.
  void forgetTrainer();
  /// A trainer name is saved.
  bool hasSavedTrainer() const;
  bool isBrowsing() const { return isBrowsing_; }
  SocketLink& link() { return link_; }

  // The GATT exchange over the open connection.
  /// Lists the services, then every wanted service's characteristics; the
  /// link is ready once those are answered or timed out.
  void discoverServices();
  /// A whole received frame: a notification or the reply of the request in
  /// flight (matched by number alone).
  void handleFrame(const DirectConnect::Frame& frame);
  /// Queues a write; dropped while no connection exists. Only control-point
  /// writes report their failure, to the control, with `tag`.
  void write(const Data& value, const BluetoothUUID& characteristic, WriteTag tag = kUntaggedWrite);
  /// Seconds within which the newest queued request is answered or timed
  /// out: each request ahead of it, and itself, may take the full time-out.
  double replyBudget() const;
  std::uint8_t sequence() const { return sequence_; }

 signals:
  void isBrowsingChanged();

 private:
  struct InFlight {
    std::uint8_t sequence = 0;
    ReplyHandler done;
  };
  struct Wanted {
    std::string name;
    ServiceEndpoint endpoint;
  };

  void browseResults(const std::vector<ServiceBrowseResult>& results);
  void browserState(const ServiceBrowserState& state);
  void openConnection();
  void connectionState(const TCPConnectionState& state, std::int64_t generation);
  void receive(std::int64_t generation);
  void received(Data bytes, bool isComplete, const std::optional<std::string>& error,
                std::int64_t generation);
  void connectionLost();

  void enqueue(const std::function<Data(std::uint8_t)>& build, ReplyHandler done);
  void enqueueMarker(ReplyHandler done);
  void sendNext();
  void finishInFlight(const std::optional<DirectConnect::Frame>& reply);
  void replyTimedOut(std::int64_t generation, std::uint8_t sequence);
  void characteristicsListed(const BluetoothUUID& service, const std::optional<DirectConnect::Frame>& reply);
  void subscribe(const BluetoothUUID& characteristic);
  void read(const BluetoothUUID& characteristic);
  void heartRateNotified(ByteView value);

  void note(const std::string& text);
  void setTrainerLink(LinkState link);
  void setIsBrowsing(bool on);
  void setLocalNetworkDenied(bool denied);

  const TrainerEnvironment& environment_;
  ServiceBrowserFactory makeBrowser_;
  TCPConnectionFactory makeConnection_;
  // Callbacks and tasks hold this weakly, so none acts once the manager is gone.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);

  std::vector<Device> devices_;
  bool isBrowsing_ = false;
  bool localNetworkDenied_ = false;
  LinkState trainerLink_ = LinkState::idle;
  std::optional<std::string> trainerName_;
  SocketLink link_;
  std::unique_ptr<TrainerControl> trainerControl_;
  std::unique_ptr<ServiceBrowser> browser_;
  std::unique_ptr<TCPConnection> connection_;
  DirectConnect::Framer framer_;
  std::uint8_t sequence_ = 0;
  std::deque<Request> pending_;
  std::optional<InFlight> inFlight_;
  ScopedTask replyTimer_;
  ScopedTask retry_;
  std::optional<Wanted> wanted_;
  std::int64_t generation_ = 0;
};

}  // namespace rivok
