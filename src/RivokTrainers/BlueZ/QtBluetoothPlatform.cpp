#include "RivokTrainers/BlueZ/QtBluetoothPlatform.hpp"

#include <QBluetoothAddress>
#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QBluetoothLocalDevice>
#include <QBluetoothUuid>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QLowEnergyCharacteristic>
#include <QLowEnergyController>
#include <QLowEnergyDescriptor>
#include <QLowEnergyService>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "RivokPlatform/Time/Clock.hpp"
#include "RivokTrainers/BlueZ/BlueZCentral.hpp"
#include "RivokTrainers/BlueZ/QtBluetoothTranslation.hpp"

namespace rivok {

namespace {

QByteArray qtBytes(const Data& data) {
  return QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
}

Data bytesOf(const QByteArray& bytes) {
  return Data(bytes.begin(), bytes.end());
}

std::optional<BlueZDeviceRecord> blueZRecordFrom(const QVariantMap& properties) {
  const bool random = properties.value(QStringLiteral("AddressType")).toString() == QStringLiteral("random");
  auto address =
      BlueZAddress::parse(properties.value(QStringLiteral("Address")).toString().toStdString(), random);
  if (!address) return std::nullopt;
  BlueZDeviceRecord record;
  record.address = *address;
  const QString name = properties.value(QStringLiteral("Name")).toString();
  if (!name.isEmpty()) record.name = name.toStdString();
  record.connected = properties.value(QStringLiteral("Connected")).toBool();
  for (const QString& text : properties.value(QStringLiteral("UUIDs")).toStringList()) {
    const QBluetoothUuid uuid(text);
    if (!uuid.isNull()) record.services.push_back(canonicalUuid(uuid));
  }
  return record;
}

/// BlueZ's object manager, read once: every org.bluez.Device1 it lists.
std::vector<BlueZDeviceRecord> readBlueZDevices() {
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) return {};
  QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.bluez"), QStringLiteral("/"),
                                                     QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                                     QStringLiteral("GetManagedObjects"));
  const QDBusMessage reply = bus.call(call, QDBus::Block, 2000);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
  const QVariant first = reply.arguments().constFirst();
  if (!first.canConvert<QDBusArgument>()) return {};
  const QDBusArgument objects = first.value<QDBusArgument>();
  if (objects.currentSignature() != QStringLiteral("a{oa{sa{sv}}}")) return {};
  std::vector<BlueZDeviceRecord> records;
  objects.beginMap();
  while (!objects.atEnd()) {
    QDBusObjectPath path;
    objects.beginMapEntry();
    objects >> path;
    objects.beginMap();
    while (!objects.atEnd()) {
      QString interface;
      QVariantMap properties;
      objects.beginMapEntry();
      objects >> interface >> properties;
      objects.endMapEntry();
      if (interface == QStringLiteral("org.bluez.Device1")) {
        if (auto record = blueZRecordFrom(properties)) records.push_back(std::move(*record));
      }
    }
    objects.endMap();
    objects.endMapEntry();
  }
  objects.endMap();
  return records;
}

class QtRadio final : public BlueZRadio {
 public:
  QtRadio() {
    QObject::connect(&device_, &QBluetoothLocalDevice::hostModeStateChanged, &context_,
                     [this](QBluetoothLocalDevice::HostMode) { changed(); });
    QObject::connect(&device_, &QBluetoothLocalDevice::errorOccurred, &context_,
                     [this](QBluetoothLocalDevice::Error error) {
                       if (error != QBluetoothLocalDevice::MissingPermissionsError) return;
                       refused_ = true;
                       changed();
                     });
  }

  BluetoothCentral::State state() const override {
    if (refused_) return BluetoothCentral::State::unauthorized;
    return radioStateFor(device_.isValid(), static_cast<int>(device_.hostMode()));
  }

 private:
  void changed() {
    if (onStateChanged) onStateChanged(state());
  }

  QBluetoothLocalDevice device_;
  QObject context_;
  bool refused_ = false;
};

class QtScanner final : public BlueZScanner {
 public:
  explicit QtScanner(std::function<bool(const QBluetoothAddress&)> isRandom)
      : isRandom_(std::move(isRandom)) {
    agent_.setLowEnergyDiscoveryTimeout(0);
    QObject::connect(&agent_, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, &context_,
                     [this](const QBluetoothDeviceInfo& info) { report(info, 0); });
    QObject::connect(&agent_, &QBluetoothDeviceDiscoveryAgent::deviceUpdated, &context_,
                     [this](const QBluetoothDeviceInfo& info, QBluetoothDeviceInfo::Fields fields) {
                       report(info, static_cast<unsigned>(fields.toInt()));
                     });
    auto ended = [this] {
      // A stop followed by a quick start must not read as the new scan's end.
      if (!agent_.isActive() && onStopped) onStopped();
    };
    QObject::connect(&agent_, &QBluetoothDeviceDiscoveryAgent::finished, &context_, ended);
    QObject::connect(&agent_, &QBluetoothDeviceDiscoveryAgent::errorOccurred, &context_,
                     [ended](QBluetoothDeviceDiscoveryAgent::Error) { ended(); });
  }

