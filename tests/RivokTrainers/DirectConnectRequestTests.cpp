#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RivokTrainers/BluetoothBench.hpp"
#include "RivokTrainers/DirectConnectBench.hpp"
#include "RivokTrainers/TrainerDrivers.hpp"

namespace rivok {
namespace {

using testing::DirectConnectBench;
using testing::FakeDirectConnectTrainer;
namespace Message = DirectConnect::MessageID;

// The services whose characteristics were asked for, in order.
std::vector<std::string> discoveredServices(const FakeDirectConnectTrainer& trainer) {
  std::vector<std::string> services;
  for (const auto& request : trainer.requests) {
    if (request.message == Message::discoverCharacteristics)
      services.push_back(*DirectConnect::uuidText(request.body));
  }
  return services;
}

TEST(DirectConnectRequestTest, ATrainerThatNeverListsItsServicesStaysConnected) {
  DirectConnectBench bench;
  bench.trainer.silent = {Message::discoverServices};
  bench.connectReady();
  ASSERT_EQ(bench.connection().sent().size(), 1u);
  EXPECT_EQ(bench.connection().sent()[0],
            (Data{0x01, 0x01, 0x01, 0x00, 0x00, 0x00}));  // the first number is 1
  bench.serveAll();
  bench.scheduler.advance(4.9);
  EXPECT_FALSE(bench.noted("No reply over the network"));
  bench.scheduler.advance(0.1);
  const std::vector<std::string> tail(bench.notes.end() - 2, bench.notes.end());
  EXPECT_EQ(tail,
            (std::vector<std::string>{"No reply over the network", "The trainer didn't list its services"}));
  EXPECT_EQ(bench.manager->trainerLink(), LinkState::connected);
  bench.scheduler.advance(30);
  EXPECT_EQ(bench.trainer.requests.size(), 1u);  // neither repeated nor followed up
}

TEST(DirectConnectRequestTest, DiscoversOnlyWantedServicesWithTheFitnessMachineLast) {
  struct Case {
    std::vector<std::string> listed;
    std::vector<std::string> discovered;
  };
  const std::vector<Case> cases{
      {{"1826", "180D", "1800", "1818"}, {"180D", "1818", "1826"}},
      {{"1800", "180A"}, {}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    DirectConnectBench bench;
    bench.trainer.services.clear();
    for (const std::string& uuid : c.listed) bench.trainer.services.push_back({uuid, {}});
    bench.connectReady();
    bench.serveAll();
    EXPECT_EQ(discoveredServices(bench.trainer), c.discovered) << ::testing::PrintToString(c.listed);
    EXPECT_EQ(bench.manager->trainerLink(), LinkState::ready) << ::testing::PrintToString(c.listed);
  }
}

TEST(DirectConnectRequestTest, OnlyFitnessMachineIsReadyBeforeItsSubscriptionsAreAnswered) {
  DirectConnectBench bench;
  bench.connectReady();
  ASSERT_TRUE(bench.serveOne());  // the service list
  ASSERT_TRUE(bench.serveOne());  // the one characteristic list
  EXPECT_EQ(discoveredServices(bench.trainer), (std::vector<std::string>{"1826"}));
  EXPECT_EQ(bench.manager->trainerLink(), LinkState::ready);
  EXPECT_TRUE(bench.trainer.subscribed.empty());
  ASSERT_EQ(bench.connection().sent().size(), 1u);  // the first subscription waits for its answer
  EXPECT_EQ(bench.connection().sent()[0][1], Message::enableNotifications);

  bench.serveAll();
  // Bike data is subscribed to with no notify bit; the feature without a read
  // bit is not read, the power range with one is.
  EXPECT_EQ(bench.trainer.subscribed, (std::vector<std::string>{"2AD2", "2AD9", "2ADA"}));
  std::vector<std::string> reads;
  for (const auto& r : bench.trainer.requests) {
    if (r.message == Message::readCharacteristic) reads.push_back(*DirectConnect::uuidText(r.body));
  }
  EXPECT_EQ(reads, (std::vector<std::string>{"2AD8"}));
  EXPECT_EQ(bench.manager->trainerControl().powerRange(), (PowerRange{100, 1500}));
  EXPECT_TRUE(bench.manager->trainerControl().ergReady());  // granted through the control point
}

TEST(DirectConnectRequestTest, AReplyWithAForeignNumberIsDroppedAndTheRequestTimesOut) {
  DirectConnectBench bench;
  bench.trainer.sequenceOffset = 1;
  bench.connectReady();
  bench.serveAll();
  EXPECT_EQ(bench.manager->trainerLink(), LinkState::connected);
  EXPECT_TRUE(bench.notes.back().starts_with("Connected to"));
  bench.scheduler.advance(5);
  EXPECT_TRUE(bench.noted("The trainer didn't list its services"));
}

TEST(DirectConnectRequestTest, NumbersWrapSoThe256thRequestIsNumberedZero) {
  DirectConnectBench bench;
  bench.trainer.services.clear();
  bench.connectReady();
  bench.serveAll();  // request 1, the service list
  std::vector<std::uint8_t> numbers;
  for (int i = 2; i <= 257; ++i) {
    bench.manager->write({0x01}, BluetoothUUID("2A66"));
    ASSERT_EQ(bench.connection().sent().size(), 1u) << i;
    numbers.push_back(bench.connection().sent()[0][2]);
    bench.serveAll();  // the reply to number 0 ends it like any other
  }
  EXPECT_EQ(numbers[253], 255);  // request 255
  EXPECT_EQ(numbers[254], 0);    // request 256
  EXPECT_EQ(numbers[255], 1);
}

TEST(DirectConnectRequestTest, ControlPointFailuresReachTheControlWithTheirText) {
  struct Case {
    const char* name;
    std::function<void(FakeDirectConnectTrainer&)> manners;
    std::string reason;
    double wait;
  };
  const std::vector<Case> cases{
      {"refused", [](FakeDirectConnectTrainer& t) { t.refusedWrites["2AD9"] = 3; }, "Refused (code 3)", 0},
      {"never answered", [](FakeDirectConnectTrainer& t) { t.silentControlPoint = true; },
       "No reply over the network", 5},
  };
  for (const Case& c : cases) {
    DirectConnectBench bench;
    c.manners(bench.trainer);
    bench.connectReady();
    bench.serveAll();
    if (c.wait > 0) {
      // Past the control's own 2.5 s, the command is still waited for.
      bench.scheduler.advance(c.wait - 0.1);
      EXPECT_TRUE(bench.manager->trainerControl().control().is(TrainerControlState::Kind::requesting))
          << c.name;
      bench.scheduler.advance(0.1);
    }
    // The link's own answer ends the command; the control's watchdog never fires.
    EXPECT_EQ(bench.manager->trainerControl().control(), TrainerControlState::denied(c.reason)) << c.name;
    EXPECT_TRUE(bench.noted("Write failed: " + c.reason)) << c.name;
    bench.scheduler.advance(20);
    for (const std::string& note : bench.notes)
      EXPECT_FALSE(note.starts_with("No reply to command")) << c.name;
  }
}

TEST(DirectConnectRequestTest, WritesGoOutStrictlyInTurnAndTheBudgetCountsTheQueue) {
  DirectConnectBench bench;
  bench.trainer.services.clear();
  bench.connectReady();
  bench.serveAll();
  EXPECT_DOUBLE_EQ(bench.manager->replyBudget(), 1.0);

  bench.manager->write({0xA1}, BluetoothUUID("2A66"));
  bench.manager->write({0xB2}, BluetoothUUID("2A66"));
  bench.manager->write({0xC3}, BluetoothUUID("2A66"));
  EXPECT_DOUBLE_EQ(bench.manager->replyBudget(), 16.0);  // one in flight, two waiting
  ASSERT_EQ(bench.connection().sent().size(), 1u);
  EXPECT_EQ(bench.connection().takeSent()[0].back(), 0xA1);

  bench.scheduler.advance(4.9);  // unanswered: the next still waits
  EXPECT_TRUE(bench.connection().sent().empty());
  bench.scheduler.advance(0.1);  // timed out, never repeated
  ASSERT_EQ(bench.connection().sent().size(), 1u);
  EXPECT_EQ(bench.connection().sent()[0].back(), 0xB2);
  bench.serveOne();  // answered: the third goes at once
  ASSERT_EQ(bench.connection().sent().size(), 1u);
  EXPECT_EQ(bench.connection().sent()[0].back(), 0xC3);
}

TEST(DirectConnectRequestTest, WritesOffTheConnectionAreDroppedAndTheirHandlersNeverRun) {
  DirectConnectBench bench;
  bench.manager->write({0x00}, FTMS::controlPoint(), 7);
  EXPECT_TRUE(bench.notes.empty());

  bench.trainer.services.clear();
  bench.connectReady();
  bench.serveAll();
  bench.manager->write({0x00}, FTMS::controlPoint(), 8);
  bench.manager->write({0x05}, FTMS::controlPoint(), 9);
  bench.manager->dropConnection(false);
  bench.scheduler.advance(30);
  for (const std::string& note : bench.notes) EXPECT_FALSE(note.starts_with("Write failed")) << note;
  EXPECT_FALSE(bench.noted("No reply over the network"));
}

TEST(DirectConnectRequestTest, HeartRateNotificationsGoToTheirOwnCallback) {
  struct Case {
    Data value;
    std::vector<double> rates;
  };
  const std::vector<Case> cases{
      {{0x01, 0x48, 0x00}, {72.0}},  // 16-bit
      {{0x00, 0x8C}, {140.0}},       // 8-bit
      {{0x01, 0x2C, 0x01}, {300.0}},
      {{0x00, 0x00}, {}},  // zero
      {{0x01, 0x48}, {}},  // 16-bit cut short
      {{0x00}, {}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    DirectConnectBench bench;
    bench.trainer.services.clear();
    bench.connectReady();
    bench.serveAll();
    bench.connection().deliver(FakeDirectConnectTrainer::notification("2A37", c.value));
    EXPECT_EQ(bench.heartRates, c.rates) << ::testing::PrintToString(c.value);
  }
}

TEST(DirectConnectRequestTest, NotificationsReachTheControlAndNeverAnswerARequest) {
  DirectConnectBench bench;
  bench.trainer.silent = {Message::discoverServices};
  bench.connectReady();
  bench.serveAll();
  // Indoor bike data with instantaneous power 200 W, carrying the in-flight number.
  Data data =
      FakeDirectConnectTrainer::notification("2AD2", Data{0x44, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC8, 0x00});
  data[2] = 1;
  Data twoFrames = data;
  const Data shortBody = DirectConnect::frame(Message::notification, 1, Data(15, 0));
  twoFrames.insert(twoFrames.end(), shortBody.begin(), shortBody.end());
  bench.connection().deliver(twoFrames);
  ASSERT_EQ(bench.samples.size(), 1u);
  EXPECT_EQ(bench.samples[0].power, 200.0);
  bench.scheduler.advance(5);
  EXPECT_TRUE(bench.noted("The trainer didn't list its services"));  // still in flight until then
}

}  // namespace
}  // namespace rivok

namespace rivok {
namespace {

TEST(SocketLinkTest, NotesAreBuiltAndPrintedOnlyWithTheLogSwitch) {
  for (const bool logging : {false, true}) {
    testing::BluetoothBench bench(logging ? std::vector<std::string>{"-rivok-blelog"}
                                          : std::vector<std::string>{});
    TrainerEnvironment environment = bench.environment();
    SocketLink link(environment);
    int built = 0;
    link.note([&built] {
      ++built;
      return std::string("hello");
    });
    EXPECT_EQ(built, logging ? 1 : 0);
    EXPECT_EQ(bench.lines,
              logging ? std::vector<std::string>{"[ble] [dc] hello"} : std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace rivok
