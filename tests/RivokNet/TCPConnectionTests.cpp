#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "RivokNet/Core/ServiceResolver.hpp"
#include "RivokNet/Core/TCPConnection.hpp"
#include "RivokPlatform/Time/VirtualTime.hpp"

namespace rivok {
namespace {

// The scripted connection stands in for the real one in every manager test,
// so it must keep the contract the managers rely on.
TEST(ScriptedTCPConnectionTest, KeepsTheConnectionContract) {
  VirtualClock clock;
  VirtualScheduler scheduler(clock);
  ScriptedTCPConnector connector;
  auto connection = connector.factory()(ServiceEndpoint::hostPort("192.0.2.1", 36866), {}, scheduler);
  ScriptedTCPConnection& scripted = connector.latest();
  EXPECT_TRUE(scripted.options().noDelay);

  std::vector<TCPConnectionState> states;
  connection->start([&](const TCPConnectionState& state) { states.push_back(state); });
  scripted.reportFailed("Connection refused");
  scripted.reportReady();

  std::vector<std::string> received;
  EXPECT_THROW(scripted.deliver({1}), std::logic_error);  // nobody asked
  connection->receive(1, 4, [&](Data bytes, bool complete, const std::optional<std::string>& error) {
    received.push_back(toString(bytes) + (complete ? "|end" : "") + (error ? "|" + *error : ""));
  });
  EXPECT_THROW(connection->receive(1, 4, {}), std::logic_error);      // one at a time
  EXPECT_THROW(scripted.deliver(toData("abcde")), std::logic_error);  // more than the maximum
  scripted.deliver(toData("ab"), true);
  EXPECT_EQ(received, (std::vector<std::string>{"ab|end"}));

  connection->send(toData("x"));
  connection->receive(1, 4,
                      [&](Data, bool, const std::optional<std::string>&) { received.push_back("late"); });
  connection->cancel();
  connection->cancel();
  connection->send(toData("y"));
  EXPECT_FALSE(scripted.isReceiving());  // a waiting receive is never completed
  scripted.reportReady();
  EXPECT_EQ(states.size(), 2u);  // cancelled is never reported inside the call
  scheduler.runUntilIdle();
  ASSERT_EQ(states.size(), 3u);
  EXPECT_EQ(states[0], (TCPConnectionState{TCPConnectionState::Kind::failed, "Connection refused"}));
  EXPECT_EQ(states[1].kind, TCPConnectionState::Kind::ready);
  EXPECT_EQ(states[2].kind, TCPConnectionState::Kind::cancelled);
  EXPECT_EQ(scripted.sent(), (std::vector<Data>{toData("x")}));
  EXPECT_EQ(received.size(), 1u);
}

TEST(ScriptedServiceResolverTest, AnswersFromItsTableAsItIsNow) {
  ScriptedServiceResolver resolver;
  const auto seam = resolver.seam();
  const auto trainer = ServiceEndpoint::service("KICKR 1A2B", "_wahoo-fitness-tnp._tcp", "local.");
  std::vector<ServiceResolution> answers;
  auto record = [&](ServiceResolution answer) { answers.push_back(std::move(answer)); };
  seam(*trainer.asService(), record);
  resolver.set("KICKR 1A2B", {"192.0.2.9", 36866});
  seam(*trainer.asService(), record);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_FALSE(answers[0].resolved);
  EXPECT_FALSE(answers[0].errorText.empty());
  EXPECT_EQ(answers[1], (ServiceResolution{ResolvedService{"192.0.2.9", 36866}, {}}));
  EXPECT_EQ(resolver.resolveCount(), 2);
}

}  // namespace
}  // namespace rivok
