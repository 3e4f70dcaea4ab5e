#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "RivokWire/GameTopic.hpp"

namespace rivok {
namespace {

using Scope = GossipItem::Scope;

TEST(GameTopicTest, NetworkConstants) {
  EXPECT_EQ(RivokNetwork::main, "rivok-main-2");
  EXPECT_EQ(RivokNetwork::test, "rivok-test-2");
  EXPECT_EQ(RivokNetwork::appVersion, "rivok/1.1");
  EXPECT_TRUE(RivokNetwork::seedHosts.empty());
}

TEST(GameTopicTest, EveryTopicByteHasItsCaseAndRule) {
  struct Row {
    std::uint8_t raw;
    std::optional<GameTopic> topic;
    std::uint8_t scope;
    std::int64_t maxBody;
  };
  const std::vector<Row> rows = {
      {0, std::nullopt, 0, 1024},      {1, GameTopic::crossing, 4, 1024}, {2, GameTopic::thumbs, 0, 1024},
      {3, GameTopic::report, 1, 1024}, {4, GameTopic::hideList, 5, 8192}, {5, GameTopic::result, 4, 1024},
      {6, GameTopic::lap, 0, 1024},    {7, GameTopic::start, 4, 1024},    {8, GameTopic::rating, 1, 1024},
      {9, GameTopic::ridden, 0, 0},    {10, GameTopic::tally, 0, 0},      {11, std::nullopt, 0, 1024},
      {200, std::nullopt, 0, 1024},    {255, std::nullopt, 0, 1024},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.raw));
    EXPECT_EQ(gameTopicFrom(row.raw), row.topic);
    EXPECT_EQ(gameTopicRule(row.raw), (TopicRule{Scope{row.scope}, row.maxBody}));
    if (row.topic) {
      EXPECT_EQ(rawValue(*row.topic), row.raw);
      // What a publisher puts on an item is what the mesh's rule expects.
      EXPECT_EQ(scope(*row.topic), Scope{row.scope});
    }
  }
}

TEST(GameTopicTest, LedgerTopicsAndFreshness) {
  struct Row {
    GameTopic topic;
    bool ledgerOnly;
    std::optional<double> freshFor;
  };
  for (const Row& row : std::vector<Row>{{GameTopic::crossing, false, 1260.0},
                                         {GameTopic::thumbs, false, 180.0},
                                         {GameTopic::report, false, 180.0},
                                         {GameTopic::hideList, false, std::nullopt},
                                         {GameTopic::result, false, 1260.0},
                                         {GameTopic::lap, false, std::nullopt},
                                         {GameTopic::start, false, 1260.0},
                                         {GameTopic::rating, false, std::nullopt},
                                         {GameTopic::ridden, true, std::nullopt},
                                         {GameTopic::tally, true, std::nullopt}}) {
    SCOPED_TRACE(static_cast<int>(rawValue(row.topic)));
    EXPECT_EQ(isLedgerOnly(row.topic), row.ledgerOnly);
    EXPECT_EQ(freshFor(row.topic), row.freshFor);
  }
}

}  // namespace
}  // namespace rivok
