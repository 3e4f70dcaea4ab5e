#include "RivokTrainers/TrainerControl.hpp"

#include <gtest/gtest.h>

#include "Support/HexData.hpp"

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "RivokTrainers/FakeTrainerLink.hpp"
#include "RivokTrainers/MakerControl.hpp"

namespace rivok {
namespace {

using testing::FakeTrainerLink;
using Kind = TrainerControlState::Kind;

using testing::hexData;

// A driver that records what it is told; it offers gears once "B002" is found.
class FakeDriver : public TrainerDriver {
 public:
  using TrainerDriver::TrainerDriver;
  void found(const BluetoothUUID& c) override {
    if (c == BluetoothUUID("B002")) writable = true;
  }
  void received(ByteView value, const BluetoothUUID&) override { received_.emplace_back(value.begin(), value.end()); }
  void disconnected() override { writable = false; }
  bool hasOwnGears() const override { return writable; }
  void setGear(int gear) override { calls.push_back("gear " + std::to_string(gear)); }
  void rideOwnGears(int gear, bool afterReset) override {
    calls.push_back("ride " + std::to_string(gear) + (afterReset ? " after reset" : ""));
  }
  void leaveOwnGears() override { calls.push_back("leave"); }

  bool writable = false;
  std::vector<std::string> calls;
  std::vector<Data> received_;
};

class FakeMaker : public MakerControl {
 public:
  explicit FakeMaker(TrainerLink& link) : MakerControl(link) {}
  void start() override { calls.push_back("start"); }
  void notifying(const BluetoothUUID& c) override { calls.push_back("notifying " + c.uuidString()); }
  void received(ByteView, const BluetoothUUID& from) override { calls.push_back("received " + from.uuidString()); }
  void setTargetPower(int watts) override { calls.push_back("target " + std::to_string(watts)); }
  bool setSimulation(double grade) override {
    calls.push_back("grade " + std::to_string(static_cast<int>(grade)));
    return true;
  }
  void release() override { calls.push_back("release"); }
  void retry() override { calls.push_back("retry"); }
  void disconnected() override { calls.push_back("disconnected"); }

  std::vector<std::string> calls;
};

TrainerDriverType driverKind(bool takesControlAtConnect) {
  TrainerDriverType kind;
  kind.name = "Fake driver";
  kind.service = BluetoothUUID("B000");
  kind.notifies = {BluetoothUUID("B001")};
  kind.takesFTMSControlAtConnect = takesControlAtConnect;
  kind.make = [](TrainerLink& link) { return std::make_unique<FakeDriver>(link); };
  return kind;
}

MakerControlType makerKind(std::string_view name, const char* trigger, const char* notified) {
  MakerControlType kind;
  kind.name = name;
  kind.trigger = BluetoothUUID(trigger);
  kind.notifies = {BluetoothUUID(notified)};
  kind.make = [](TrainerLink& link) { return std::make_unique<FakeMaker>(link); };
  return kind;
}

class TrainerControlTest : public ::testing::Test {
 protected:
  TrainerControlTest() {
    control.onNote = [this](const std::string& text) { notes.push_back(text); };
    control.onBikeData = [this](const BikeData& d) { samples.push_back(d); };
    control.onBikeTargetChanged = [this](int watts) { targetChanges.push_back(watts); };
  }

  // A Fitness Machine trainer as the Bluetooth side reports it.
  void connect(std::vector<BluetoothUUID> services = {FTMS::service()}) {
    control.servicesFound(services);
    for (const BluetoothUUID& service : services) {
      if (service == FTMS::service()) {
        control.found(FTMS::bikeData());
        control.found(FTMS::controlPoint());
      }
      control.serviceFound(service);
    }
    control.notifying(FTMS::controlPoint());
  }
  void answer(std::uint8_t op, std::uint8_t result) {
    control.received(Data{0x80, op, result}, FTMS::controlPoint());
  }
  void grant() {
    connect();
    answer(0x00, 0x01);
    answer(0x07, 0x01);
  }
  std::vector<Data> sent() const { return link.valuesTo(FTMS::controlPoint()); }
  Data lastSent() const { return sent().back(); }
  FakeMaker& maker() { return *dynamic_cast<FakeMaker*>(control.maker()); }

