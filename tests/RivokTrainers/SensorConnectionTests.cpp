#include "RivokTrainers/Bluetooth/SensorConnection.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "RivokTrainers/BluetoothBench.hpp"

namespace rivok {
namespace {

using testing::deviceId;

// Records what the connection asks of the radio.
class RecordingSensorRadio : public SensorRadio {
 public:
  void connect(const Uuid& id) override { calls.push_back("connect " + id.text().substr(30)); }
  void cancel(const Uuid& id) override { calls.push_back("cancel " + id.text().substr(30)); }
  std::vector<std::string> calls;
};

class StrapTest : public ::testing::Test {
 protected:
  StrapTest() {
    strap.radio = radio;
    strap.clock = [this] { return now; };
    strap.onNote = [this](const std::string& text) { notes.push_back(text); };
  }

  /// Connected and ready at `now`.
  void readyAt(double t) {
    now = t;
    strap.connect(id, std::string("HRM"));
    strap.connected(id, std::nullopt);
    strap.ready(id);
  }

  Uuid id = deviceId(7);
  double now = 100;
  std::shared_ptr<RecordingSensorRadio> radio = std::make_shared<RecordingSensorRadio>();
  SensorConnection strap{"heart-rate strap"};
  std::vector<std::string> notes;
};

TEST(ReconnectWatch, DelaysGrowToTheirCapsAndNeverOverflow) {
  struct Case {
    int count;
    double retry;
    double window;
  };
  const Case cases[] = {{0, 2, 20},      {1, 4, 40},         {2, 8, 80},   {3, 16, 160},
                        {4, 32, 300},    {5, 60, 300},       {6, 60, 300}, {40, 60, 300},
                        {1000, 60, 300}, {INT_MAX, 60, 300}, {-1, 2, 20}};
  for (const Case& c : cases) {
    EXPECT_EQ(ReconnectWatch::retryDelay(c.count), c.retry) << c.count;
    EXPECT_EQ(ReconnectWatch::silenceWindow(c.count), c.window) << c.count;
  }

  // A thousand failures in a row keep waiting 60 s; the count saturates.
  ReconnectWatch watch;
  for (int i = 0; i < 1000; ++i) watch.failed(i);
  EXPECT_EQ(watch.tries, 1000);
  EXPECT_EQ(watch.failed(5000), 60);
  watch.tries = INT_MAX;
  EXPECT_EQ(watch.failed(6000), 60);
  EXPECT_EQ(watch.tries, INT_MAX);
}

TEST_F(StrapTest, FailedAttemptsBackOffAndTheWatchRetriesWhenDue) {
  strap.connect(id, std::string("HRM"));
  EXPECT_EQ(radio->calls, (std::vector<std::string>{"connect 000007"}));
  const double waits[] = {2, 4, 8, 16, 32, 60, 60};
  for (double wait : waits) {
    radio->calls.clear();
    strap.dropped(id);
    EXPECT_EQ(notes.back(), "The heart-rate strap didn't connect: trying again in " +
                                std::to_string(static_cast<int>(wait)) + " s");
    EXPECT_EQ(strap.watch().retryAt, now + wait);
    EXPECT_EQ(strap.link(), LinkState::connecting);
    now += wait - 0.5;
    strap.check(false);
    EXPECT_TRUE(radio->calls.empty()) << "retried early";
    now += 0.5;
    strap.check(false);  // a due retry is made outside a ride too
    EXPECT_EQ(radio->calls, (std::vector<std::string>{"connect 000007"}));
  }
}

TEST_F(StrapTest, ALinkThatDeliveredReconnectsAtOnceAndBacksOffFromTwoAgain) {
  readyAt(100);
  EXPECT_EQ(strap.link(), LinkState::ready);
  strap.heard(id);
  radio->calls.clear();
  strap.dropped(id);
  EXPECT_EQ(notes.back(), "The heart-rate strap dropped: reconnecting");
  EXPECT_EQ(radio->calls, (std::vector<std::string>{"connect 000007"}));
  EXPECT_EQ(strap.watch().tries, 0);
  strap.dropped(id);  // that reconnection failed
  EXPECT_EQ(notes.back(), "The heart-rate strap didn't connect: trying again in 2 s");
}

TEST_F(StrapTest, SilenceInARideRestartsWithGrowingWindows) {
  readyAt(100);
  now = 500;
  strap.check(false);
  EXPECT_EQ(radio->calls.size(), 1u) << "never restarted outside a ride";

  // Silence counts from the later of the connect and the last data: 25 s
  // after the connect but 5 s after data, nothing happens.
  readyAt(100);
  now = 120;
  strap.heard(id);
  now = 125;
  strap.check(true);
  EXPECT_TRUE(notes.empty());

  double quietSince = 120;
  const int windows[] = {20, 40, 80, 160, 300, 300};
  for (int window : windows) {
    radio->calls.clear();
    now = quietSince + window - 1;
    strap.check(true);
    EXPECT_TRUE(radio->calls.empty());
    now = quietSince + window;
    strap.check(true);
    EXPECT_EQ(notes.back(),
              "Nothing from the heart-rate strap for " + std::to_string(window) + " s: reconnecting");
    EXPECT_EQ(radio->calls, (std::vector<std::string>{"cancel 000007"}));
    // No second restart while the first one's disconnect is outstanding.
    now += 1000;
    strap.check(true);
    EXPECT_EQ(radio->calls.size(), 1u);
    // The cancellation's disconnect reconnects at once.
    strap.dropped(id);
    EXPECT_EQ(notes.back(), "The heart-rate strap dropped: reconnecting");
    EXPECT_EQ(radio->calls.back(), "connect 000007");
    strap.connected(id, std::nullopt);
    quietSince = now;
  }
}

TEST_F(StrapTest, EventsForAnotherDeviceOrWhileIdleChangeNothing) {
  strap.connected(id, std::string("X"));
  strap.dropped(id);
  strap.heard(id);
  strap.check(true);
  EXPECT_EQ(strap.link(), LinkState::idle);
  EXPECT_FALSE(strap.id());

  readyAt(100);
  const ReconnectWatch before = strap.watch();
  const Uuid other = deviceId(8);
  strap.connected(other, std::string("Other"));
  strap.dropped(other);
  strap.heard(other);
  EXPECT_EQ(strap.link(), LinkState::ready);
  EXPECT_EQ(strap.name(), "HRM");
  EXPECT_EQ(strap.watch(), before);
  EXPECT_TRUE(notes.empty());

  strap.radioDown();
  strap.dropped(id);
  EXPECT_EQ(strap.link(), LinkState::idle);
  EXPECT_EQ(strap.id(), id);  // kept for the radio's return
  EXPECT_TRUE(notes.empty());
}

TEST_F(StrapTest, ChoosingKeepsOrClearsTheNameAndCancelsTheOldDevice) {
  strap.connect(id, std::string("HRM"));
  strap.ready(id);
  EXPECT_EQ(strap.link(), LinkState::connecting);  // ready only once connected

  strap.connect(id, std::nullopt);
  EXPECT_EQ(strap.name(), "HRM");
  EXPECT_EQ(radio->calls, (std::vector<std::string>{"connect 000007", "connect 000007"}));

  radio->calls.clear();
  strap.connect(deviceId(8), std::nullopt);
  EXPECT_FALSE(strap.name());
  EXPECT_EQ(radio->calls, (std::vector<std::string>{"cancel 000007", "connect 000008"}));

  radio->calls.clear();
  strap.forget();
  EXPECT_EQ(strap.link(), LinkState::idle);
  EXPECT_FALSE(strap.id());
  EXPECT_EQ(radio->calls, (std::vector<std::string>{"cancel 000008"}));
}

TEST_F(StrapTest, ObserversHearOnlyRealChanges) {
  int linkSignals = 0;
  int nameSignals = 0;
  QObject::connect(&strap, &SensorConnection::linkChanged, [&] { ++linkSignals; });
  QObject::connect(&strap, &SensorConnection::nameChanged, [&] { ++nameSignals; });
  strap.connect(id, std::string("HRM"));
  strap.connect(id, std::string("HRM"));
  strap.connected(id, std::string("HRM"));
  strap.connected(id, std::nullopt);
  EXPECT_EQ(linkSignals, 2);  // connecting, connected
  EXPECT_EQ(nameSignals, 1);
}

}  // namespace
}  // namespace rivok
