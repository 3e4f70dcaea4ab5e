#include "RivokTrainers/Network/DirectConnectManager.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include "RivokTrainers/Hub/TrainerHub.hpp"
#include "RivokTrainers/MakerControl.hpp"
#include "RivokTrainers/TrainerDrivers.hpp"

namespace rivok {

namespace {

// Subscribed to whatever their property byte says.
bool alwaysSubscribed(const BluetoothUUID& characteristic) {
  return characteristic == FTMS::bikeData() || characteristic == FTMS::powerMeasurement() ||
         characteristic == FTMS::heartRateMeasurement() || characteristic == FTMS::status() ||
         characteristic == FTMS::controlPoint();
}

// The services worth discovering, in the trainer's order, the fitness-machine
// service last.
std::vector<BluetoothUUID> wantedServices(const std::vector<BluetoothUUID>& listed) {
  std::set<BluetoothUUID> wanted{FTMS::service(), FTMS::powerService(), FTMS::heartRateService()};
  for (const TrainerDriverType* driver : TrainerDrivers::all()) wanted.insert(driver->service);
  for (const MakerControlType* maker : MakerControls::all()) {
    wanted.insert(maker->services.begin(), maker->services.end());
  }
  std::vector<BluetoothUUID> kept;
  for (const BluetoothUUID& service : listed) {
    if (wanted.contains(service)) kept.push_back(service);
  }
  std::stable_partition(kept.begin(), kept.end(),
                        [](const BluetoothUUID& s) { return s != FTMS::service(); });
  return kept;
}

}  // namespace

DirectConnectManager::DirectConnectManager(const TrainerEnvironment& environment,
                                           ServiceBrowserFactory makeBrowser,
                                           TCPConnectionFactory makeConnection, QObject* parent)
    : NetworkTrainerSource(parent),
      environment_(environment),
      makeBrowser_(std::move(makeBrowser)),
      makeConnection_(std::move(makeConnection)),
      link_(environment) {
  trainerControl_ = std::make_unique<TrainerControl>(link_);
  std::weak_ptr<int> alive = alive_;
  link_.send = [this, alive](const Data& value, const BluetoothUUID& characteristic, bool, WriteTag tag) {
    if (alive.lock()) write(value, characteristic, tag);
  };
  link_.onReport = [this, alive](const TrainerEvent& event) {
    if (!alive.lock()) return;
    if (const auto* data = std::get_if<BikeData>(&event.value); data && onBikeData) onBikeData(*data);
  };
  link_.budget = [this, alive] { return alive.lock() ? replyBudget() : 0.0; };
  trainerControl_->onBikeData = [this, alive](const BikeData& data) {
    if (alive.lock() && onBikeData) onBikeData(data);
  };
  trainerControl_->onBikeTargetChanged = [this, alive](int watts) {
    if (alive.lock() && onBikeTargetChanged) onBikeTargetChanged(watts);
  };
  trainerControl_->onNote = [this, alive](const std::string& text) {
    if (alive.lock()) note(text);
  };
}

DirectConnectManager::~DirectConnectManager() {
  // Nothing of ours may run from here on: the token goes first.
  alive_.reset();
  replyTimer_.cancel();
  retry_.cancel();
  pending_.clear();
  inFlight_.reset();
  // The control writes through the link; it goes before the link does.
  trainerControl_.reset();
}

// MARK: browsing

void DirectConnectManager::startBrowsing() {
  if (browser_ || !makeBrowser_) return;
  auto browser = makeBrowser_(serviceType, environment_.scheduler);
  if (!browser) return;
  std::weak_ptr<int> alive = alive_;
  browser_ = std::move(browser);
  setIsBrowsing(true);
  browser_->start(
      [this, alive](const std::vector<ServiceBrowseResult>& results) {
        if (alive.lock()) browseResults(results);
      },
      [this, alive](const ServiceBrowserState& state) {
        if (alive.lock()) browserState(state);
      });
}

void DirectConnectManager::stopBrowsing() {
  if (browser_) {
    browser_->cancel();
    browser_.reset();
  }
  setIsBrowsing(false);
}

void DirectConnectManager::browserState(const ServiceBrowserState& state) {
  using Kind = ServiceBrowserState::Kind;
  if (state.kind == Kind::ready) {
    setLocalNetworkDenied(false);
  } else if (state.errorCode == noAuthorisationCode || state.errorCode == policyDeniedCode) {
    setLocalNetworkDenied(true);
  }
}

void DirectConnectManager::browseResults(const std::vector<ServiceBrowseResult>& results) {
  std::vector<Device> found;
  for (const ServiceBrowseResult& raw : results) {
    // Names and TXT values come from any host on the network.
    const ServiceBrowseResult result = repairedBrowseResult(raw);
    const auto* service = result.endpoint.asService();
    if (service == nullptr) continue;
    Device device;
    device.name = service->name;
    for (const std::string& text : DirectConnect::serviceUUIDs(result.txt.value(servicesTxtKey))) {
      device.services.emplace_back(text);
    }
    device.endpoint = result.endpoint;
    found.push_back(std::move(device));
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const Device& a, const Device& b) { return a.name < b.name; });
  if (found != devices_) {
    devices_ = found;
    emit devicesChanged();
  }

