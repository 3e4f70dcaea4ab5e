#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RivokTrainers/BluetoothBench.hpp"
#include "RivokTrainers/FakeTrainerLink.hpp"
#include "RivokTrainers/Hub/NetworkTrainerSource.hpp"
#include "RivokTrainers/Hub/ShifterSource.hpp"
#include "RivokTrainers/Hub/TrainerHub.hpp"
#include "RivokTrainers/TrainerControl.hpp"

namespace rivok::testing {

/// A network-trainer manager that records what the hub asks of it; tests set
/// its observed fields through the setters, which signal like the real one.
class FakeNetworkTrainers final : public NetworkTrainerSource {
 public:
  TrainerControl& trainerControl() const override { return *control_; }
  LinkState trainerLink() const override { return link_; }
  std::optional<std::string> trainerName() const override { return name_; }
  void restart() override { calls.push_back("restart"); }

  void startBrowsing() override { calls.push_back("startBrowsing"); }
  void connect(const Device& device) override {
    calls.push_back("connect " + device.name);
    setTrainerName(device.name);
  }
  void dropConnection(bool forgetting) override {
    calls.push_back(forgetting ? "drop forgetting" : "drop");
    setLink(LinkState::idle);
  }
  void setTrainerName(std::optional<std::string> name) override {
    if (name_ == name) return;
    name_ = std::move(name);
    emit trainerNameChanged();
  }
  std::vector<Device> devices() const override { return devices_; }
  bool localNetworkDenied() const override { return denied_; }

  void setLink(LinkState link) {
    if (link_ == link) return;
    link_ = link;
    emit trainerLinkChanged();
  }
  void setDevices(std::vector<Device> devices) {
    devices_ = std::move(devices);
    emit devicesChanged();
  }
  void setDenied(bool denied) {
    if (denied_ == denied) return;
    denied_ = denied;
    emit localNetworkDeniedChanged();
  }

  FakeTrainerLink link;
  std::vector<std::string> calls;

 private:
  std::unique_ptr<TrainerControl> control_ = std::make_unique<TrainerControl>(link);
  LinkState link_ = LinkState::idle;
  std::optional<std::string> name_;
  std::vector<Device> devices_;
  bool denied_ = false;
};

/// A shifter manager whose tables the test sets.
class FakeShifters final : public ShifterSource {
 public:
  void activate() override { activated += 1; }
  std::map<std::string, Link> connected() const override { return connected_; }
  std::map<std::string, std::string> names() const override { return names_; }

  void setConnected(std::map<std::string, Link> connected) {
    connected_ = std::move(connected);
    emit connectedChanged();
  }
  void setNames(std::map<std::string, std::string> names) {
    names_ = std::move(names);
    emit namesChanged();
  }

  int activated = 0;

 private:
  std::map<std::string, Link> connected_;
  std::map<std::string, std::string> names_;
};

/// A trainer hub over the scripted radio and the two fakes, in virtual time.
struct HubBench {
  explicit HubBench(std::vector<std::string> switches = {}) : bench(std::move(switches)) {
    auto networkOwned = std::make_unique<FakeNetworkTrainers>();
    auto shiftersOwned = std::make_unique<FakeShifters>();
    network = networkOwned.get();
    shifters = shiftersOwned.get();
    hub = std::make_unique<TrainerHub>(bench.environment(), bench.radio.factory(), std::move(networkOwned),
                                       std::move(shiftersOwned), SeededRNG(7));
  }

  BluetoothBench bench;
  FakeNetworkTrainers* network = nullptr;
  FakeShifters* shifters = nullptr;
  std::unique_ptr<TrainerHub> hub;
};

}  // namespace rivok::testing
