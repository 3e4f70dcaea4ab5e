#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "RivokCore/Settings/LaunchFlags.hpp"
#include "RivokNet/Core/TCPConnection.hpp"
#include "RivokNet/Discovery/ServiceBrowser.hpp"
#include "RivokPlatform/Storage/DefaultsStore.hpp"
#include "RivokPlatform/Time/VirtualTime.hpp"
#include "RivokTrainers/Network/DirectConnect.hpp"
#include "RivokTrainers/Network/DirectConnectManager.hpp"
#include "RivokTrainers/TrainerEnvironment.hpp"

namespace rivok::testing {

/// A Direct Connect trainer as a pure responder: request frames in, reply
/// and notification frames out. By default a fitness-machine trainer that
/// grants control and takes every write; tests change its table and its
/// manners. Used over the scripted stream and over real loopback TCP.
struct FakeDirectConnectTrainer {
  struct Characteristic {
    std::string uuid;
    std::uint8_t properties = 0;
    Data value;
  };
  struct Service {
    std::string uuid;
    std::vector<Characteristic> characteristics;
  };

  /// "1826" with bike data (properties 0x00: it is subscribed to all the
  /// same), control point, status, feature (0x00: not read) and power range
  /// (0x01: read, 100 to 1500 W).
  static std::vector<Service> fitnessMachine() {
    return {{"1826",
             {{"2AD2", 0x00, {}},
              {"2AD9", 0x28, {}},
              {"2ADA", 0x10, {}},
              {"2ACC", 0x00, {0x02, 0x40, 0, 0, 0x0C, 0xE0, 0, 0}},
              {"2AD8", 0x01, {0x64, 0x00, 0xDC, 0x05, 0x01, 0x00}}}}};
  }

  static Data reply(std::uint8_t message, std::uint8_t sequence, std::uint8_t response, ByteView body) {
    Data bytes = DirectConnect::frame(message, sequence, body);
    bytes[3] = response;
    return bytes;
  }
  static Data notification(const std::string& characteristic, ByteView value) {
    Data body = DirectConnect::uuidBytes(characteristic);
    body.insert(body.end(), value.begin(), value.end());
    return DirectConnect::frame(DirectConnect::MessageID::notification, 0, body);
  }

  /// The frames to send back for the bytes received so far.
  std::vector<Data> take(ByteView bytes) {
    std::vector<Data> out;
    for (const DirectConnect::Frame& request : framer.append(bytes)) {
      for (Data& frame : answer(request)) out.push_back(std::move(frame));
    }
    return out;
  }

  std::vector<Data> answer(const DirectConnect::Frame& request) {
    using namespace DirectConnect::MessageID;
    requests.push_back(request);
    if (silent.contains(request.message)) return {};
    const std::uint8_t sequence = static_cast<std::uint8_t>(request.sequence + sequenceOffset);
    const auto refused = refusals.find(request.message);
    const std::uint8_t code = refused == refusals.end() ? 0 : refused->second;
    const auto characteristic = DirectConnect::value(request.body);
    switch (request.message) {
      case discoverServices: {
        Data body;
        for (const Service& service : services) {
          const Data uuid = DirectConnect::uuidBytes(service.uuid);
          body.insert(body.end(), uuid.begin(), uuid.end());
        }
        return {reply(request.message, sequence, code, body)};
      }
      case discoverCharacteristics: {
        const auto wanted = DirectConnect::uuidText(request.body);
        for (const Service& service : services) {
          if (!wanted || *wanted != service.uuid) continue;
          Data body = DirectConnect::uuidBytes(service.uuid);
          for (const Characteristic& c : service.characteristics) {
            const Data uuid = DirectConnect::uuidBytes(c.uuid);
            body.insert(body.end(), uuid.begin(), uuid.end());
            body.push_back(c.properties);
          }
          return {reply(request.message, sequence, code, body)};
        }
        return {reply(request.message, sequence, 1, {})};
      }
      case readCharacteristic: {
        if (const Characteristic* c = characteristic ? find(characteristic->characteristic) : nullptr) {
          Data body = DirectConnect::uuidBytes(c->uuid);
          body.insert(body.end(), c->value.begin(), c->value.end());
          return {reply(request.message, sequence, code, body)};
        }
        return {reply(request.message, sequence, 1, {})};
      }
      case writeCharacteristic: {
        if (!characteristic) return {reply(request.message, sequence, 1, {})};
        writes.emplace_back(characteristic->characteristic, characteristic->value);
        if (characteristic->characteristic == "2AD9" && silentControlPoint) return {};
        std::uint8_t writeCode = code;
        if (auto r = refusedWrites.find(characteristic->characteristic); r != refusedWrites.end()) {
          writeCode = r->second;
        }
        std::vector<Data> out{reply(request.message, sequence, writeCode, {})};
        // The control point answers every command it took with success.
        if (characteristic->characteristic == "2AD9" && writeCode == 0 && !characteristic->value.empty()) {
          const Data answer{0x80, characteristic->value[0], 0x01};
          out.push_back(notification("2AD9", answer));
        }
        return out;
      }
      case enableNotifications:
        if (characteristic) subscribed.push_back(characteristic->characteristic);
        return {reply(request.message, sequence, code, {})};
      default:
        return {};
    }
  }