  if (trainerLink_ == LinkState::idle && !wanted_) {
    if (const auto saved = environment_.defaults.text(TrainerHub::networkTrainerKey)) {
      const auto match =
          std::find_if(found.begin(), found.end(), [&](const Device& d) { return d.name == *saved; });
      if (match != found.end()) {
        connect(*match);
        return;
      }
    }
  }
  if (wanted_ && trainerLink_ == LinkState::connecting) {
    const auto match =
        std::find_if(found.begin(), found.end(), [&](const Device& d) { return d.name == wanted_->name; });
    if (match != found.end()) wanted_->endpoint = match->endpoint;
  }
}

// MARK: connecting

void DirectConnectManager::connect(const Device& device) {
  environment_.defaults.setText(TrainerHub::networkTrainerKey, device.name);
  dropConnection(true);
  wanted_ = Wanted{device.name, device.endpoint};
  setTrainerName(device.name);
  openConnection();
}

void DirectConnectManager::connect(const std::string& host, std::uint16_t port,
                                   std::optional<std::string> name) {
  dropConnection(true);
  const std::string shown = name.value_or(host);
  wanted_ = Wanted{shown, ServiceEndpoint::hostPort(host, port == 0 ? defaultPort : port)};
  setTrainerName(shown);
  openConnection();
}

void DirectConnectManager::openConnection() {
  if (!wanted_ || !makeConnection_) return;
  const std::int64_t generation = ++generation_;
  setTrainerLink(LinkState::connecting);
  connection_ = makeConnection_(wanted_->endpoint, TCPConnectionOptions{true}, environment_.scheduler);
  if (!connection_) return;
  note("Connecting to " + wanted_->name + " over the network\u2026");
  std::weak_ptr<int> alive = alive_;
  connection_->start([this, alive, generation](const TCPConnectionState& state) {
    if (alive.lock()) connectionState(state, generation);
  });
}

void DirectConnectManager::connectionState(const TCPConnectionState& state, std::int64_t generation) {
  if (generation != generation_) return;
  switch (state.kind) {
    case TCPConnectionState::Kind::failed:
      note("Network connection: " + state.errorText);
      connectionLost();
      break;
    case TCPConnectionState::Kind::ready:
      setTrainerLink(LinkState::connected);
      note("Connected to " + trainerName_.value_or("the trainer") + " over the network");
      receive(generation);
      if (generation == generation_) discoverServices();
      break;
    case TCPConnectionState::Kind::cancelled:
      break;
  }
}

void DirectConnectManager::receive(std::int64_t generation) {
  if (!connection_) return;
  std::weak_ptr<int> alive = alive_;
  connection_->receive(
      1, receiveMaximum,
      [this, alive, generation](Data bytes, bool isComplete, const std::optional<std::string>& error) {
        if (alive.lock()) received(std::move(bytes), isComplete, error, generation);
      });
}

void DirectConnectManager::received(Data bytes, bool isComplete, const std::optional<std::string>& error,
                                    std::int64_t generation) {
  if (generation != generation_) return;
  if (!bytes.empty()) {
    for (const DirectConnect::Frame& frame : framer_.append(bytes)) {
      handleFrame(frame);
      // A frame's consequences may have dropped this connection.
      if (generation != generation_) return;
    }
  }
  if (!isComplete && !error) {
    receive(generation);
    return;
  }
  note("The trainer closed the network connection");
  connectionLost();
}

