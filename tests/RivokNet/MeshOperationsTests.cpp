#include <gtest/gtest.h>

#include "MeshNodeHarness.hpp"

namespace rivok::testing {
namespace {

TEST(MeshOperations, SetLocalKeepsAChannelOnlyWithPresenceAndForgetsLookupsOnAChannelChange) {
  const Data presence{1, 2}, newer{3};
  const struct {
    const char* name;
    std::uint8_t channel;
    std::optional<Data> presence;
    std::uint8_t keptChannel;
    bool lookupsKept;
  } steps[] = {
      {"channel 5 without presence", 5, std::nullopt, 0, false},
      {"again: the channel in force was 0", 5, std::nullopt, 0, false},
      {"channel 5 with presence", 5, presence, 5, false},
      {"the same channel, a new payload", 5, newer, 5, true},
      {"leaving the channel", 0, std::nullopt, 0, false},
  };
  NodeHarness h;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    h.on([](MeshNode& n) {
      Hooks::lastLookup(n) = {{Data{4, 1}, 1.0}};
      return 0;
    });
    h.node->setLocal(step.channel, 10.5f, step.presence);
    h.on([&](MeshNode& n) {
      EXPECT_EQ(Hooks::channel(n), step.keptChannel);
      EXPECT_EQ(Hooks::position(n), 10.5f);
      EXPECT_EQ(Hooks::presence(n), step.presence);
      EXPECT_EQ(Hooks::lastLookup(n).empty(), !step.lookupsKept);
      return 0;
    });
  }
}

TEST(MeshOperations, HoppingOperationsRunInCallOrderInAnyState) {
  NodeHarness h;
  NodeCard card{NodeRole::relay, "test", "other app", 9, {7}};
  h.node->setRelayBudget(-1);
  EXPECT_EQ(h.on([](MeshNode& n) { return Hooks::relayBudget(n); }), 0);
  h.node->setRelayBudget(500);
  h.node->updateCard(card);
  h.node->setRelayBudget(900);
  h.on([&](MeshNode& n) {
    EXPECT_EQ(Hooks::relayBudget(n), 900);
    EXPECT_EQ(Hooks::card(n), card);
    return 0;
  });
  // Greeting seeds needs a running node.
  h.node->connect({at("198.51.100.1:4000")});
  EXPECT_TRUE(h.on([](MeshNode& n) { return Hooks::probes(n).empty(); }));
  h.start();
  h.node->connect({});
  EXPECT_TRUE(h.on([](MeshNode& n) { return Hooks::probes(n).empty(); }));
  h.node->connect({at("198.51.100.1:4000")});
  h.on([](MeshNode& n) {
    EXPECT_EQ(Hooks::probes(n).at(at("198.51.100.1:4000")), (MeshNode::Probe{0, 0, "seed"}));
    return 0;
  });
  EXPECT_EQ(h.node->port(), 7000);
}

TEST(MeshOperations, BlocksOfANodeThatIsGoneDoNothing) {
  NodeHarness h;
  h.node->setRelayBudget(5);
  std::weak_ptr<MeshNode> weak = h.node;
  h.node.reset();
  EXPECT_TRUE(weak.expired());
  EXPECT_NO_THROW(h.queue->tick(h.clock.uptime()));
}

}  // namespace
}  // namespace rivok::testing