  const Characteristic* find(const std::string& uuid) const {
    for (const Service& service : services) {
      for (const Characteristic& c : service.characteristics) {
        if (c.uuid == uuid) return &c;
      }
    }
    return nullptr;
  }

  /// The ids of the requests seen, in order.
  std::vector<int> messages() const {
    std::vector<int> ids;
    for (const auto& r : requests) ids.push_back(r.message);
    return ids;
  }

  std::vector<Service> services = fitnessMachine();
  std::set<std::uint8_t> silent;                      // message ids never answered
  std::map<std::uint8_t, std::uint8_t> refusals;      // message id -> response code
  std::map<std::string, std::uint8_t> refusedWrites;  // characteristic -> response code
  bool silentControlPoint = false;                    // control-point writes go unanswered
  std::uint8_t sequenceOffset = 0;                    // replies carry a foreign number
  DirectConnect::Framer framer;
  std::vector<DirectConnect::Frame> requests;
  std::vector<std::pair<std::string, Data>> writes;
  std::vector<std::string> subscribed;
};

/// A manager over a scripted browser and scripted connections, in virtual
/// time, with its notes collected.
struct DirectConnectBench {
  DirectConnectBench() {
    manager = std::make_unique<DirectConnectManager>(
        environment,
        [this](const std::string& type, Scheduler&) -> std::unique_ptr<ServiceBrowser> {
          auto browser = std::make_unique<ScriptedServiceBrowser>(type);
          browser_ = browser.get();
          return browser;
        },
        connector.factory());
    manager->onNote = [this](const std::string& text) { notes.push_back(text); };
    manager->onHeartRate = [this](double bpm) { heartRates.push_back(bpm); };
    manager->onBikeData = [this](const BikeData& data) { samples.push_back(data); };
  }

  /// The browser the manager holds now (it must hold one).
  ScriptedServiceBrowser& browser() const { return *browser_; }
  ScriptedTCPConnection& connection() const { return connector.latest(); }
  std::size_t connectionCount() const { return connector.made().size(); }

  /// Connects by address and makes the connection ready.
  void connectReady(const std::string& host = "192.0.2.10") {
    manager->connect(host, 36866, "KICKR 1A2B");
    connection().reportReady();
  }

  /// Answers one request the manager sent, if any; false when none waited.
  bool serveOne() {
    ScriptedTCPConnection& c = connection();
    if (c.sent().empty()) return false;
    std::vector<Data> sent = c.takeSent();
    for (const Data& bytes : sent) {
      for (const Data& frame : trainer.take(bytes)) {
        if (!c.isReceiving()) return true;
        c.deliver(frame);
      }
    }
    return true;
  }
  /// Answers until the manager sends nothing more.
  void serveAll() {
    for (int i = 0; i < 1000 && serveOne(); ++i) {
    }
  }

  bool noted(const std::string& text) const {
    return std::find(notes.begin(), notes.end(), text) != notes.end();
  }

  VirtualClock clock;
  VirtualScheduler scheduler{clock};
  MemoryDefaultsStore defaults;
  LaunchFlags flags{std::vector<std::string>{"rivok"}};
  TrainerEnvironment environment{
      clock, scheduler, defaults, flags, [this](const std::string& l) { lines.push_back(l); }, "UTC"};
  ScriptedTCPConnector connector;
  FakeDirectConnectTrainer trainer;
  std::unique_ptr<DirectConnectManager> manager;
  std::vector<std::string> notes;
  std::vector<std::string> lines;
  std::vector<double> heartRates;
  std::vector<BikeData> samples;

 private:
  ScriptedServiceBrowser* browser_ = nullptr;
};

}  // namespace rivok::testing
