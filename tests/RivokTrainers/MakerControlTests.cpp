#include "RivokTrainers/MakerControl.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "RivokTrainers/BkoolTrainer.hpp"
#include "RivokTrainers/FakeTrainerLink.hpp"
#include "RivokTrainers/TacxFEC.hpp"
#include "RivokTrainers/TrainerControl.hpp"
#include "RivokTrainers/WahooTrainer.hpp"

namespace rivok {
namespace {

using testing::FakeTrainerLink;
using Kind = TrainerControlState::Kind;

TEST(MakerControls, SearchesWahooThenTacxThenBkool) {
  std::vector<std::string_view> names;
  for (const MakerControlType* type : MakerControls::all()) names.push_back(type->name);
  EXPECT_EQ(names,
            (std::vector<std::string_view>{"Wahoo's own control", "Tacx FE-C", "Bkool's own control"}));

  EXPECT_EQ(MakerControls::control("a026e005-0a7d-4ab3-97fa-f1500f9feb8b"), &WahooTrainer::type());
  EXPECT_EQ(MakerControls::control("6E40FEC3-B5A3-F393-E0A9-E50E24DCCA9E"), &TacxFEC::type());
  EXPECT_EQ(MakerControls::control("F03EE002-4910-473C-BE46-960948C2F59C"), &BkoolTrainer::type());
  EXPECT_EQ(MakerControls::control("6E40FEC2-B5A3-F393-E0A9-E50E24DCCA9E"),
            nullptr);  // notified, not the trigger
  EXPECT_EQ(MakerControls::control("2AD9"), nullptr);

  EXPECT_EQ(MakerControls::services(), (std::vector<BluetoothUUID>{"6E40FEC1-B5A3-F393-E0A9-E50E24DCCA9E",
                                                                   "F03EEE01-4910-473C-BE46-960948C2F59C"}));

  const std::vector<std::string> wahooAd{"180D", "a026ee0b-0a7d-4ab3-97fa-f1500f9feb8b"};
  const std::vector<std::string> tacxAd{"6E40FEC1-B5A3-F393-E0A9-E50E24DCCA9E"};
  const std::vector<std::string> bkoolService{"F03EEE01-4910-473C-BE46-960948C2F59C", "1826"};
  EXPECT_TRUE(MakerControls::advertises(wahooAd));
  EXPECT_TRUE(MakerControls::advertises(tacxAd));
  EXPECT_FALSE(MakerControls::advertises(bkoolService));
  EXPECT_FALSE(MakerControls::advertises({}));

  EXPECT_TRUE(MakerControls::notifies(WahooTrainer::trigger()));
  EXPECT_TRUE(MakerControls::notifies(TacxFEC::fromTrainer()));
  EXPECT_FALSE(MakerControls::notifies(TacxFEC::toTrainer()));
  EXPECT_FALSE(MakerControls::notifies(BkoolTrainer::control()));
}

// The fallback through the trainer control, with the real maker controls.
class MakerFallback : public ::testing::Test {
 protected:
  MakerFallback() {
    control.onNote = [this](const std::string& text) { notes.push_back(text); };
    control.onBikeData = [this](const BikeData& sample) { samples.push_back(sample); };
  }

  bool noted(const std::string& text) const {
    return std::find(notes.begin(), notes.end(), text) != notes.end();
  }

  // A trainer without the Fitness Machine service.
  void discover(const std::vector<BluetoothUUID>& characteristics) {
    control.servicesFound({"1818", TacxFEC::service(), BkoolTrainer::service()});
    for (const auto& c : characteristics) control.found(c);
  }