void DirectConnectManager::dropConnection(bool forgetting) {
  ++generation_;
  if (connection_) {
    connection_->cancel();
    connection_.reset();
  }
  framer_.pending.clear();
  replyTimer_.cancel();
  pending_.clear();
  inFlight_.reset();
  trainerControl_->reset(forgetting);
  if (forgetting) {
    retry_.cancel();
    wanted_.reset();
  }
  setTrainerLink(LinkState::idle);
}

void DirectConnectManager::connectionLost() {
  dropConnection(false);
  if (!wanted_) return;
  setTrainerLink(LinkState::connecting);
  retry_ = environment_.scheduler.after(
      retryDelay,
      [this] {
        if (wanted_ && !connection_) openConnection();
      },
      alive_);
}

void DirectConnectManager::restart() {
  if (!wanted_ || trainerLink_ == LinkState::idle) return;
  note("Reconnecting over the network");
  connectionLost();
}

void DirectConnectManager::forgetTrainer() {
  dropConnection(true);
  setTrainerName(std::nullopt);
  environment_.defaults.remove(TrainerHub::networkTrainerKey);
}

bool DirectConnectManager::hasSavedTrainer() const {
  return environment_.defaults.text(TrainerHub::networkTrainerKey).has_value();
}

// MARK: requests

void DirectConnectManager::enqueue(const std::function<Data(std::uint8_t)>& build, ReplyHandler done) {
  const auto number = ++sequence_;  // unsigned 8-bit: 255 wraps to 0
  pending_.push_back(Request{number, build(number), std::move(done)});
  sendNext();
}

void DirectConnectManager::enqueueMarker(ReplyHandler done) {
  pending_.push_back(Request{0, {}, std::move(done)});
  sendNext();
}

void DirectConnectManager::sendNext() {
  while (!inFlight_ && connection_ && !pending_.empty()) {
    Request request = std::move(pending_.front());
    pending_.pop_front();
    if (request.bytes.empty()) {
      if (request.done) request.done(std::nullopt);
      continue;
    }
    inFlight_ = InFlight{request.sequence, std::move(request.done)};
    connection_->send(std::move(request.bytes));
    replyTimer_.cancel();
    const std::int64_t generation = generation_;
    const std::uint8_t number = request.sequence;
    replyTimer_ = environment_.scheduler.after(
        replyTimeout, [this, generation, number] { replyTimedOut(generation, number); }, alive_);
  }
}

void DirectConnectManager::replyTimedOut(std::int64_t generation, std::uint8_t sequence) {
  if (generation != generation_ || !inFlight_ || inFlight_->sequence != sequence) return;
  note("No reply over the network");
  finishInFlight(std::nullopt);
}

void DirectConnectManager::finishInFlight(const std::optional<DirectConnect::Frame>& reply) {
  if (!inFlight_) return;
  ReplyHandler done = std::move(inFlight_->done);
  inFlight_.reset();
  replyTimer_.cancel();
  if (done) done(reply);
  sendNext();
}

double DirectConnectManager::replyBudget() const {
  std::size_t requests = inFlight_ ? 1 : 0;
  for (const Request& request : pending_) {
    if (!request.bytes.empty()) ++requests;
  }
  return replyTimeout * static_cast<double>(requests) + 1.0;
}

// MARK: frames

void DirectConnectManager::handleFrame(const DirectConnect::Frame& frame) {
  if (frame.message == DirectConnect::MessageID::notification) {
    const auto value = DirectConnect::value(frame.body);
    if (!value) return;
    const BluetoothUUID characteristic(value->characteristic);
    if (characteristic == FTMS::heartRateMeasurement()) {
      heartRateNotified(value->value);
    } else {
      trainerControl_->received(value->value, characteristic);
    }
    return;
  }
  if (inFlight_ && frame.sequence == inFlight_->sequence) finishInFlight(frame);
}

void DirectConnectManager::heartRateNotified(ByteView value) {
  if (value.empty()) return;
  unsigned rate = 0;
  if ((value[0] & 0x01) != 0) {
    if (value.size() < 3) return;
    rate = static_cast<unsigned>(value[1]) | (static_cast<unsigned>(value[2]) << 8);
  } else {
    if (value.size() < 2) return;
    rate = value[1];
  }
  if (rate != 0 && onHeartRate) onHeartRate(static_cast<double>(rate));
}

// MARK: discovery

