#include "RivokTrainers/WahooTrainer.hpp"

#include <gtest/gtest.h>

#include "Support/HexData.hpp"

#include <limits>
#include <memory>
#include <string>

#include "RivokTrainers/FakeTrainerLink.hpp"
#include "Support/Numbers.hpp"

namespace rivok {
namespace {

using testing::inf;
using testing::nan;

using testing::FakeTrainerLink;

using testing::hexData;

struct CommandCase {
  const char* what;
  std::optional<Data> built;
  const char* expected;
};

TEST(Wahoo, CommandsByteForByte) {
  const CommandCase cases[] = {
      {"unlock", Data(WahooTrainer::unlockCommand.begin(), WahooTrainer::unlockCommand.end()), "20 EE FC"},
      {"250 W", WahooTrainer::ergCommand(250), "42 FA 00"},
      {"-1 W as two's complement", WahooTrainer::ergCommand(-1), "42 FF FF"},
      {"40000 W held to 32767", WahooTrainer::ergCommand(40000), "42 FF 7F"},
      {"-40000 W held to -32768", WahooTrainer::ergCommand(-40000), "42 00 80"},
      {"83 kg", WahooTrainer::simulationCommand(83), "43 6C 20 28 00 FE 01"},
      {"70.125 kg rounds half away from zero to 7013", WahooTrainer::simulationCommand(70.125),
       "43 65 1B 28 00 FE 01"},
      {"-70.125 kg rounds half away from zero to -7013", WahooTrainer::simulationCommand(-70.125),
       "43 9B E4 28 00 FE 01"},
      {"400 kg held to 32767", WahooTrainer::simulationCommand(400), "43 FF 7F 28 00 FE 01"},
      {"-100 %", WahooTrainer::gradeCommand(-100), "46 00 00"},
      {"-150 % as 0", WahooTrainer::gradeCommand(-150), "46 00 00"},
      {"0 %: 32767.5 rounds up to 32768", WahooTrainer::gradeCommand(0), "46 00 80"},
      {"+5 %", WahooTrainer::gradeCommand(5), "46 66 86"},
      {"+100 %", WahooTrainer::gradeCommand(100), "46 FF FF"},
      {"+150 % as 100 %", WahooTrainer::gradeCommand(150), "46 FF FF"},
      {"the lowest grade", WahooTrainer::gradeCommand(-std::numeric_limits<double>::max()), "46 00 00"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.built.has_value()) << c.what;
    EXPECT_EQ(*c.built, hexData(c.expected)) << c.what;
  }
  EXPECT_FALSE(WahooTrainer::gradeCommand(nan));
  EXPECT_FALSE(WahooTrainer::gradeCommand(inf));
  EXPECT_FALSE(WahooTrainer::gradeCommand(-inf));
  EXPECT_FALSE(WahooTrainer::simulationCommand(nan));
  EXPECT_FALSE(WahooTrainer::simulationCommand(inf));
}

TEST(Wahoo, Identity) {
  const MakerControlType& type = WahooTrainer::type();
  EXPECT_EQ(type.name, "Wahoo's own control");
  EXPECT_EQ(type.trigger, BluetoothUUID("A026E005-0A7D-4AB3-97FA-F1500F9FEB8B"));
  EXPECT_TRUE(type.services.empty());
  EXPECT_EQ(type.notifies, std::vector<BluetoothUUID>{type.trigger});
  EXPECT_EQ(type.advertisedServices, std::vector<BluetoothUUID>{"A026EE0B-0A7D-4AB3-97FA-F1500F9FEB8B"});
}

// The control on a fake link in virtual time.
class WahooControl : public ::testing::Test {
 protected:
  WahooControl() {
    MakerControlEvents events;
    events.ready = [this] { ++ready; };
    events.refused = [this](const std::string& reason) { refused.push_back(reason); };
    events.sentTarget = [this](int watts) { sent.push_back(watts); };
    events.note = [this](const std::string& text) { notes.push_back(text); };
    wahoo->setEvents(events);
  }

  const BluetoothUUID& trigger() const { return WahooTrainer::trigger(); }
  std::vector<Data> written() const { return link.valuesTo(trigger()); }
  void answer(std::uint8_t first) { wahoo->received(Data{first, 0x42}, trigger()); }

  void unlock() {
    wahoo->start();
    wahoo->notifying(trigger());
    answer(0x01);
    ASSERT_TRUE(wahoo->isUnlocked());
    link.writes.clear();
  }