  FakeTrainerLink link;
  TrainerDriverType driverType = driverKind(true);
  MakerControlType wahoo = makerKind("Maker A", "A005", "A005");
  MakerControlType tacx = makerKind("Maker B", "B0C3", "B0C2");
  TrainerControl control{link, TrainerControl::Catalogue{{&driverType}, {&wahoo, &tacx}}};
  std::vector<std::string> notes;
  std::vector<BikeData> samples;
  std::vector<int> targetChanges;
};

TEST_F(TrainerControlTest, GrantedTrainerGetsStartThenTheTargetWantedMeanwhile) {
  EXPECT_EQ(control.control(), TrainerControlState::none());
  connect();
  EXPECT_EQ(control.control(), TrainerControlState::requesting());
  EXPECT_TRUE(control.hasFTMS());
  ASSERT_EQ(sent(), std::vector<Data>{hexData("00")});
  EXPECT_TRUE(link.writes.back().withResponse);

  control.setTargetPower(210);  // while requesting: waits for the grant
  EXPECT_EQ(sent().size(), 1u);
  answer(0x00, 0x01);
  EXPECT_TRUE(control.ergReady());
  EXPECT_EQ(notes.back(), "ERG control granted");
  EXPECT_EQ(lastSent(), hexData("07"));
  answer(0x07, 0x01);
  EXPECT_EQ(lastSent(), hexData("05d200"));
  EXPECT_EQ(control.lastSentTarget(), std::nullopt);
  answer(0x05, 0x01);
  EXPECT_EQ(control.lastSentTarget(), 210);
}

TEST_F(TrainerControlTest, ServiceBeforeControlPointIsUnsupported) {
  control.servicesFound({FTMS::service()});
  control.serviceFound(FTMS::service());
  EXPECT_EQ(control.control(), TrainerControlState::unsupported());
  control.setTargetPower(200);  // no control point: nothing to write
  EXPECT_TRUE(link.writes.empty());
}

TEST_F(TrainerControlTest, TargetsAreClampedIntoThePowerRange) {
  grant();
  control.received(hexData("3200e803"), FTMS::powerRange());
  EXPECT_EQ(notes.back(), "Power range 50\u20131000 W");
  control.setTargetPower(20);
  EXPECT_EQ(control.desiredTarget(), 50);
  EXPECT_EQ(lastSent(), hexData("053200"));
  answer(0x05, 0x01);
  control.setTargetPower(1500);
  EXPECT_EQ(lastSent(), hexData("05e803"));

  const auto before = notes.size();
  control.received(hexData("64006400"), FTMS::powerRange());  // min not below max
  EXPECT_EQ(control.powerRange(), std::nullopt);
  EXPECT_EQ(notes.size(), before);
}

TEST_F(TrainerControlTest, BurstsOfCommandsSendOnlyTheNewestAfterTheReply) {
  grant();
  control.setTargetPower(100);
  control.setTargetPower(150);  // waits behind 100 in flight
  control.setTargetPower(200);  // replaces 150
  EXPECT_EQ(lastSent(), hexData("056400"));
  answer(0x05, 0x01);
  EXPECT_EQ(lastSent(), hexData("05c800"));
  const auto count = sent().size();
  answer(0x05, 0x01);
  EXPECT_EQ(sent().size(), count);  // nothing else waited

  // A grade removes waiting targets and grades; the newest grade goes out.
  control.setTargetPower(250);  // in flight
  control.setTargetPower(260);
  EXPECT_TRUE(control.setSimulation(1));
  EXPECT_TRUE(control.setSimulation(2));
  EXPECT_EQ(control.desiredTarget(), std::nullopt);
  answer(0x05, 0x01);
  EXPECT_EQ(lastSent(), *FTMS::simulation(2));
  answer(0x11, 0x01);
  EXPECT_EQ(sent().size(), count + 2);
}

TEST_F(TrainerControlTest, RefusedControlGivesTheReasonAndNoteOfTheResult) {
  struct Case {
    std::uint8_t result;
    const char* reason;
    const char* note;
  };
  const Case cases[] = {{0x02, "not supported", "not supported"},
                        {0x03, "invalid parameter", "invalid parameter"},
                        {0x04, "failed", "failed"},
                        {0x05, "control not permitted", "control not permitted"},
                        {0x09, "refused", "unknown"}};
  for (const Case& c : cases) {
    control.reset(true);
    connect();
    answer(0x00, c.result);
    EXPECT_EQ(control.control(), TrainerControlState::denied(c.reason)) << int(c.result);
    EXPECT_EQ(notes.back(), std::string("Bike refused control: ") + c.note);
  }
  // A target within 15 s of the request asks nothing; later it asks again.
  const auto count = sent().size();
  link.advance(15);
  control.setTargetPower(200);
  EXPECT_EQ(sent().size(), count);
  link.advance(0.5);
  control.setTargetPower(200);
  EXPECT_EQ(lastSent(), hexData("00"));
  EXPECT_EQ(control.control(), TrainerControlState::requesting());
}

TEST_F(TrainerControlTest, FourSilencesDenyControlEachOfTheFirstThreeRetriesAtOnce) {
  connect();
  for (int attempt = 1; attempt <= 3; ++attempt) {
    link.advance(2.4);
    EXPECT_EQ(sent().size(), static_cast<std::size_t>(attempt));
    link.advance(0.1);
    EXPECT_EQ(notes.back(), "No reply to command 0x00");
    EXPECT_EQ(sent().size(), static_cast<std::size_t>(attempt + 1));
    EXPECT_EQ(control.control(), TrainerControlState::requesting());
  }
  link.advance(2.5);
  EXPECT_EQ(control.control(), TrainerControlState::denied("No reply from the bike"));
  EXPECT_EQ(sent().size(), 4u);
  link.advance(60);
  EXPECT_EQ(sent().size(), 4u);
}

TEST_F(TrainerControlTest, ALinkWithALongerReplyBudgetIsWaitedFor) {
  link.budget = 6;
  connect();
  link.advance(5.9);
  EXPECT_TRUE(notes.empty());
  link.advance(0.1);
  EXPECT_EQ(notes.back(), "No reply to command 0x00");
}

TEST_F(TrainerControlTest, WriteFailuresActOnlyOnTheCommandTheyBelongTo) {
  connect();
  const WriteTag request = link.writes.back().tag;
  control.controlPointWriteFailed("No reply over the network", request);
  EXPECT_EQ(notes.back(), "Write failed: No reply over the network");
  EXPECT_EQ(control.control(), TrainerControlState::denied("No reply over the network"));

  control.reset(false);
  grant();
  control.setTargetPower(200);
  const WriteTag target = link.writes.back().tag;
  control.setTargetPower(220);  // waits
  link.advance(2.5);            // the control gives up on 200 and writes 220
  EXPECT_EQ(notes.back(), "No reply to command 0x05");
  EXPECT_EQ(lastSent(), hexData("05dc00"));
  // The network link's own time-out for 200 arrives late: it must not clear 220.
  control.controlPointWriteFailed("No reply over the network", target);
  EXPECT_EQ(notes.back(), "Write failed: No reply over the network");
  answer(0x05, 0x01);
  EXPECT_EQ(control.lastSentTarget(), 220);
  EXPECT_TRUE(control.ergReady());
}

TEST_F(TrainerControlTest, AWriteThatFailsAtOnceLeavesNoWatchdogBehind) {
  link.onWrite = [this](const FakeTrainerLink::Write& w) {
    if (w.value == hexData("00")) control.controlPointWriteFailed("Refused (code 3)", w.tag);
  };
  connect();
  EXPECT_EQ(control.control(), TrainerControlState::denied("Refused (code 3)"));
  link.advance(10);
  EXPECT_EQ(notes, std::vector<std::string>{"Write failed: Refused (code 3)"});
}

TEST_F(TrainerControlTest, LostControlOnATargetAsksAgainAndSendsTheTargetAfterTheGrant) {
  grant();
  control.setTargetPower(180);
  answer(0x05, 0x05);
  EXPECT_EQ(notes.back(), "Control lost, asking again");
  EXPECT_EQ(lastSent(), hexData("00"));
  EXPECT_EQ(control.control(), TrainerControlState::requesting());
  answer(0x00, 0x01);
  answer(0x07, 0x01);
  EXPECT_EQ(lastSent(), hexData("05b400"));

  answer(0x05, 0x03);
  EXPECT_EQ(notes.back(), "Target power: invalid parameter");
  answer(0x11, 0x01);  // nothing in flight
  EXPECT_EQ(notes.back(), "Unexpected reply for 0x11");
}

TEST_F(TrainerControlTest, GradesNeedGrantedControlAndAFiniteValue) {
  connect();
  EXPECT_FALSE(control.setSimulation(3));
  EXPECT_EQ(sent().size(), 1u);  // no new request either
  answer(0x00, 0x01);
  answer(0x07, 0x01);
  control.setTargetPower(200);
  answer(0x05, 0x01);
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    EXPECT_FALSE(control.setSimulation(bad));
  }
  EXPECT_EQ(control.desiredTarget(), 200);  // a refused grade changes nothing
  EXPECT_EQ(sent().size(), 3u);

