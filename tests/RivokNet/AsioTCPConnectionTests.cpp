#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "RivokNet/Core/AsioTCPConnection.hpp"
#include "RivokPlatform/Time/SerialExecutor.hpp"
#include "Support/LoopbackTCPServer.hpp"

namespace rivok {
namespace {

using testing::LoopbackTCPServer;

struct Reading {
  Data bytes;
  bool isComplete = false;
  std::optional<std::string> error;
};

// One manual executor carries both the socket and the owner's handlers; the
// test drives it while the kernel moves bytes over loopback in real time.
class AsioTCPConnectionTest : public ::testing::Test {
 protected:
  bool pumpUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      executor.tick();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  std::unique_ptr<TCPConnection> open(const ServiceEndpoint& endpoint) {
    auto connection = AsioTCPConnection::factory(executor, resolver.seam())(endpoint, {}, executor);
    connection->start([this](const TCPConnectionState& state) { states.push_back(state); });
    return connection;
  }

  void receiveInto(TCPConnection& connection, std::size_t maximum = 65536) {
    connection.receive(1, maximum,
                       [this](Data bytes, bool isComplete, const std::optional<std::string>& error) {
                         readings.push_back({std::move(bytes), isComplete, error});
                       });
  }

  SerialExecutor executor{"tcp-test", SerialExecutor::Mode::manual};
  ScriptedServiceResolver resolver;
  std::vector<TCPConnectionState> states;
  std::vector<Reading> readings;
};

TEST_F(AsioTCPConnectionTest, CarriesBytesBothWaysUntilThePeerCloses) {
  LoopbackTCPServer server;
  ASSERT_NE(server.port(), 0);
  auto connection = open(ServiceEndpoint::hostPort("127.0.0.1", server.port()));
  connection->send(toData("early"));  // queued until the connection is ready
  receiveInto(*connection, 4);
  ASSERT_TRUE(pumpUntil([&] { return server.accept(1); }));
  ASSERT_TRUE(pumpUntil([&] { return !states.empty(); }));
  EXPECT_EQ(states[0].kind, TCPConnectionState::Kind::ready);

  connection->send(toData("-later"));
  Data got;
  ASSERT_TRUE(pumpUntil([&] {
    if (auto more = server.read(1)) got.insert(got.end(), more->begin(), more->end());
    return got.size() >= 11;
  }));
  EXPECT_EQ(toString(got), "early-later");

  ASSERT_TRUE(server.write(asBytes("hello")));
  ASSERT_TRUE(pumpUntil([&] { return !readings.empty(); }));
  EXPECT_EQ(toString(readings[0].bytes), "hell");  // never more than the maximum
  EXPECT_FALSE(readings[0].isComplete);

  receiveInto(*connection);
  ASSERT_TRUE(pumpUntil([&] { return readings.size() == 2; }));
  EXPECT_EQ(toString(readings[1].bytes), "o");

  server.closePeer();
  receiveInto(*connection);
  ASSERT_TRUE(pumpUntil([&] { return readings.size() == 3; }));
  EXPECT_TRUE(readings[2].isComplete);
  EXPECT_TRUE(readings[2].bytes.empty());
  EXPECT_FALSE(readings[2].error);
  EXPECT_EQ(states.size(), 1u);
}

TEST_F(AsioTCPConnectionTest, ResolvesAServiceAfreshAtEveryOpening) {
  LoopbackTCPServer server;
  ASSERT_NE(server.port(), 0);
  const auto trainer = ServiceEndpoint::service("KICKR 1A2B", "_wahoo-fitness-tnp._tcp", "local.");

  auto unresolved = open(trainer);
  ASSERT_TRUE(pumpUntil([&] { return states.size() == 1; }));
  EXPECT_EQ(states[0], (TCPConnectionState{TCPConnectionState::Kind::failed, "No such service"}));

  resolver.set("KICKR 1A2B", {"127.0.0.1", server.port()});
  auto resolved = open(trainer);
  ASSERT_TRUE(pumpUntil([&] { return states.size() == 2; }));
  EXPECT_EQ(states[1].kind, TCPConnectionState::Kind::ready);
  EXPECT_TRUE(server.accept());
  EXPECT_EQ(resolver.resolveCount(), 2);

  resolver.set("KICKR 1A2B", {"not an address", server.port()});
  auto garbled = open(trainer);
  ASSERT_TRUE(pumpUntil([&] { return states.size() == 3; }));
  EXPECT_EQ(states[2].kind, TCPConnectionState::Kind::failed);
  EXPECT_FALSE(states[2].errorText.empty());
}

TEST_F(AsioTCPConnectionTest, ARefusedConnectionFailsWithTheSystemsText) {
  std::uint16_t closedPort = 0;
  {
    LoopbackTCPServer gone;
    closedPort = gone.port();
  }
  ASSERT_NE(closedPort, 0);
  auto connection = open(ServiceEndpoint::hostPort("127.0.0.1", closedPort));
  ASSERT_TRUE(pumpUntil([&] { return !states.empty(); }));
  EXPECT_EQ(states[0], (TCPConnectionState{TCPConnectionState::Kind::failed, "Connection refused"}));
}

TEST_F(AsioTCPConnectionTest, CancelEndsEverythingWithOneCancelledState) {
  LoopbackTCPServer server;
  ASSERT_NE(server.port(), 0);
  auto connection = open(ServiceEndpoint::hostPort("127.0.0.1", server.port()));
  ASSERT_TRUE(pumpUntil([&] { return server.accept(1); }));
  ASSERT_TRUE(pumpUntil([&] { return !states.empty(); }));
  receiveInto(*connection);
  connection->cancel();
  connection->cancel();
  ASSERT_TRUE(server.write(asBytes("too late")));
  EXPECT_EQ(states.size(), 1u);  // never inside the call
  ASSERT_TRUE(pumpUntil([&] { return states.size() == 2; }));
  EXPECT_EQ(states[1].kind, TCPConnectionState::Kind::cancelled);
  // The peer sees the close; the waiting receive never completes.
  std::optional<Data> end;
  ASSERT_TRUE(pumpUntil([&] { return (end = server.read(10)).has_value(); }));
  EXPECT_TRUE(end->empty());
  for (int i = 0; i < 20; ++i) executor.tick();
  EXPECT_TRUE(readings.empty());
  EXPECT_EQ(states.size(), 2u);
}

}  // namespace
}  // namespace rivok
