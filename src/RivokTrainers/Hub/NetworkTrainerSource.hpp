#pragma once

#include <QObject>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "RivokNet/Core/ServiceEndpoint.hpp"
#include "RivokTrainers/BikeData.hpp"
#include "RivokTrainers/BluetoothUUID.hpp"
#include "RivokTrainers/TrainerTypes.hpp"

namespace rivok {

/// A trainer found on the local network: the service instance name it
/// announces, the Bluetooth services its announcement lists (in announced
/// order) and where it is reached.
struct NetworkTrainerDevice {
  std::string name;
  std::vector<BluetoothUUID> services;
  ServiceEndpoint endpoint;

  /// The announcement lists the Fitness Machine service.
  bool hasFTMS() const;

  friend bool operator==(const NetworkTrainerDevice&, const NetworkTrainerDevice&) = default;
};

/// What the trainer hub needs of the network-trainer manager: a trainer
/// source of its own, the trainers found on the local network, whether the
/// local network may be searched, and the commands the hub gives it. The
/// manager reports through the closures the hub sets, and signals its
/// observed fields only on real changes.
class NetworkTrainerSource : public QObject, public TrainerSource {
  Q_OBJECT
  Q_PROPERTY(rivok::LinkState trainerLink READ trainerLink NOTIFY trainerLinkChanged)
  Q_PROPERTY(std::optional<std::string> trainerName READ trainerName NOTIFY trainerNameChanged)
  Q_PROPERTY(std::vector<rivok::NetworkTrainerDevice> devices READ devices NOTIFY devicesChanged)
  Q_PROPERTY(bool localNetworkDenied READ localNetworkDenied NOTIFY localNetworkDeniedChanged)

 public:
  using Device = NetworkTrainerDevice;

  using QObject::QObject;

  /// Starts looking for network trainers.
  virtual void startBrowsing() = 0;
  /// Chooses this trainer and connects it.
  virtual void connect(const Device& device) = 0;
  /// Closes the connection and resets the trainer control; when forgetting,
  /// also gives up the wanted trainer and any pending reconnection.
  virtual void dropConnection(bool forgetting) = 0;
  /// The hub clears the name after dropping a network trainer for a
  /// Bluetooth one.
  virtual void setTrainerName(std::optional<std::string> name) = 0;
  virtual std::vector<Device> devices() const = 0;
  /// The system refused the local-network permission.
  virtual bool localNetworkDenied() const = 0;

  std::function<void(const BikeData&)> onBikeData;
  std::function<void(double)> onHeartRate;
  std::function<void(int)> onBikeTargetChanged;
  std::function<void(const std::string&)> onNote;

 signals:
  void trainerLinkChanged();
  void trainerNameChanged();
  void devicesChanged();
  void localNetworkDeniedChanged();
};

}  // namespace rivok

template <>
struct std::hash<rivok::NetworkTrainerDevice> {
  std::size_t operator()(const rivok::NetworkTrainerDevice& device) const noexcept;
};