void DirectConnectManager::discoverServices() {
  enqueue(
      [](std::uint8_t number) {
        return DirectConnect::frame(DirectConnect::MessageID::discoverServices, number, {});
      },
      [this](const std::optional<DirectConnect::Frame>& reply) {
        if (!reply || reply->response != 0) {
          note("The trainer didn't list its services");
          return;
        }
        std::vector<BluetoothUUID> listed;
        for (const std::string& text : DirectConnect::uuids(reply->body)) listed.emplace_back(text);
        trainerControl_->servicesFound(listed);
        for (const BluetoothUUID& service : wantedServices(listed)) {
          enqueue(
              [service](std::uint8_t number) {
                return DirectConnect::frame(DirectConnect::MessageID::discoverCharacteristics, number,
                                            DirectConnect::uuidBytes(service.uuidString()));
              },
              [this, service](const std::optional<DirectConnect::Frame>& answer) {
                characteristicsListed(service, answer);
              });
        }
        enqueueMarker([this](const std::optional<DirectConnect::Frame>&) {
          if (trainerLink_ == LinkState::connected) setTrainerLink(LinkState::ready);
        });
      });
}

void DirectConnectManager::characteristicsListed(const BluetoothUUID& service,
                                                 const std::optional<DirectConnect::Frame>& reply) {
  if (!reply || reply->response != 0) return;
  const auto list = DirectConnect::characteristics(reply->body);
  if (!list) return;
  for (const auto& [text, properties] : list->characteristics) {
    const BluetoothUUID characteristic(text);
    if (alwaysSubscribed(characteristic)) {
      subscribe(characteristic);
    } else if (characteristic == FTMS::powerRange() || characteristic == FTMS::feature()) {
      if (properties.canRead()) read(characteristic);
    } else if (trainerControl_->driverNotifies(characteristic) && properties.canNotify()) {
      subscribe(characteristic);
    }
    trainerControl_->found(characteristic);
  }
  trainerControl_->serviceFound(service);
}

void DirectConnectManager::subscribe(const BluetoothUUID& characteristic) {
  enqueue(
      [characteristic](std::uint8_t number) {
        return DirectConnect::notifyFrame(characteristic.uuidString(), number);
      },
      [this, characteristic](const std::optional<DirectConnect::Frame>& reply) {
        if (reply && reply->response == 0) {
          trainerControl_->notifying(characteristic);
        } else {
          note("Couldn't subscribe to " + characteristic.uuidString());
        }
      });
}

void DirectConnectManager::read(const BluetoothUUID& characteristic) {
  enqueue(
      [characteristic](std::uint8_t number) {
        return DirectConnect::frame(DirectConnect::MessageID::readCharacteristic, number,
                                    DirectConnect::uuidBytes(characteristic.uuidString()));
      },
      [this](const std::optional<DirectConnect::Frame>& reply) {
        if (!reply || reply->response != 0) return;
        if (const auto value = DirectConnect::value(reply->body)) {
          trainerControl_->received(value->value, BluetoothUUID(value->characteristic));
        }
      });
}

// MARK: writes

void DirectConnectManager::write(const Data& value, const BluetoothUUID& characteristic, WriteTag tag) {
  if (!connection_) return;
  enqueue(
      [&value, &characteristic](std::uint8_t number) {
        return DirectConnect::writeFrame(value, characteristic.uuidString(), number);
      },
      [this, characteristic, tag](const std::optional<DirectConnect::Frame>& reply) {
        if (characteristic != FTMS::controlPoint()) return;
        if (!reply) {
          trainerControl_->controlPointWriteFailed("No reply over the network", tag);
        } else if (reply->response != 0) {
          trainerControl_->controlPointWriteFailed("Refused (code " + std::to_string(reply->response) + ")",
                                                   tag);
        }
      });
}

// MARK: observed fields

void DirectConnectManager::note(const std::string& text) {
  if (onNote) onNote(text);
}

void DirectConnectManager::setTrainerLink(LinkState link) {
  if (trainerLink_ == link) return;
  trainerLink_ = link;
  emit trainerLinkChanged();
}

void DirectConnectManager::setTrainerName(std::optional<std::string> name) {
  if (trainerName_ == name) return;
  trainerName_ = std::move(name);
  emit trainerNameChanged();
}

void DirectConnectManager::setIsBrowsing(bool on) {
  if (isBrowsing_ == on) return;
  isBrowsing_ = on;
  emit isBrowsingChanged();
}

void DirectConnectManager::setLocalNetworkDenied(bool denied) {
  if (localNetworkDenied_ == denied) return;
  localNetworkDenied_ = denied;
  emit localNetworkDeniedChanged();
}

}  // namespace rivok