  FakeTrainerLink link;
  TrainerControl control{link};
  std::vector<std::string> notes;
  std::vector<BikeData> samples;
};

TEST_F(MakerFallback, AFitnessMachineTrainerIsNeverDrivenByItsMaker) {
  control.servicesFound({"1826", "1818"});
  control.serviceFound("1826");
  control.found(WahooTrainer::trigger());
  control.found(TacxFEC::toTrainer());
  EXPECT_EQ(control.maker(), nullptr);
  EXPECT_FALSE(control.makerName());
  EXPECT_FALSE(control.driverNotifies(TacxFEC::fromTrainer()));
  EXPECT_TRUE(link.writes.empty());
}

TEST_F(MakerFallback, TheFirstTriggerFoundWins) {
  EXPECT_TRUE(control.driverNotifies(TacxFEC::fromTrainer()));
  discover({"2A63", TacxFEC::fromTrainer(), TacxFEC::toTrainer(), WahooTrainer::trigger()});
  EXPECT_EQ(control.makerName(), "Tacx FE-C");
  EXPECT_NE(dynamic_cast<TacxFEC*>(control.maker()), nullptr);
  // Tacx answers nothing: it is ready as soon as it starts.
  EXPECT_EQ(control.control().kind, Kind::granted);
  EXPECT_TRUE(noted("No FTMS: using the trainer's own control"));
  EXPECT_TRUE(noted("ERG control granted (the trainer's own control)"));

  control.setTargetPower(200);
  EXPECT_EQ(link.writes.back().value, TacxFEC::frame(TacxFEC::targetPowerPage(200)));
  EXPECT_EQ(control.lastSentTarget(), 200);

  control.received(TacxFEC::frame(Data{0x19, 0, 90, 0, 0, 0x2C, 0x01, 0}), TacxFEC::fromTrainer());
  ASSERT_EQ(samples.size(), 1u);
  EXPECT_EQ(samples[0].power, 300);

  control.reset(false);
  EXPECT_EQ(control.maker(), nullptr);
  EXPECT_FALSE(control.makerName());
}

TEST_F(MakerFallback, TheMassReachesTheMakerControlAndAnInvalidOneDoesNot) {
  control.setMass(95);
  discover({BkoolTrainer::control()});
  EXPECT_EQ(link.writes.front().value, TacxFEC::riderConfigurationPage(95));
  control.setMass(100);
  EXPECT_EQ(control.maker()->mass(), 100);
  control.maker()->setMass(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(control.maker()->mass(), 100);
}

TEST_F(MakerFallback, WahooWantedTargetIsSentWhenUnlocked) {
  discover({WahooTrainer::trigger()});
  EXPECT_EQ(control.control().kind, Kind::requesting);
  control.setTargetPower(200);
  EXPECT_FALSE(control.setSimulation(2));
  EXPECT_TRUE(link.writes.empty());

  link.advance(1.5);
  ASSERT_EQ(link.writes.size(), 1u);
  EXPECT_EQ(link.writes[0].value,
            Data(WahooTrainer::unlockCommand.begin(), WahooTrainer::unlockCommand.end()));
  control.received(Data{0x01}, WahooTrainer::trigger());
  EXPECT_EQ(control.control().kind, Kind::granted);
  EXPECT_TRUE(noted("Unlocked"));
  ASSERT_EQ(link.writes.size(), 2u);
  EXPECT_EQ(link.writes[1].value, WahooTrainer::ergCommand(200));
  EXPECT_EQ(control.lastSentTarget(), 200);
}

TEST_F(MakerFallback, ARefusedUnlockIsRetriedOnlyAfterFifteenSeconds) {
  discover({WahooTrainer::trigger()});
  control.notifying(WahooTrainer::trigger());  // unlocks at once
  link.advance(1.5);                           // the delayed start finds it unlocking
  control.received(Data{0x02}, WahooTrainer::trigger());
  EXPECT_EQ(control.control(), TrainerControlState::denied("The trainer refused"));
  EXPECT_TRUE(noted("The trainer's own control: The trainer refused"));

  link.advance(10);
  control.setTargetPower(180);
  EXPECT_EQ(control.control().kind, Kind::denied);
  EXPECT_EQ(link.writes.size(), 1u);

  link.advance(6);
  control.setTargetPower(180);
  EXPECT_EQ(control.control().kind, Kind::requesting);
  ASSERT_EQ(link.writes.size(), 2u);
  EXPECT_EQ(link.writes[1].value[0], 0x20);

  // Silence this time: refused again, and the clock of retries restarts.
  link.advance(10);
  EXPECT_EQ(control.control(), TrainerControlState::denied("No reply from the trainer"));
  link.advance(14);
  control.setTargetPower(180);
  EXPECT_EQ(control.control().kind, Kind::denied);
  link.advance(2);
  control.setTargetPower(180);
  EXPECT_EQ(control.control().kind, Kind::requesting);
  control.received(Data{0x01}, WahooTrainer::trigger());
  EXPECT_EQ(control.control().kind, Kind::granted);
  EXPECT_EQ(link.writes.back().value, WahooTrainer::ergCommand(180));
}

TEST_F(MakerFallback, ReleaseRidesAFlatRoad) {
  discover({BkoolTrainer::control()});
  control.setTargetPower(150);
  control.releaseControl();
  EXPECT_FALSE(control.lastSentTarget());
  EXPECT_EQ(link.writes.back().value, TacxFEC::trackResistancePage(0, 0.004, BkoolTrainer::reservedByte));
}

}  // namespace
}  // namespace rivok