  void start() override { agent_.start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod); }
  void stop() override {
    if (agent_.isActive()) agent_.stop();
  }

 private:
  void report(const QBluetoothDeviceInfo& info, unsigned fields) {
    if (!(info.coreConfigurations() & QBluetoothDeviceInfo::LowEnergyCoreConfiguration)) return;
    if (onReport) onReport(scanReportFrom(info, isRandom_(info.address()), fields));
  }

  std::function<bool(const QBluetoothAddress&)> isRandom_;
  QBluetoothDeviceDiscoveryAgent agent_;
  QObject context_;
};

class QtGattService final : public BlueZGattService {
 public:
  explicit QtGattService(QLowEnergyService* service) : service_(service) {
    QObject::connect(service_, &QLowEnergyService::stateChanged, &context_,
                     [this](QLowEnergyService::ServiceState state) {
                       if (!discovering_) return;
                       if (state == QLowEnergyService::RemoteServiceDiscovered) {
                         discovering_ = false;
                         detailsDiscovered();
                       } else if (state == QLowEnergyService::RemoteService) {
                         // Back to undiscovered without an error signal.
                         discovering_ = false;
                         if (onError) onError(serviceErrorText(QLowEnergyService::UnknownError));
                       }
                     });
    auto forward = [](auto& handler) {
      return [&handler](const QLowEnergyCharacteristic& c, const QByteArray& value) {
        if (handler) handler(canonicalUuid(c.uuid()), bytesOf(value));
      };
    };
    QObject::connect(service_, &QLowEnergyService::characteristicChanged, &context_, forward(onChanged));
    QObject::connect(service_, &QLowEnergyService::characteristicRead, &context_, forward(onRead));
    QObject::connect(service_, &QLowEnergyService::characteristicWritten, &context_, forward(onWritten));
    QObject::connect(service_, &QLowEnergyService::descriptorWritten, &context_,
                     [this](const QLowEnergyDescriptor& descriptor, const QByteArray& value) {
                       for (const QLowEnergyCharacteristic& c : service_->characteristics()) {
                         if (c.clientCharacteristicConfiguration() == descriptor) {
                           if (onClientConfigurationWritten) {
                             onClientConfigurationWritten(canonicalUuid(c.uuid()), bytesOf(value));
                           }
                           return;
                         }
                       }
                     });
    QObject::connect(service_, &QLowEnergyService::errorOccurred, &context_,
                     [this](QLowEnergyService::ServiceError error) {
                       if (error == QLowEnergyService::NoError) return;
                       discovering_ = false;
                       if (onError) onError(serviceErrorText(error));
                     });
  }
  ~QtGattService() override {
    QObject::disconnect(service_, nullptr, &context_, nullptr);
    service_->deleteLater();
  }

  void discoverDetails() override {
    discovering_ = true;
    service_->discoverDetails(QLowEnergyService::SkipValueDiscovery);
  }
  void read(const BluetoothUUID& characteristic) override {
    if (auto c = find(characteristic)) service_->readCharacteristic(*c);
  }
  void write(const BluetoothUUID& characteristic, const Data& value, bool withResponse) override {
    if (auto c = find(characteristic)) {
      service_->writeCharacteristic(
          *c, qtBytes(value),
          withResponse ? QLowEnergyService::WriteWithResponse : QLowEnergyService::WriteWithoutResponse);
    }
  }
  void writeClientConfiguration(const BluetoothUUID& characteristic, const Data& value) override {
    if (auto c = find(characteristic)) {
      service_->writeDescriptor(c->clientCharacteristicConfiguration(), qtBytes(value));
    }
  }

 private:
  std::optional<QLowEnergyCharacteristic> find(const BluetoothUUID& uuid) const {
    for (const QLowEnergyCharacteristic& c : service_->characteristics()) {
      if (canonicalUuid(c.uuid()) == uuid) return c;
    }
    return std::nullopt;
  }

  void detailsDiscovered() {
    std::vector<Characteristic> list;
    for (const QLowEnergyCharacteristic& c : service_->characteristics()) {
      list.push_back({canonicalUuid(c.uuid()), propertyBits(static_cast<unsigned>(c.properties().toInt())),
                      c.clientCharacteristicConfiguration().isValid()});
    }
    if (onDetailsDiscovered) onDetailsDiscovered(list);
  }