  EXPECT_TRUE(control.setSimulation(-2.5));
  EXPECT_EQ(lastSent(), hexData("11000006ff2833"));
  answer(0x11, 0x02);
  EXPECT_EQ(notes.back(), "Simulation mode: not supported");
  EXPECT_TRUE(control.simulationUnsupported());
  EXPECT_FALSE(control.setSimulation(1));
  control.reset(false);
  EXPECT_FALSE(control.simulationUnsupported());
}

TEST_F(TrainerControlTest, TargetChangesOnTheTrainerAreAdoptedUnlessTheyEchoOurs) {
  grant();
  control.setTargetPower(203);
  answer(0x05, 0x01);
  control.received(hexData("08cd00"), FTMS::status());  // 205 W within 4 s of 203 W
  EXPECT_TRUE(targetChanges.empty());
  EXPECT_EQ(control.lastSentTarget(), 203);

  link.advance(5);
  control.received(hexData("08cf00"), FTMS::status());  // 207: only 4 W away
  EXPECT_TRUE(targetChanges.empty());
  control.received(hexData("08b400"), FTMS::status());  // 180
  EXPECT_EQ(targetChanges, std::vector<int>{180});
  EXPECT_EQ(control.lastSentTarget(), 180);
  EXPECT_EQ(control.desiredTarget(), 180);
}

TEST_F(TrainerControlTest, StatusResetAndLostControlAskAgainWhenATargetIsWanted) {
  grant();
  control.received(hexData("01"), FTMS::status());
  EXPECT_EQ(control.control(), TrainerControlState::none());
  EXPECT_EQ(lastSent(), hexData("07"));  // no target wanted: nothing asked
  control.setTargetPower(150);  // none + target: request
  EXPECT_EQ(lastSent(), hexData("00"));
  answer(0x00, 0x01);
  answer(0x07, 0x01);
  answer(0x05, 0x01);
  control.received(hexData("ff"), FTMS::status());
  EXPECT_EQ(notes.back(), "Bike says another app took control");
  EXPECT_EQ(lastSent(), hexData("00"));
  EXPECT_EQ(control.control(), TrainerControlState::requesting());
}

TEST_F(TrainerControlTest, AReconnectedTrainerGetsTheWantedTargetAgain) {
  grant();
  control.setTargetPower(250);
  answer(0x05, 0x01);
  control.reset(false);
  EXPECT_EQ(control.control(), TrainerControlState::none());
  EXPECT_EQ(control.lastSentTarget(), std::nullopt);
  EXPECT_EQ(control.desiredTarget(), 250);
  link.advance(10);  // the old watchdog is gone with the connection
  EXPECT_TRUE(std::find(notes.begin(), notes.end(), "No reply to command 0x05") == notes.end());

  const auto before = sent().size();
  connect();
  answer(0x00, 0x01);
  answer(0x07, 0x01);
  const std::vector<Data> all = sent();
  const std::vector<Data> after(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
  EXPECT_EQ(after, (std::vector<Data>{hexData("00"), hexData("07"), hexData("05fa00")}));
}

TEST_F(TrainerControlTest, ReleaseReplacesTheQueueWithAReset) {
  grant();
  control.setTargetPower(200);
  control.setTargetPower(210);  // waiting
  control.releaseControl();
  EXPECT_EQ(control.control(), TrainerControlState::none());
  answer(0x05, 0x01);
  EXPECT_EQ(lastSent(), hexData("01"));
  EXPECT_EQ(control.desiredTarget(), std::nullopt);
}

TEST_F(TrainerControlTest, OwnGearsWhileGrantedResetTheTrainerAndTellTheDriver) {
  connect({FTMS::service(), BluetoothUUID("B000")});
  control.found(BluetoothUUID("B002"));
  answer(0x00, 0x01);
  answer(0x07, 0x01);
  auto& driver = *dynamic_cast<FakeDriver*>(control.driver());
  EXPECT_TRUE(control.hasOwnGears());

  control.setTargetPower(200);
  control.setTargetPower(210);  // waiting, dropped by the switch
  control.rideOwnGears(4);
  EXPECT_EQ(control.control(), TrainerControlState::none());
  EXPECT_EQ(driver.calls.back(), "ride 4 after reset");
  EXPECT_EQ(control.lastSentTarget(), std::nullopt);
  answer(0x05, 0x01);
  EXPECT_EQ(lastSent(), hexData("01"));

  control.setTargetPower(150);  // leaves the gears
  EXPECT_EQ(driver.calls.back(), "leave");
  EXPECT_FALSE(control.ridingOwnGears());
}

TEST_F(TrainerControlTest, OwnGearsChosenDuringARequestHandTheGrantBack) {
  connect({FTMS::service(), BluetoothUUID("B000")});
  auto& driver = *dynamic_cast<FakeDriver*>(control.driver());
  control.rideOwnGears(6);
  EXPECT_EQ(control.control(), TrainerControlState::requesting());
  EXPECT_EQ(driver.calls.back(), "ride 6");
  answer(0x00, 0x01);
  EXPECT_EQ(notes.back(), "Control granted after the switch to GEARS: handed back");
  EXPECT_EQ(control.control(), TrainerControlState::none());
  EXPECT_EQ(lastSent(), hexData("01"));
  EXPECT_EQ(driver.calls.back(), "ride 6 after reset");

  // A silent request while riding own gears ends in none, not in a retry.
  control.reset(false);
  connect({FTMS::service(), BluetoothUUID("B000")});  // riding own gears: no request at connect
  EXPECT_EQ(lastSent(), hexData("01"));
}

TEST_F(TrainerControlTest, DriverKindsThatWaitForATargetAndTheirCharacteristics) {
  driverType.takesFTMSControlAtConnect = false;
  connect({FTMS::service(), BluetoothUUID("B000")});
  EXPECT_TRUE(sent().empty());
  EXPECT_TRUE(control.driverNotifies(BluetoothUUID("B001")));
  EXPECT_FALSE(control.driverNotifies(BluetoothUUID("A005")));  // FTMS trainer: makers need nothing
  control.received(hexData("0102"), BluetoothUUID("B001"));
  EXPECT_EQ(dynamic_cast<FakeDriver*>(control.driver())->received_, std::vector<Data>{hexData("0102")});
  control.setTargetPower(200);
  EXPECT_EQ(lastSent(), hexData("00"));

  // The same instance serves the next connection; while away the gears stay offered.
  FakeDriver* first = dynamic_cast<FakeDriver*>(control.driver());
  control.found(BluetoothUUID("B002"));
  control.reset(false);
  EXPECT_EQ(control.driver(), nullptr);
  EXPECT_TRUE(control.hasOwnGears());
  control.servicesFound({FTMS::service(), BluetoothUUID("B000")});
  EXPECT_EQ(control.driver(), first);
  control.serviceFound(BluetoothUUID("B000"));
  EXPECT_FALSE(control.hasOwnGears());  // back, but its command characteristic not found yet
}

TEST_F(TrainerControlTest, CyclingPowerIsIgnoredWhileIndoorBikeDataCarriesPower) {
  connect();
  control.received(hexData("4100c800"), FTMS::bikeData());
  link.advance(2);
  control.received(hexData("00002c01"), FTMS::powerMeasurement());
  ASSERT_EQ(samples.size(), 1u);
  link.advance(2);
  control.received(hexData("00002c01"), FTMS::powerMeasurement());
  ASSERT_EQ(samples.size(), 2u);
  EXPECT_EQ(samples.back().power, 300.0);
}

TEST_F(TrainerControlTest, ObserversHearOnlyRealChanges) {
  int controlChanges = 0, massChanges = 0, rangeChanges = 0;
  QObject::connect(&control, &TrainerControl::controlChanged, [&] { ++controlChanges; });
  QObject::connect(&control, &TrainerControl::massChanged, [&] { ++massChanges; });
  QObject::connect(&control, &TrainerControl::powerRangeChanged, [&] { ++rangeChanges; });

  control.reset(false);
  control.reset(true);
  EXPECT_EQ(controlChanges, 0);
  connect();
  EXPECT_EQ(controlChanges, 1);  // none -> requesting
  link.advance(2.5);             // requesting again: same value
  EXPECT_EQ(controlChanges, 1);

  control.setMass(83.0);
  control.setMass(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(massChanges, 0);
  EXPECT_EQ(control.mass(), 83.0);
  control.setMass(90);
  EXPECT_EQ(massChanges, 1);

  control.received(hexData("0000d007"), FTMS::powerRange());
  control.received(hexData("0000d007"), FTMS::powerRange());
  EXPECT_EQ(rangeChanges, 1);
}

TEST_F(TrainerControlTest, ObserversActingOnAChangeFindTheControlSettled) {
  int ergChanges = 0;
  QObject::connect(&control, &TrainerControl::ergReadyChanged, [&] {
    ++ergChanges;
    if (control.ergReady()) control.setTargetPower(230);
  });
  connect();
  answer(0x00, 0x04);  // denied: control changed, ERG readiness did not
  EXPECT_EQ(ergChanges, 0);
  control.reset(false);
  connect();
  answer(0x00, 0x01);
  EXPECT_EQ(ergChanges, 1);
  EXPECT_EQ(lastSent(), hexData("07"));  // Start goes out before the observer's target
  answer(0x07, 0x01);
  EXPECT_EQ(lastSent(), hexData("05e600"));
}

TEST_F(TrainerControlTest, TrainersWithoutFTMSAdoptTheFirstMakerTriggerFound) {
  control.servicesFound({BluetoothUUID("1818")});
  EXPECT_TRUE(control.driverNotifies(BluetoothUUID("B0C2")));
  EXPECT_FALSE(control.driverNotifies(BluetoothUUID("2A63")));
  control.setMass(78);
  control.found(BluetoothUUID("B0C3"));
  ASSERT_NE(control.maker(), nullptr);
  EXPECT_EQ(control.makerName(), "Maker B");
  EXPECT_EQ(control.control(), TrainerControlState::requesting());
  EXPECT_EQ(notes.back(), "No FTMS: using the trainer's own control");
  EXPECT_EQ(maker().mass(), 78.0);
  EXPECT_EQ(maker().calls, std::vector<std::string>{"start"});
  FakeMaker* first = &maker();
  control.found(BluetoothUUID("A005"));  // a second trigger adopts nothing
  EXPECT_EQ(control.maker(), first);

  control.setTargetPower(220);  // requesting: held until ready
  EXPECT_FALSE(control.setSimulation(2));
  maker().events().ready();
  EXPECT_EQ(control.control(), TrainerControlState::granted());
  EXPECT_EQ(maker().calls.back(), "target 220");
  maker().events().sentTarget(220);
  EXPECT_EQ(control.lastSentTarget(), 220);

  control.received(hexData("01"), BluetoothUUID("B0C2"));
  EXPECT_EQ(maker().calls.back(), "received B0C2");
  control.notifying(BluetoothUUID("B0C2"));
  EXPECT_EQ(maker().calls.back(), "notifying B0C2");
  BikeData sample;
  sample.power = 199;
  maker().events().data(sample);
  EXPECT_EQ(samples.back(), sample);
  control.setMass(78);  // unchanged, still handed over
  maker().setMass(1);
  control.setMass(78);
  EXPECT_EQ(maker().mass(), 78.0);

  control.releaseControl();
  EXPECT_EQ(maker().calls.back(), "release");
  EXPECT_EQ(control.lastSentTarget(), std::nullopt);
  control.reset(false);
  EXPECT_EQ(control.maker(), nullptr);
  EXPECT_EQ(control.makerName(), std::nullopt);
}

TEST_F(TrainerControlTest, AFitnessMachineTrainerNeverAdoptsAMaker) {
  control.servicesFound({FTMS::service(), BluetoothUUID("1818")});
  control.found(BluetoothUUID("A005"));
  EXPECT_EQ(control.maker(), nullptr);
}

TEST_F(TrainerControlTest, ARefusedMakerRetriesOnlyAfterFifteenSeconds) {
  control.servicesFound({});
  control.found(BluetoothUUID("A005"));
  maker().events().refused("No reply from the trainer");
  EXPECT_EQ(control.control(), TrainerControlState::denied("No reply from the trainer"));
  EXPECT_EQ(notes.back(), "The trainer's own control: No reply from the trainer");
  link.advance(10);
  control.setTargetPower(200);
  EXPECT_EQ(maker().calls.back(), "start");
  link.advance(6);
  control.setTargetPower(200);
  EXPECT_EQ(maker().calls.back(), "retry");
  EXPECT_EQ(control.control(), TrainerControlState::requesting());
  maker().events().ready();
  EXPECT_EQ(maker().calls.back(), "target 200");
  control.reset(true);
  EXPECT_EQ(control.control().kind, Kind::none);
}

}  // namespace
}  // namespace rivok
