// Runs the Bluetooth central, the shifter manager and the trainer hub over
// BlueZ with "-rivok-blelog", printing the "[ble] " lines as they come and,
// each second, the devices and shifters found and the hub's figures. For
// trying the backend against a real adapter; the saved devices are the
// application's own. The network trainer is the Direct Connect manager over
// TCP, found through Avahi.

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RivokCore/Settings/LaunchFlags.hpp"
#include "RivokNet/Core/AsioTCPConnection.hpp"
#include "RivokNet/Discovery/AvahiServiceBrowser.hpp"
#include "RivokPlatform/Storage/DefaultsStore.hpp"
#include "RivokPlatform/Time/Clock.hpp"
#include "RivokPlatform/Time/SerialExecutor.hpp"
#include "RivokTrainers/BlueZ/QtBluetoothPlatform.hpp"
#include "RivokTrainers/Hub/ShifterSource.hpp"
#include "RivokTrainers/Hub/TrainerHub.hpp"
#include "RivokTrainers/Network/DirectConnectManager.hpp"
#include "RivokTrainers/Network/ShifterManager.hpp"
#include "RivokTrainers/Qt/QtScheduler.hpp"

namespace rivok {
namespace {

std::string figure(std::optional<double> value) {
  if (!value) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", *value);
  return text;
}

void printFigures(TrainerHub& hub, const ShifterManager& shifters) {
  const BLEManager& ble = hub.ble();
  std::printf("-- %zu device(s)\n", ble.devices().size());
  for (const BLEManager::Device& device : ble.devices()) {
    std::printf("   %s %s rssi %d%s%s%s\n", device.id.text().c_str(), device.name.c_str(), device.rssi,
                device.hasFTMS ? " ftms" : "", device.hasPower ? " power" : "", device.hasHR ? " hr" : "");
  }
  const auto links = shifters.connected();
  for (const ShifterManager::Device& shifter : shifters.devices()) {
    const auto link = links.find(shifter.id);
    const char* state = link == links.end()                       ? ""
                        : link->second == ShifterLink::connecting ? " connecting"
                        : link->second == ShifterLink::ready      ? " ready"
                                                                  : " quiet";
    std::printf("   shifter %s %s%s\n", shifter.id.c_str(), shifter.name.c_str(), state);
  }
  std::printf("   source %s power %s cadence %s heart rate %s\n", hub.sourceName().c_str(),
              figure(hub.power()).c_str(), figure(hub.cadence()).c_str(), figure(hub.heartRate()).c_str());
  std::fflush(stdout);
}

}  // namespace
}  // namespace rivok

int main(int argc, char** argv) {
  using namespace rivok;
  QCoreApplication app(argc, argv);

  std::vector<std::string> arguments(argv, argv + argc);
  arguments.push_back("-rivok-blelog");
  const LaunchFlags flags(arguments);
  const Clock& clock = systemClock();
  QtScheduler scheduler(clock);
  FileDefaultsStore defaults;
  // No line sink: the "[ble] " lines go to standard output; the log's stamps
  // are in this computer's zone.
  TrainerEnvironment environment{clock, scheduler, defaults, flags, {}, ""};

  // Network trainers' and shifters' sockets run on their own queue, which
  // outlives the hub.
  SerialExecutor network("rivok.net");
  network.start();
  // DNS-SD instances are resolved afresh through Avahi at every opening.
  AvahiInstanceResolver resolver;
  auto networkTrainers = std::make_unique<DirectConnectManager>(
      environment, avahiServiceBrowserFactory(), AsioTCPConnection::factory(network, resolver.seam()));
  // The shifters have a central of their own.
  auto shifterManager = std::make_unique<ShifterManager>(
      environment, blueZCentralFactory(scheduler), avahiServiceBrowserFactory(),
      AsioTCPConnection::factory(network, resolver.seam()));
  ShifterManager& shifters = *shifterManager;
  TrainerHub hub(environment, blueZCentralFactory(scheduler), std::move(networkTrainers),
                 std::move(shifterManager), SeededRNG(1));
  // The Bluetooth log, line by line as it grows (connections, readiness).
  QObject::connect(&hub.ble(), &BLEManager::logChanged, [&hub] {
    if (!hub.ble().log().empty()) std::printf("log %s\n", hub.ble().log().back().c_str());
    std::fflush(stdout);
  });
  hub.start();
  hub.ble().startScan();
  shifters.startScan();

  QTimer every;
  QObject::connect(&every, &QTimer::timeout, [&hub, &shifters] { printFigures(hub, shifters); });
  every.start(1000);
  return app.exec();
}
