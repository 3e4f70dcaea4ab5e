#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "RivokNet/Core/AsioTCPConnection.hpp"
#include "RivokPlatform/Time/SerialExecutor.hpp"
#include "RivokTrainers/DirectConnectBench.hpp"
#include "RivokTrainers/HubBench.hpp"
#include "Support/LoopbackTCPServer.hpp"

namespace rivok {
namespace {

using testing::BluetoothBench;
using testing::FakeDirectConnectTrainer;
using testing::FakeShifters;
using testing::LoopbackTCPServer;

// The hub with the real manager over a scripted browser and stream: the
// saved name goes through the defaults store both ways.
TEST(DirectConnectHubTest, TheHubResumesTheSavedNetworkTrainerAndForgetsItForBluetooth) {
  BluetoothBench bench;
  TrainerEnvironment environment = bench.environment();
  ScriptedTCPConnector connector;
  ScriptedServiceBrowser* browser = nullptr;
  auto owned = std::make_unique<DirectConnectManager>(
      environment,
      [&browser](const std::string& type, Scheduler&) -> std::unique_ptr<ServiceBrowser> {
        auto made = std::make_unique<ScriptedServiceBrowser>(type);
        browser = made.get();
        return made;
      },
      connector.factory());
  DirectConnectManager& manager = *owned;
  TrainerHub hub(environment, bench.radio.factory(), std::move(owned), std::make_unique<FakeShifters>(),
                 SeededRNG(3));

  bench.defaults.setText(TrainerHub::networkTrainerKey, "KICKR 1A2B");
  hub.start();
  ASSERT_NE(browser, nullptr);
  ServiceBrowseResult found;
  found.endpoint = ServiceEndpoint::service("KICKR 1A2B", DirectConnectManager::serviceType, "local.");
  found.txt.entries = {{"ble-service-uuids", "1826"}};
  browser->report({found});
  ASSERT_EQ(connector.made().size(), 1u);
  EXPECT_EQ(&hub.trainer(), static_cast<TrainerSource*>(&manager));
  connector.latest().reportReady();
  EXPECT_EQ(hub.ble().log().back().substr(9), "Connected to KICKR 1A2B over the network");  // after the stamp

  hub.connectBluetooth(testing::deviceId(1));
  EXPECT_TRUE(connector.latest().isCancelled());
  EXPECT_EQ(manager.trainerLink(), LinkState::idle);
  EXPECT_FALSE(manager.hasSavedTrainer());
  EXPECT_EQ(&hub.trainer(), static_cast<TrainerSource*>(&hub.ble()));
  bench.advance(10);
  EXPECT_EQ(connector.made().size(), 1u);
}

// A Direct Connect trainer on 127.0.0.1 served by the fake responder; the
// manager's sockets run on a threaded queue, its handlers and timers on a
// manual queue in virtual time that the test drives.
class DirectConnectLoopbackTest : public ::testing::Test {
 protected:
  DirectConnectLoopbackTest() {
    sockets.start();
    manager = std::make_unique<DirectConnectManager>(environment, ServiceBrowserFactory(),
                                                     AsioTCPConnection::factory(sockets, ServiceResolve()));
    manager->onNote = [this](const std::string& text) { notes.push_back(text); };
  }
  ~DirectConnectLoopbackTest() override { manager.reset(); }

  /// Runs the manager's queue and answers its requests until `done`, for at
  /// most 5 s of real time.
  bool serveUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      main.tick();
      if (auto bytes = server.read(1); bytes && !bytes->empty()) {
        for (const Data& reply : trainer.take(*bytes)) server.write(reply);
      }
    }
    return true;
  }

  bool noted(const std::string& text) const {
    return std::find(notes.begin(), notes.end(), text) != notes.end();
  }

  VirtualClock clock;
  SerialExecutor main{"dc-main", SerialExecutor::Mode::manual, clock};
  SerialExecutor sockets{"dc-sockets"};
  MemoryDefaultsStore defaults;
  LaunchFlags flags{std::vector<std::string>{"rivok"}};
  TrainerEnvironment environment{clock, main, defaults, flags, {}, "UTC"};
  LoopbackTCPServer server;
  FakeDirectConnectTrainer trainer;
  std::unique_ptr<DirectConnectManager> manager;
  std::vector<std::string> notes;
};

TEST_F(DirectConnectLoopbackTest, ReachesReadyTakesControlSetsATargetAndRedialsAfterAClose) {
  ASSERT_NE(server.port(), 0);
  manager->connect("127.0.0.1", server.port());
  ASSERT_TRUE(serveUntil([&] { return server.accept(1); }));
  ASSERT_TRUE(serveUntil([&] { return manager->trainerControl().ergReady(); }));
  EXPECT_EQ(manager->trainerLink(), LinkState::ready);
  EXPECT_EQ(manager->trainerName(), "127.0.0.1");

  manager->trainerControl().setTargetPower(200);
  const std::pair<std::string, Data> target{"2AD9", Data{0x05, 0xC8, 0x00}};
  ASSERT_TRUE(serveUntil([&] {
    return std::find(trainer.writes.begin(), trainer.writes.end(), target) != trainer.writes.end();
  }));

  server.closePeer();
  ASSERT_TRUE(serveUntil([&] { return noted("The trainer closed the network connection"); }));
  EXPECT_EQ(manager->trainerLink(), LinkState::connecting);
  trainer.framer.pending.clear();
  clock.advance(2.9);
  main.tick();
  EXPECT_FALSE(server.accept(100));
  clock.advance(0.1);
  main.tick();
  ASSERT_TRUE(serveUntil([&] { return server.accept(1); }));
  ASSERT_TRUE(serveUntil([&] { return manager->trainerLink() == LinkState::ready; }));
}

}  // namespace
}  // namespace rivok
