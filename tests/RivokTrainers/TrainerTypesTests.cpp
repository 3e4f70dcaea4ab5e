#include "RivokTrainers/TrainerTypes.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "RivokTrainers/FakeTrainerLink.hpp"
#include "RivokTrainers/TrainerControl.hpp"

namespace rivok {
namespace {

using testing::FakeTrainerLink;

TEST(TrainerTypes, EventsCompareCaseAndPayload) {
  EXPECT_EQ(TrainerEvent::gear(3, true), TrainerEvent::gear(3, true));
  EXPECT_NE(TrainerEvent::gear(3, true), TrainerEvent::gear(3, false));
  EXPECT_NE(TrainerEvent::gear(3, false), TrainerEvent::shift(3));
  BikeData a;
  a.power = 200;
  EXPECT_EQ(TrainerEvent::bikeData(a), TrainerEvent::bikeData(a));
  EXPECT_NE(TrainerEvent::bikeData(a), TrainerEvent::bikeData(BikeData{}));
}

TEST(TrainerTypes, LinkSleepResumesInVirtualTimeAndNeverAfterCancel) {
  FakeTrainerLink link;
  int resumed = 0;
  TaskHandle kept = link.sleep(0.7, [&] { ++resumed; });
  TaskHandle cancelled = link.sleep(0.1, [&] { resumed += 100; });
  cancelled.cancel();
  EXPECT_EQ(link.now(), 1000.0);
  link.advance(0.69);
  EXPECT_EQ(resumed, 0);
  link.advance(0.01);
  EXPECT_EQ(resumed, 1);
  EXPECT_FALSE(kept.isActive());
  {
    ScopedTask owner = link.sleep(1, [&] { resumed += 10; });
  }  // the waiting object is gone: its wait ends with it
  link.advance(2);
  EXPECT_EQ(resumed, 1);
}

class FakeSource : public TrainerSource {
 public:
  explicit FakeSource(TrainerControl& control) : control_(control) {}
  TrainerControl& trainerControl() const override { return control_; }
  LinkState trainerLink() const override { return link; }
  std::optional<std::string> trainerName() const override { return "Trainer"; }
  void restart() override {}

  LinkState link = LinkState::connected;

 private:
  TrainerControl& control_;
};

class GearDriver : public TrainerDriver {
 public:
  using TrainerDriver::TrainerDriver;
  bool hasOwnGears() const override { return true; }
  void setGear(int gear) override { gears.push_back(gear); }
  std::vector<int> gears;
};

TEST(TrainerTypes, SourceAnswersThroughItsControlAndLink) {
  FakeTrainerLink link;
  TrainerDriverType gearKind;
  gearKind.name = "Gears";
  gearKind.service = BluetoothUUID("B001");
  gearKind.make = [](TrainerLink& l) { return std::make_unique<GearDriver>(l); };
  TrainerControl control(link, TrainerControl::Catalogue{{&gearKind}, {}});
  FakeSource source(control);

  EXPECT_FALSE(source.trainerReady());  // connected is not ready
  source.link = LinkState::ready;
  EXPECT_TRUE(source.trainerReady());

  control.servicesFound({FTMS::service()});
  control.found(FTMS::controlPoint());
  control.controlPointNotifying();
  EXPECT_EQ(source.control(), TrainerControlState::requesting());
  EXPECT_FALSE(source.ergReady());

  // No driver: the gear is recorded and nothing is sent.
  const auto writesBefore = link.writes.size();
  source.setOwnGear(7);
  EXPECT_EQ(control.ownGear(), 7);
  EXPECT_EQ(link.writes.size(), writesBefore);
  EXPECT_FALSE(source.hasOwnGears());

  control.reset(true);
  control.servicesFound({FTMS::service(), BluetoothUUID("B001")});
  EXPECT_TRUE(source.hasOwnGears());
  source.setOwnGear(9);
  EXPECT_EQ(static_cast<GearDriver*>(control.driver())->gears, std::vector<int>{9});
  EXPECT_EQ(source.makerName(), std::nullopt);
  EXPECT_EQ(source.powerRange(), std::nullopt);
  EXPECT_FALSE(source.setSimulation(2));  // not granted
}

}  // namespace
}  // namespace rivok