  QLowEnergyService* service_;
  QObject context_;
  bool discovering_ = false;
};

class QtController final : public BlueZController {
 public:
  explicit QtController(const BlueZAddress& address) {
    // Qt 6 makes a central only from a device record: one made from the
    // address, marked low energy, needs no scan.
    QBluetoothDeviceInfo info(QBluetoothAddress(QString::fromStdString(address.text())), QString(), 0);
    info.setCoreConfigurations(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
    controller_ = QLowEnergyController::createCentral(info);
    controller_->setRemoteAddressType(address.random ? QLowEnergyController::RandomAddress
                                                     : QLowEnergyController::PublicAddress);
    QObject::connect(controller_, &QLowEnergyController::connected, &context_, [this] {
      if (onConnected) onConnected();
    });
    QObject::connect(controller_, &QLowEnergyController::disconnected, &context_, [this] {
      if (onDisconnected) onDisconnected();
    });
    QObject::connect(controller_, &QLowEnergyController::errorOccurred, &context_,
                     [this](QLowEnergyController::Error error) {
                       if (error == QLowEnergyController::NoError) return;
                       auto [failure, fallback] = controllerFailureFor(error);
                       const std::string said = controller_->errorString().toStdString();
                       if (onError) onError(failure, said.empty() ? fallback : said);
                     });
    QObject::connect(controller_, &QLowEnergyController::serviceDiscovered, &context_,
                     [this](const QBluetoothUuid& uuid) {
                       if (onServiceFound) onServiceFound(canonicalUuid(uuid));
                     });
    QObject::connect(controller_, &QLowEnergyController::discoveryFinished, &context_, [this] {
      if (onDiscoveryFinished) onDiscoveryFinished();
    });
  }
  ~QtController() override {
    QObject::disconnect(controller_, nullptr, &context_, nullptr);
    controller_->disconnectFromDevice();
    controller_->deleteLater();
  }

  void connectToDevice() override { controller_->connectToDevice(); }
  void disconnectFromDevice() override { controller_->disconnectFromDevice(); }
  void discoverServices() override { controller_->discoverServices(); }
  std::unique_ptr<BlueZGattService> createService(const BluetoothUUID& service) override {
    for (const QBluetoothUuid& uuid : controller_->services()) {
      if (canonicalUuid(uuid) != service) continue;
      if (QLowEnergyService* object = controller_->createServiceObject(uuid)) {
        return std::make_unique<QtGattService>(object);
      }
    }
    return nullptr;
  }

 private:
  QLowEnergyController* controller_ = nullptr;
  QObject context_;
};

class QtBluetoothPlatform final : public BlueZPlatform {
 public:
  QtBluetoothPlatform()
      : hub_(std::make_unique<QtScanner>(
                 [this](const QBluetoothAddress& address) { return isRandom(address); }),
             systemClock()) {}

  std::unique_ptr<BlueZRadio> makeRadio() override { return std::make_unique<QtRadio>(); }
  std::unique_ptr<BlueZController> makeController(const BlueZAddress& address) override {
    return std::make_unique<QtController>(address);
  }
  std::vector<BlueZDeviceRecord> knownDevices() override { return readBlueZDevices(); }
  BlueZScanHub& scanHub() override { return hub_; }

 private:
  /// Qt's scan does not tell the address type; BlueZ's device list does.
  /// Asked once per address, so a device keeps its id for the whole run.
  bool isRandom(const QBluetoothAddress& address) {
    const std::string text = address.toString().toStdString();
    auto known = random_.find(text);
    if (known != random_.end()) return known->second;
    for (const BlueZDeviceRecord& record : readBlueZDevices())
      random_[record.address.text()] = record.address.random;
    return random_.emplace(text, false).first->second;
  }

  std::map<std::string, bool> random_;
  BlueZScanHub hub_;
};

}  // namespace

std::shared_ptr<BlueZPlatform> sharedQtBluetoothPlatform() {
  static std::weak_ptr<BlueZPlatform> shared;
  std::shared_ptr<BlueZPlatform> platform = shared.lock();
  if (!platform) {
    platform = std::make_shared<QtBluetoothPlatform>();
    shared = platform;
  }
  return platform;
}

BluetoothCentralFactory blueZCentralFactory(Scheduler& scheduler) {
  return [&scheduler](BluetoothCentral::Listener& listener) -> std::unique_ptr<BluetoothCentral> {
    return std::make_unique<BlueZCentral>(sharedQtBluetoothPlatform(), scheduler, listener);
  };
}

}  // namespace rivok
