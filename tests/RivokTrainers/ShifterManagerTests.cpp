#include "RivokTrainers/Network/ShifterManager.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "RivokNet/Core/TCPConnection.hpp"
#include "RivokNet/Discovery/ServiceBrowser.hpp"
#include "RivokTrainers/BluetoothBench.hpp"
#include "Support/HexData.hpp"

namespace rivok {
namespace {

using testing::BluetoothBench;
using testing::deviceId;
using ::testing::ElementsAre;
using testing::hexData;
using Link = ShifterManager::Link;
using Held = std::set<std::string, std::less<>>;
using State = BluetoothCentral::State;

constexpr std::uint8_t kShifterNotify = BluetoothCharacteristic::notify;
constexpr std::uint8_t kShifterWriteNoResponse = BluetoothCharacteristic::writeWithoutResponse;

// A Zwift Click (device type 9) with its three characteristics; without
// `commands` when asked.
SimulatedRadio::Peripheral simZwiftClick(int n, std::optional<std::string> name, bool withCommands = true) {
  SimulatedRadio::Peripheral p;
  p.id = deviceId(n);
  p.name = name;
  p.advertisement.localName = std::move(name);
  p.advertisement.manufacturerData = hexData("4A 09 09");
  SimulatedRadio::Service service{ZwiftShifters::service(), {}};
  service.characteristics.push_back({ZwiftShifters::buttons(), kShifterNotify, {}});
  if (withCommands)
    service.characteristics.push_back({ZwiftShifters::commands(), kShifterWriteNoResponse, {}});
  service.characteristics.push_back({ZwiftShifters::answers(), kShifterNotify, {}});
  p.services.push_back(std::move(service));
  return p;
}

SimulatedRadio::Peripheral simOpenBikeControl(int n, std::optional<std::string> localName,
                                              std::optional<std::string> ownName = std::nullopt) {
  SimulatedRadio::Peripheral p;
  p.id = deviceId(n);
  p.name = std::move(ownName);
  p.advertisement.localName = std::move(localName);
  p.advertisement.serviceUUIDs = {OpenBikeControl::service()};
  p.services.push_back({OpenBikeControl::service(), {{OpenBikeControl::buttons(), kShifterNotify, {}}}});
  return p;
}

class ShifterManagerTest : public ::testing::Test {
 protected:
  explicit ShifterManagerTest(State state = State::poweredOn) : bench({}, state) {
    manager.onShift = [this](int count) { shifts.push_back(count); };
    manager.onNote = [this](const std::string& text) { notes.push_back(text); };
  }

  // Scans until the radio's peripherals are listed, then stops.
  void scanOnce() {
    manager.startScan();
    bench.settle();
    manager.stopScan();
  }
  ShifterManager::Device device(int n) const {
    for (const auto& d : manager.devices()) {
      if (d.id == deviceId(n).text()) return d;
    }
    ADD_FAILURE() << "no device " << n;
    return {};
  }
  void link(int n) {
    manager.connect(device(n));
    bench.settle();
  }
  std::optional<Link> linkOf(int n) const {
    const auto links = manager.connected();
    const auto it = links.find(deviceId(n).text());
    if (it == links.end()) return std::nullopt;
    return it->second;
  }
  std::vector<std::string> saved() const {
    return bench.defaults.textList(ShifterManager::savedKey).value_or(std::vector<std::string>{});
  }
  void press(int n, const std::string& hex, const BluetoothUUID& characteristic) {
    bench.radio.notify(deviceId(n), characteristic, hexData(hex));
    bench.settle();
  }

