#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RivokTrainers/DirectConnectBench.hpp"
#include "RivokTrainers/Hub/TrainerHub.hpp"

namespace rivok {
namespace {

using testing::DirectConnectBench;

constexpr const char* dcServiceType = "_wahoo-fitness-tnp._tcp";

ServiceBrowseResult announcedTrainer(const std::string& name,
                                     std::optional<std::string> services = "0x1826,180d",
                                     const std::string& interfaceName = "eth0") {
  ServiceBrowseResult result;
  result.endpoint = ServiceEndpoint::service(name, dcServiceType, "local.", interfaceName);
  if (services) result.txt.entries = {{"ble-service-uuids", *services}};
  result.address = "192.0.2.20";
  result.port = 36866;
  return result;
}

std::vector<std::string> trainerNames(const std::vector<NetworkTrainerDevice>& devices) {
  std::vector<std::string> out;
  for (const auto& d : devices) out.push_back(d.name);
  return out;
}

TEST(DirectConnectManagerTest, ListsWhatTheBrowserFindsSortedByName) {
  DirectConnectBench bench;
  bench.manager->startBrowsing();
  bench.manager->startBrowsing();  // one browser only
  EXPECT_TRUE(bench.manager->isBrowsing());
  EXPECT_EQ(bench.browser().serviceType(), dcServiceType);

  ServiceBrowseResult direct;
  direct.endpoint = ServiceEndpoint::hostPort("192.0.2.30", 36866);  // not a named service: skipped
  bench.browser().report({announcedTrainer("kickr b"), announcedTrainer("KICKR A", std::nullopt), direct,
                          announcedTrainer("Bike")});
  const auto devices = bench.manager->devices();
  EXPECT_EQ(trainerNames(devices), (std::vector<std::string>{"Bike", "KICKR A", "kickr b"}));
  EXPECT_EQ(devices[0].services, (std::vector<BluetoothUUID>{"1826", "180D"}));
  EXPECT_TRUE(devices[0].hasFTMS());
  EXPECT_TRUE(devices[1].services.empty());  // no TXT key: listed without services
  EXPECT_FALSE(devices[1].hasFTMS());
  EXPECT_EQ(bench.connectionCount(), 0u);  // nothing saved, nothing dialled

  bench.manager->stopBrowsing();
  EXPECT_FALSE(bench.manager->isBrowsing());
  EXPECT_EQ(bench.manager->devices().size(), 3u);
}

TEST(DirectConnectManagerTest, ConnectsOnItsOwnOnlyToTheExactSavedName) {
  DirectConnectBench bench;
  bench.defaults.setText(TrainerHub::networkTrainerKey, "KICKR 1A2B");
  bench.manager->startBrowsing();
  bench.browser().report({announcedTrainer("kickr 1a2b")});
  EXPECT_EQ(bench.connectionCount(), 0u);
  EXPECT_EQ(bench.manager->trainerLink(), LinkState::idle);

  bench.browser().report({announcedTrainer("kickr 1a2b"), announcedTrainer("KICKR 1A2B", "1826", "wlan0")});
  ASSERT_EQ(bench.connectionCount(), 1u);
  EXPECT_EQ(bench.connection().endpoint(), announcedTrainer("KICKR 1A2B", "1826", "wlan0").endpoint);
  EXPECT_TRUE(bench.connection().options().noDelay);
  EXPECT_EQ(bench.manager->trainerName(), "KICKR 1A2B");
  EXPECT_EQ(bench.manager->trainerLink(), LinkState::connecting);
  bench.browser().report({announcedTrainer("KICKR 1A2B")});  // already wanted: no second dial
  EXPECT_EQ(bench.connectionCount(), 1u);
}

TEST(DirectConnectManagerTest, RetriesEveryThreeSecondsAndFollowsTheTrainerToItsNewPlace) {
  DirectConnectBench bench;
  bench.manager->startBrowsing();
  bench.browser().report({announcedTrainer("KICKR 1A2B", "1826", "eth0")});
  bench.manager->connect(bench.manager->devices()[0]);
  EXPECT_EQ(bench.defaults.text(TrainerHub::networkTrainerKey), "KICKR 1A2B");

  bench.connection().reportFailed("Connection refused");
  EXPECT_EQ(bench.manager->trainerLink(), LinkState::connecting);
  EXPECT_EQ(bench.notes.back(), "Network connection: Connection refused");
  bench.scheduler.advance(2.9);
  EXPECT_EQ(bench.connectionCount(), 1u);
  EXPECT_EQ(bench.manager->trainerLink(), LinkState::connecting);
  bench.scheduler.advance(0.1);
  ASSERT_EQ(bench.connectionCount(), 2u);

  // While connecting, the trainer shows up on another interface.
  bench.browser().report({announcedTrainer("KICKR 1A2B", "1826", "wlan0")});
  bench.connection().reportFailed("Connection refused");
  bench.scheduler.advance(3);
  ASSERT_EQ(bench.connectionCount(), 3u);
  EXPECT_EQ(bench.connection().endpoint(), announcedTrainer("KICKR 1A2B", "1826", "wlan0").endpoint);
  bench.connection().reportReady();
  EXPECT_EQ(bench.manager->trainerLink(), LinkState::connected);
  bench.scheduler.advance(60);
  EXPECT_EQ(bench.connectionCount(), 3u);  // no retry once connected
}

TEST(DirectConnectManagerTest, TellsEveryStepOfAConnectionInItsOwnWords) {
  DirectConnectBench bench;
  bench.trainer.services.clear();
  bench.connectReady();
  bench.serveAll();
  EXPECT_EQ(bench.manager->trainerLink(), LinkState::ready);
  bench.manager->restart();
  bench.scheduler.advance(3);
  bench.connection().reportReady();
  bench.connection().deliver({}, true);  // the trainer ends the stream
  bench.scheduler.advance(3);
  bench.connection().reportFailed("Network is unreachable");
  const std::vector<std::string> expected{
      "Connecting to KICKR 1A2B over the network\xE2\x80\xA6",  // one U+2026
      "Connected to KICKR 1A2B over the network",
      "Reconnecting over the network",
      "Connecting to KICKR 1A2B over the network\xE2\x80\xA6",
      "Connected to KICKR 1A2B over the network",
      "The trainer closed the network connection",
      "Connecting to KICKR 1A2B over the network\xE2\x80\xA6",
      "Network connection: Network is unreachable",
  };
  EXPECT_EQ(bench.notes, expected);
}

TEST(DirectConnectManagerTest, ConnectingByAddressNeitherSavesNorNeedsAName) {
  DirectConnectBench bench;
  bench.defaults.setText(TrainerHub::networkTrainerKey, "Saved");
  bench.manager->connect("192.0.2.44", 0);
  EXPECT_EQ(bench.connection().endpoint(), ServiceEndpoint::hostPort("192.0.2.44", 36866));
  EXPECT_EQ(bench.manager->trainerName(), "192.0.2.44");
  EXPECT_EQ(bench.defaults.text(TrainerHub::networkTrainerKey), "Saved");
  bench.connection().reportReady();
  EXPECT_EQ(bench.notes.back(), "Connected to 192.0.2.44 over the network");
}

TEST(DirectConnectManagerTest, RestartWithoutAWantedTrainerOrWhileIdleDoesNothing) {
  DirectConnectBench bench;
  bench.manager->restart();
  bench.manager->setTrainerName("Stale");
  bench.manager->restart();
  EXPECT_TRUE(bench.notes.empty());
  EXPECT_EQ(bench.connectionCount(), 0u);

  bench.connectReady();
  bench.manager->dropConnection(false);  // still wanted, but idle
  bench.notes.clear();
  bench.manager->restart();
  bench.scheduler.advance(10);
  EXPECT_TRUE(bench.notes.empty());
  EXPECT_EQ(bench.connectionCount(), 1u);
}

TEST(DirectConnectManagerTest, CallbacksOfAnOldConnectionDoNothing) {
  DirectConnectBench bench;
  bench.trainer.silent = {DirectConnect::MessageID::discoverServices};
  bench.connectReady();
  ScriptedTCPConnection& old = bench.connection();
  EXPECT_EQ(old.sent().size(), 1u);  // the service list is in flight
  bench.manager->connect("192.0.2.11", 36866, "Other");
  EXPECT_TRUE(old.isCancelled());
  const auto notesBefore = bench.notes;

  old.reportLate({TCPConnectionState::Kind::ready, {}});
  old.reportLate({TCPConnectionState::Kind::failed, "Connection reset by peer"});
  old.deliverLate(testing::FakeDirectConnectTrainer::notification("2A37", Data{0x00, 0x50}));
  old.deliverLate({}, true);
  bench.scheduler.advance(5);  // the old request's timer
  EXPECT_EQ(bench.notes, notesBefore);
  EXPECT_TRUE(bench.heartRates.empty());
  EXPECT_EQ(bench.manager->trainerLink(), LinkState::connecting);
  EXPECT_EQ(bench.connectionCount(), 2u);
}

TEST(DirectConnectManagerTest, ForgettingDropsTheTrainerAndItsSavedName) {
  DirectConnectBench bench;
  bench.manager->startBrowsing();
  bench.browser().report({announcedTrainer("KICKR 1A2B")});
  bench.manager->connect(bench.manager->devices()[0]);
  EXPECT_TRUE(bench.manager->hasSavedTrainer());
  bench.connection().reportFailed("Connection refused");
  bench.manager->forgetTrainer();
  EXPECT_FALSE(bench.manager->hasSavedTrainer());
  EXPECT_EQ(bench.manager->trainerName(), std::nullopt);
  EXPECT_EQ(bench.manager->trainerLink(), LinkState::idle);
  bench.scheduler.advance(10);
  EXPECT_EQ(bench.connectionCount(), 1u);  // the pending retry went with it
}

TEST(DirectConnectManagerTest, ARefusedBrowserMarksTheLocalNetworkDeniedUntilOneIsReady) {
  struct Case {
    ServiceBrowserState::Kind kind;
    int code;
    bool denied;
  };
  using Kind = ServiceBrowserState::Kind;
  const std::vector<Case> cases{
      {Kind::failed, -65570, true},
      {Kind::waiting, -65555, true},
      {Kind::failed, -65537, false},
  };
  for (const Case& c : cases) {
    DirectConnectBench bench;
    bench.manager->startBrowsing();
    bench.browser().reportState({c.kind, c.code, "refused"});
    EXPECT_EQ(bench.manager->localNetworkDenied(), c.denied) << c.code;
    bench.manager->startBrowsing();  // a failed browser stays in place
    bench.browser().reportState({Kind::ready, 0, {}});
    EXPECT_FALSE(bench.manager->localNetworkDenied()) << c.code;
  }
}

}  // namespace
}  // namespace rivok