  FakeTrainerLink link;
  std::unique_ptr<WahooTrainer> wahoo = std::make_unique<WahooTrainer>(link);
  int ready = 0;
  std::vector<std::string> refused;
  std::vector<int> sent;
  std::vector<std::string> notes;
};

TEST_F(WahooControl, UnlocksOneAndAHalfSecondsAfterStart) {
  wahoo->notifying(trigger());  // not started: nothing
  wahoo->start();
  link.advance(1.49);
  EXPECT_TRUE(link.writes.empty());
  link.advance(0.01);
  ASSERT_EQ(link.writes.size(), 1u);
  EXPECT_EQ(link.writes[0].value, hexData("20 EE FC"));
  EXPECT_TRUE(link.writes[0].withResponse);
  EXPECT_TRUE(wahoo->isUnlocking());

  answer(0x01);
  EXPECT_TRUE(wahoo->isUnlocked());
  EXPECT_EQ(ready, 1);
  EXPECT_EQ(notes, std::vector<std::string>{"Unlocked"});
  // The unlock's own timer is gone with its answer.
  link.advance(20);
  EXPECT_TRUE(refused.empty());
}

TEST_F(WahooControl, NotificationsSwitchedOnUnlockAtOnceAndTheDelayedStartStandsDown) {
  wahoo->start();
  wahoo->notifying(BluetoothUUID("2AD2"));
  EXPECT_TRUE(link.writes.empty());
  wahoo->notifying(trigger());
  EXPECT_EQ(written().size(), 1u);
  link.advance(2);
  EXPECT_EQ(written().size(), 1u);
  answer(0x01);
  link.advance(2);
  EXPECT_EQ(written().size(), 1u);
}

TEST_F(WahooControl, RefusedOrSilentUnlockIsReportedAndRetried) {
  wahoo->start();
  wahoo->notifying(trigger());
  answer(0x02);
  EXPECT_EQ(refused, std::vector<std::string>{"The trainer refused"});
  EXPECT_FALSE(wahoo->isUnlocked());
  EXPECT_FALSE(wahoo->isUnlocking());

  wahoo->retry();
  ASSERT_EQ(written().size(), 2u);
  EXPECT_EQ(written()[1], hexData("20 EE FC"));
  link.advance(9.99);
  EXPECT_EQ(refused.size(), 1u);
  link.advance(0.01);
  EXPECT_EQ(refused, (std::vector<std::string>{"The trainer refused", "No reply from the trainer"}));
  // An empty answer counts as a refusal too.
  wahoo->retry();
  wahoo->received(Data{}, trigger());
  EXPECT_EQ(refused.back(), "The trainer refused");
}

TEST_F(WahooControl, NothingIsSentBeforeTheUnlockSucceeded) {
  wahoo->start();
  wahoo->setTargetPower(200);
  EXPECT_FALSE(wahoo->setSimulation(3));
  wahoo->release();
  EXPECT_TRUE(link.writes.empty());
  EXPECT_TRUE(sent.empty());
}

TEST_F(WahooControl, ErgTargetsAreTwoSecondsApartAndOnlyTheNewestWaits) {
  unlock();
  wahoo->setTargetPower(150);
  EXPECT_EQ(written(), std::vector<Data>{hexData("42 96 00")});
  EXPECT_EQ(sent, std::vector<int>{150});
  answer(0x01);

  link.advance(0.3);
  wahoo->setTargetPower(200);
  link.advance(0.3);
  wahoo->setTargetPower(210);
  link.advance(0.3);
  wahoo->setTargetPower(220);
  EXPECT_EQ(written().size(), 1u);
  EXPECT_EQ(sent.size(), 1u);
  EXPECT_EQ(wahoo->heldTarget(), 220);

  link.advance(1.09);  // 1.99 s after the first command
  EXPECT_EQ(written().size(), 1u);
  link.advance(0.01);
  EXPECT_EQ(written(), (std::vector<Data>{hexData("42 96 00"), hexData("42 DC 00")}));
  EXPECT_EQ(sent, (std::vector<int>{150, 220}));
  EXPECT_FALSE(wahoo->heldTarget());
}

TEST_F(WahooControl, AGradeAfterErgSendsTheSimulationParametersFirst) {
  unlock();
  wahoo->setTargetPower(200);
  answer(0x01);
  EXPECT_TRUE(wahoo->setSimulation(5));
  answer(0x01);
  answer(0x01);
  EXPECT_TRUE(wahoo->setSimulation(0));
  answer(0x01);
  EXPECT_EQ(written(), (std::vector<Data>{hexData("42 C8 00"), hexData("43 6C 20 28 00 FE 01"), hexData("46 66 86"),
                                          hexData("46 00 80")}));

  // The same mass changes nothing; a new one sends the parameters again.
  wahoo->setMass(83);
  EXPECT_TRUE(wahoo->setSimulation(1));
  answer(0x01);
  wahoo->setMass(90);
  EXPECT_TRUE(wahoo->setSimulation(2));
  answer(0x01);
  answer(0x01);
  const auto all = written();
  ASSERT_EQ(all.size(), 7u);
  EXPECT_EQ(all[4][0], 0x46);
  EXPECT_EQ(all[5], hexData("43 28 23 28 00 FE 01"));
  EXPECT_EQ(all[6][0], 0x46);
}

TEST_F(WahooControl, RefusedSimulationParametersAreSentAgainBeforeTheNextGrade) {
  unlock();
  wahoo->setSimulation(1);
  answer(0x03);  // parameters refused: the grade still goes
  ASSERT_EQ(written().size(), 2u);
  EXPECT_EQ(written()[1][0], 0x46);
  answer(0x01);
  wahoo->setSimulation(2);
  ASSERT_EQ(written().size(), 3u);
  EXPECT_EQ(written()[2][0], 0x43);
}

TEST_F(WahooControl, AnUnansweredCommandIsDroppedAfterPointEightSeconds) {
  unlock();
  wahoo->setTargetPower(200);
  wahoo->setSimulation(1);  // parameters and grade wait behind the target in flight
  link.advance(0.79);
  EXPECT_EQ(written().size(), 1u);
  link.advance(0.01);
  EXPECT_EQ(notes.back(), "No reply to 0x42");
  ASSERT_EQ(written().size(), 2u);
  EXPECT_EQ(written()[1][0], 0x43);

  // An answer with nothing in flight changes nothing.
  answer(0x01);
  answer(0x01);
  const auto before = written().size();
  const auto notesBefore = notes.size();
  answer(0x01);
  EXPECT_EQ(written().size(), before);
  EXPECT_EQ(notes.size(), notesBefore);
  EXPECT_EQ(ready, 1);
}

TEST_F(WahooControl, AnAnswerWithinTheWriteLeavesTheNextCommandItsOwnTimer) {
  unlock();
  wahoo->setTargetPower(200);
  wahoo->setSimulation(1);
  // The link answers the simulation parameters while they are being written.
  link.onWrite = [this](const FakeTrainerLink::Write& write) {
    if (write.value[0] == 0x43) answer(0x01);
  };
  link.advance(0.8);  // the target times out; parameters answered; the grade goes
  ASSERT_EQ(written().size(), 3u);
  EXPECT_EQ(written()[2][0], 0x46);
  link.advance(0.8);
  EXPECT_EQ(notes.back(), "No reply to 0x46");
}

TEST_F(WahooControl, AGradeDropsAHeldTargetAndReleaseRidesFlat) {
  unlock();
  wahoo->setTargetPower(200);
  answer(0x01);
  wahoo->setTargetPower(250);  // held
  EXPECT_TRUE(wahoo->setSimulation(4));
  EXPECT_FALSE(wahoo->heldTarget());
  answer(0x01);
  answer(0x01);
  wahoo->release();
  answer(0x01);
  link.advance(5);
  EXPECT_EQ(written(), (std::vector<Data>{hexData("42 C8 00"), hexData("43 6C 20 28 00 FE 01"), hexData("46 1E 85"),
                                          hexData("46 00 80")}));
  EXPECT_EQ(sent, std::vector<int>{200});
}

TEST_F(WahooControl, ValuesThatAreNotFiniteAreRefused) {
  unlock();
  EXPECT_FALSE(wahoo->setSimulation(nan));
  EXPECT_FALSE(wahoo->setSimulation(-inf));
  EXPECT_TRUE(link.writes.empty());
  wahoo->setMass(inf);
  EXPECT_EQ(wahoo->mass(), 83.0);
  EXPECT_TRUE(wahoo->setSimulation(1));
  EXPECT_EQ(written()[0], hexData("43 6C 20 28 00 FE 01"));
}

TEST_F(WahooControl, DisconnectForgetsTheConnection) {
  unlock();
  wahoo->setTargetPower(200);
  wahoo->setTargetPower(210);  // held
  wahoo->disconnected();
  link.advance(20);
  EXPECT_EQ(written().size(), 1u);
  EXPECT_TRUE(notes.size() == 1u);  // only "Unlocked": the answer timer died with the connection
  EXPECT_FALSE(wahoo->isUnlocked());

  wahoo->setTargetPower(220);
  EXPECT_EQ(written().size(), 1u);
  wahoo->start();
  wahoo->notifying(trigger());
  answer(0x01);
  wahoo->setTargetPower(230);  // the 2 s spacing starts afresh
  EXPECT_EQ(written().back(), hexData("42 E6 00"));
}

TEST_F(WahooControl, TimersEndWithTheControl) {
  wahoo->start();
  wahoo.reset();
  link.advance(20);
  EXPECT_TRUE(link.writes.empty());
}

}  // namespace
}  // namespace rivok