  BluetoothBench bench;
  ScriptedServiceBrowser* browser = nullptr;  // the one the manager made, once made
  int browsersMade = 0;
  ScriptedTCPConnector connector;
  ShifterManager manager{bench.environment(), bench.radio.factory(),
                         [this](const std::string& type, Scheduler&) -> std::unique_ptr<ServiceBrowser> {
                           ++browsersMade;
                           auto made = std::make_unique<ScriptedServiceBrowser>(type);
                           browser = made.get();
                           return made;
                         },
                         connector.factory()};
  std::vector<int> shifts;
  std::vector<std::string> notes;
};

TEST_F(ShifterManagerTest, ListsOnlyShiftersAsFirstSeen) {
  SimulatedRadio::Peripheral trainer;
  trainer.id = deviceId(9);
  trainer.advertisement.localName = "KICKR";
  trainer.advertisement.manufacturerData = hexData("4A 09 04");  // Zwift's company, not a controller
  bench.radio.add(trainer);
  bench.radio.add(simZwiftClick(1, "Zwift Click"));
  bench.radio.add(simOpenBikeControl(2, std::nullopt, "OBC Bar"));
  bench.radio.add(simOpenBikeControl(3, std::nullopt));

  EXPECT_EQ(bench.radio.centralsMade(), 0u) << "nothing touches the radio before it is needed";
  manager.startScan();
  EXPECT_FALSE(manager.isScanning()) << "the central has not reported on yet";
  bench.settle();
  EXPECT_TRUE(manager.isScanning());

  const std::vector<ShifterManager::Device> expected{
      {deviceId(1).text(), "Zwift Click", ShifterKind::zwiftClick, false},
      {deviceId(2).text(), "OBC Bar", ShifterKind::openBikeControl, false},
      {deviceId(3).text(), "Controller", ShifterKind::openBikeControl, false},
  };
  EXPECT_EQ(manager.devices(), expected);

  // A second advertisement changes nothing listed.
  bench.radio.peripheral(deviceId(1))->advertisement.localName = "Renamed";
  bench.radio.advertise(deviceId(1));
  bench.settle();
  EXPECT_EQ(manager.devices(), expected);

  manager.stopScan();
  EXPECT_FALSE(manager.isScanning());
  EXPECT_EQ(manager.devices(), expected);
}

TEST_F(ShifterManagerTest, LinksAZwiftControllerWithTheHandshakeAndCountsItsPresses) {
  bench.radio.add(simZwiftClick(1, "Click"));
  scanOnce();
  link(1);

  const std::string id = deviceId(1).text();
  EXPECT_EQ(linkOf(1), Link::ready);
  EXPECT_EQ(saved(), std::vector<std::string>{id});
  EXPECT_EQ(manager.names().at(id), "Click");
  EXPECT_EQ(manager.kinds().at(id), ShifterKind::zwiftClick);
  EXPECT_THAT(notes, ElementsAre("Shifter Click connected"));
  const auto& central = bench.central();
  EXPECT_THAT(central.callsStartingWith("discoverServices"),
              ElementsAre("discoverServices " + id + " " + ZwiftShifters::service().uuidString() + " FC82 " +
                          OpenBikeControl::service().uuidString()));
  EXPECT_THAT(central.callsStartingWith("notify"),
              ElementsAre("notify " + id + " " + ZwiftShifters::buttons().uuidString() + " on",
                          "notify " + id + " " + ZwiftShifters::answers().uuidString() + " on"));
  EXPECT_THAT(central.callsStartingWith("write"),
              ElementsAre("write " + id + " " + ZwiftShifters::commands().uuidString() +
                          " 52 69 64 65 4f 6e withoutResponse"));

  // A press counts once however often it repeats; both right buttons at once
  // come as one count of 2; a report that shifts nothing calls nobody.
  press(1, "37 08 00", ZwiftShifters::buttons());
  press(1, "37 08 00", ZwiftShifters::buttons());
  press(1, "23 08 FF 9F 03", ZwiftShifters::buttons());
  press(1, "00", ZwiftShifters::answers());  // never read
  EXPECT_EQ(shifts, (std::vector<int>{+1, +2}));
  EXPECT_EQ(manager.heldButtons(id), (Held{"plus", "Rup", "Rdown"}));
}

TEST_F(ShifterManagerTest, AZwiftControllerWithoutCommandsIsReadyOnceItsAnswersNotify) {
  bench.radio.add(simZwiftClick(1, "Click", /*withCommands=*/false));
  scanOnce();
  link(1);
  EXPECT_EQ(linkOf(1), Link::ready);
  EXPECT_TRUE(bench.central().callsStartingWith("write").empty());
}

TEST_F(ShifterManagerTest, KeepsAtMostTwoLinksInSavedOrder) {
  for (int n = 1; n <= 3; ++n) bench.radio.add(simOpenBikeControl(n, "OBC " + std::to_string(n)));
  scanOnce();
  const auto id = [](int n) { return deviceId(n).text(); };

  link(1);
  link(2);
  EXPECT_EQ(saved(), (std::vector<std::string>{id(1), id(2)}));

  // Linked already: not even the saved order moves.
  link(1);
  EXPECT_EQ(saved(), (std::vector<std::string>{id(1), id(2)}));

  // A third forgets the oldest saved one that has a link.
  link(3);
  EXPECT_EQ(saved(), (std::vector<std::string>{id(2), id(3)}));
  EXPECT_EQ(linkOf(1), std::nullopt);
  EXPECT_EQ(linkOf(3), Link::ready);
  EXPECT_THAT(bench.central().callsStartingWith("cancel"), ElementsAre("cancel " + id(1)));
  EXPECT_EQ(manager.names().count(id(1)), 1u) << "names outlive the link";

  // A saved id linked again moves to the end.
  manager.forget(id(2));
  bench.settle();
  bench.defaults.setTextList(ShifterManager::savedKey, {id(1), id(3)});
  link(1);
  EXPECT_EQ(saved(), (std::vector<std::string>{id(3), id(1)}));
}

TEST_F(ShifterManagerTest, AQuietLinkIsNotedOnceAndWakesOnItsFirstReport) {
  bench.radio.add(simOpenBikeControl(1, "Left"));
  bench.radio.add(simOpenBikeControl(2, "Right"));
  scanOnce();
  link(1);
  link(2);
  press(2, "01 01 00", OpenBikeControl::buttons());  // heard, shifts nothing

  bench.advance(14.9);
  EXPECT_EQ(linkOf(1), Link::ready);
  bench.advance(0.2);
  EXPECT_EQ(linkOf(1), Link::quiet);
  EXPECT_EQ(linkOf(2), Link::ready);
  EXPECT_THAT(notes, ElementsAre("Shifter Left connected", "Shifter Right connected",
                                 "Left is connected but sends nothing: it may be locked to Zwift's app"));

  press(1, "01 02 80", OpenBikeControl::buttons());
  EXPECT_EQ(linkOf(1), Link::ready);
  EXPECT_EQ(shifts, std::vector<int>{-1});
  bench.advance(60);
  EXPECT_EQ(notes.size(), 3u);
}

TEST_F(ShifterManagerTest, ASavedShifterComesBackAtLaunchUnderThePeripheralsName) {
  bench.radio.add(simOpenBikeControl(1, std::nullopt));  // no name anywhere
  const std::string id = deviceId(1).text();
  bench.defaults.setTextList(ShifterManager::savedKey, {"net:Somewhere", id});
  EXPECT_TRUE(manager.hasSaved());

  manager.activate();
  manager.activate();
  bench.settle();
  EXPECT_EQ(bench.radio.centralsMade(), 1u);
  EXPECT_EQ(linkOf(1), Link::ready);
  EXPECT_EQ(manager.connected().count("net:Somewhere"), 0u) << "network ids wait for their service";
  ASSERT_NE(browser, nullptr) << "a saved network shifter starts the browser";
  EXPECT_EQ(browsersMade, 1);
  EXPECT_EQ(browser->serviceType(), "_openbikecontrol._tcp");
  EXPECT_TRUE(manager.kinds().empty());
  EXPECT_THAT(bench.central().callsStartingWith("retrieve"), ElementsAre("retrieve " + id));

  bench.advance(15);
  EXPECT_THAT(notes,
              ElementsAre("Shifter  connected",
                          "The shifter is connected but sends nothing: it may be locked to Zwift's app"));
}

TEST_F(ShifterManagerTest, ADroppedSavedShifterReconnectsAtOnceWithAFreshReader) {
  bench.radio.add(simOpenBikeControl(1, "Left"));
  bench.radio.add(simOpenBikeControl(2, "Right"));
  scanOnce();
  link(1);
  link(2);
  press(1, "01 01 01", OpenBikeControl::buttons());
  EXPECT_EQ(manager.heldButtons(deviceId(1).text()), Held{"obcUp"});

  // Saved: back to connecting, asked again at once, the held button forgotten.
  bench.radio.drop(deviceId(1));
  bench.settle();
  EXPECT_EQ(linkOf(1), Link::ready);
  EXPECT_EQ(bench.central().callsStartingWith("connect " + deviceId(1).text()).size(), 2u);
  press(1, "01 01 01", OpenBikeControl::buttons());
  EXPECT_EQ(shifts, (std::vector<int>{+1, +1}));

  // No longer saved (the store changed under it): the link goes.
  bench.defaults.setTextList(ShifterManager::savedKey, {deviceId(1).text()});
  bench.radio.drop(deviceId(2));
  bench.settle();
  EXPECT_EQ(linkOf(2), std::nullopt);
}

TEST_F(ShifterManagerTest, RadioOffHoldsBluetoothLinksAndOnOpensOnlyUnlinkedSavedOnes) {
  bench.radio.add(simOpenBikeControl(1, "Left"));
  bench.radio.add(simOpenBikeControl(2, "Right"));
  scanOnce();
  link(1);
  manager.startScan();
  bench.settle();
  bench.defaults.setTextList(ShifterManager::savedKey, {deviceId(1).text(), deviceId(2).text()});

  bench.radio.setState(State::poweredOff);
  bench.settle();
  EXPECT_FALSE(manager.isScanning());
  EXPECT_EQ(linkOf(1), Link::connecting);

  const auto connectsBefore = bench.central().callsStartingWith("connect").size();
  bench.radio.setState(State::poweredOn);
  bench.settle();
  EXPECT_TRUE(manager.isScanning()) << "the wanted scan starts again";
  EXPECT_EQ(linkOf(1), Link::connecting) << "a link kept through the outage is not opened again";
  EXPECT_EQ(linkOf(2), Link::ready);
  const auto connects = bench.central().callsStartingWith("connect");
  EXPECT_THAT(std::vector<std::string>(connects.begin() + static_cast<long>(connectsBefore), connects.end()),
              ElementsAre("connect " + deviceId(2).text()));
}

TEST_F(ShifterManagerTest, ForgetUnlinksAndRewritesTheSavedList) {
  bench.radio.add(simOpenBikeControl(1, "Left"));
  scanOnce();
  link(1);
  bench.defaults.setTextList(ShifterManager::savedKey, {"b", deviceId(1).text(), "a"});

  manager.forget("unknown");
  EXPECT_EQ(saved(), (std::vector<std::string>{"b", deviceId(1).text(), "a"}));
  EXPECT_TRUE(bench.central().callsStartingWith("cancel").empty());

  manager.forget(deviceId(1).text());
  bench.settle();
  EXPECT_EQ(saved(), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(linkOf(1), std::nullopt);
  EXPECT_EQ(manager.heldButtons(deviceId(1).text()), std::nullopt);
  EXPECT_THAT(bench.central().callsStartingWith("cancel"), ElementsAre("cancel " + deviceId(1).text()));
  EXPECT_EQ(manager.devices().size(), 1u);

  // A stored value that is not a list of texts reads as none.
  bench.defaults.setText(ShifterManager::savedKey, "broken");
  EXPECT_FALSE(manager.hasSaved());
}

// A browse result for an OpenBikeControl service.
ServiceBrowseResult obcService(const std::string& instance, std::optional<std::string> txtName,
                               const std::string& interfaceName = "eth0") {
  ServiceBrowseResult result;
  result.endpoint = ServiceEndpoint::service(instance, "_openbikecontrol._tcp", "local", interfaceName);
  if (txtName) result.txt.entries.emplace_back("name", std::move(txtName));
  result.address = "192.0.2.10";
  result.port = 36867;
  return result;
}

class NetworkShifterTest : public ShifterManagerTest {
 protected:
  // Starts browsing (as a scan does) and reports the services.
  void announce(std::vector<ServiceBrowseResult> results) {
    if (browser == nullptr) {
      manager.startScan();
      bench.settle();
    }
    browser->report(std::move(results));
  }
  ScriptedTCPConnection& latest() { return connector.latest(); }
  std::optional<Link> linkOf(const std::string& id) const {
    const auto links = manager.connected();
    const auto it = links.find(id);
    if (it == links.end()) return std::nullopt;
    return it->second;
  }
  // Links a listed network shifter and makes its connection ready.
  void linkReady(const std::string& id) {
    for (const auto& d : manager.devices()) {
      if (d.id == id) manager.connect(d);
    }
    latest().reportReady();
  }
};

TEST_F(NetworkShifterTest, ListsServicesUnderTheirTxtNameAndLinksSavedOnesAtOnce) {
  bench.defaults.setTextList(ShifterManager::savedKey, {"net:obc-2"});
  announce({obcService("obc-1", ""), obcService("obc-2", "Right Bar"), obcService("obc-3", "Left Bar")});

  const std::vector<ShifterManager::Device> expected{
      {"net:obc-1", "obc-1", ShifterKind::openBikeControl, true},
      {"net:obc-2", "Right Bar", ShifterKind::openBikeControl, true},
      {"net:obc-3", "Left Bar", ShifterKind::openBikeControl, true},
  };
  EXPECT_EQ(manager.devices(), expected);
  // Only the saved one is linked, without `connect`.
  EXPECT_EQ(manager.connected(), (std::map<std::string, Link>{{"net:obc-2", Link::connecting}}));
  EXPECT_EQ(manager.names().at("net:obc-2"), "Right Bar");
  EXPECT_EQ(manager.kinds().at("net:obc-2"), ShifterKind::openBikeControl);
  ASSERT_EQ(connector.made().size(), 1u);
  EXPECT_EQ(latest().endpoint(), obcService("obc-2", "").endpoint);

  latest().reportReady();
  EXPECT_EQ(linkOf("net:obc-2"), Link::ready);
  EXPECT_THAT(notes, ElementsAre("Shifter Right Bar connected over the network"));
  EXPECT_TRUE(latest().isReceiving());
  EXPECT_EQ(latest().receiveMaximum(), ShifterManager::readMaximum);

  // Seen again elsewhere: the endpoint is replaced, the device and the link stay.
  announce({obcService("obc-2", "Renamed", "wlan0")});
  EXPECT_EQ(manager.devices(), expected);
  EXPECT_EQ(connector.made().size(), 1u);
  latest().reportFailed("Connection reset by peer");
  bench.advance(ShifterManager::redialDelay);
  ASSERT_EQ(connector.made().size(), 2u);
  EXPECT_EQ(latest().endpoint(), obcService("obc-2", "", "wlan0").endpoint);

  // Stopping the scan leaves the browser running; a second scan makes none.
  manager.stopScan();
  manager.startScan();
  EXPECT_EQ(browsersMade, 1);
  EXPECT_FALSE(browser->isCancelled());
}

TEST_F(NetworkShifterTest, CutsEachChunkIntoReports) {
  announce({obcService("obc", "Bar")});
  linkReady("net:obc");
  struct Step {
    std::string chunk;
    std::vector<int> shifts;  // what this chunk passed on
    Held held;
  };
  const std::vector<Step> script{
      {"01 01 01 02 01", {}, {"obcUp", "obcDown"}},  // one report, two pairs: up and down at once
      {"01 01 00 02 00", {}, {}},
      {"01 01 01 02 AA BB", {+1}, {"obcUp"}},  // a pair, then a skipped 3-byte message
      {"01 01 00 05", {}, {}},                 // 05 ends the chunk
      {"02 AA BB 01 02 01", {-1}, {"obcDown"}},
      {"01 02 00 01 00 01", {}, {}},  // the odd tail starts an empty report
      {"01 01 01", {+1}, {"obcUp"}},
      {"01 01 01", {}, {"obcUp"}},  // held: no repeat
      {"03 01 00", {}, {"obcUp"}},  // another type: dropped whole
  };
  for (const auto& step : script) {
    shifts.clear();
    latest().deliver(hexData(step.chunk));
    EXPECT_EQ(shifts, step.shifts) << step.chunk;
    EXPECT_EQ(manager.heldButtons("net:obc"), step.held) << step.chunk;
    EXPECT_TRUE(latest().isReceiving()) << step.chunk;
  }
  // Never written to.
  EXPECT_TRUE(latest().sent().empty());
}

TEST_F(NetworkShifterTest, ASavedShifterIsRedialledEveryThreeSecondsAndAnUnsavedOneDropped) {
  announce({obcService("left", "Left"), obcService("right", "Right")});
  linkReady("net:left");
  linkReady("net:right");
  ScriptedTCPConnection& left = *connector.made()[0];
  ScriptedTCPConnection& right = *connector.made()[1];

  // The stream ends: cancelled, back to connecting, a new connection 3 s later.
  left.deliver(hexData("01"), /*isComplete=*/true);
  EXPECT_TRUE(left.isCancelled());
  bench.settle();
  EXPECT_EQ(linkOf("net:left"), Link::connecting);
  bench.advance(2.9);
  EXPECT_EQ(connector.made().size(), 2u);
  bench.advance(0.1);
  ASSERT_EQ(connector.made().size(), 3u);
  latest().reportFailed("Connection refused");
  bench.advance(3);
  ASSERT_EQ(connector.made().size(), 4u) << "retries never stop";
  latest().reportReady();
  EXPECT_EQ(linkOf("net:left"), Link::ready);

  // A read error cancels too; no longer saved, the link goes and nobody redials.
  bench.defaults.setTextList(ShifterManager::savedKey, {"net:left"});
  right.deliver({}, false, std::string("Connection reset by peer"));
  bench.advance(10);
  EXPECT_EQ(linkOf("net:right"), std::nullopt);
  EXPECT_EQ(connector.made().size(), 4u);
}

TEST_F(NetworkShifterTest, OnlyTheCurrentConnectionActs) {
  announce({obcService("obc", "Bar")});
  linkReady("net:obc");
  ScriptedTCPConnection& first = *connector.made()[0];

  // Failed with its receive still waiting; then replaced by the redial.
  first.reportFailed("Network is down");
  bench.advance(3);
  ASSERT_EQ(connector.made().size(), 2u);
  first.deliver(hexData("01 01 01"));
  first.reportReady();
  EXPECT_TRUE(shifts.empty());
  EXPECT_EQ(linkOf("net:obc"), Link::connecting);

  // Forgetting removes the connection before cancelling it: no redial.
  latest().reportReady();
  manager.forget("net:obc");
  EXPECT_TRUE(latest().isCancelled());
  bench.advance(10);
  EXPECT_EQ(connector.made().size(), 2u);
  EXPECT_EQ(linkOf("net:obc"), std::nullopt);

  // Linked again before the endpoint is known: it waits, and the browser
  // never opens a link it already has.
  manager.connect({"net:elsewhere", "Elsewhere", ShifterKind::openBikeControl, true});
  announce({obcService("elsewhere", "")});
  EXPECT_EQ(linkOf("net:elsewhere"), Link::connecting);
  EXPECT_EQ(connector.made().size(), 2u);
}

TEST_F(NetworkShifterTest, RadioChangesLeaveNetworkLinksAlone) {
  announce({obcService("obc", "Bar")});
  linkReady("net:obc");
  bench.radio.setState(State::poweredOff);
  bench.settle();
  EXPECT_EQ(linkOf("net:obc"), Link::ready);
  bench.advance(60);
  EXPECT_EQ(linkOf("net:obc"), Link::ready) << "network links have no silence watch";
}

}  // namespace
}  // namespace rivok
