#include "RivokWire/GameTopic.hpp"

namespace rivok {

namespace {

using Scope = GossipItem::Scope;

struct TopicFacts {
  Scope scope;
  std::int64_t maxBody;
  std::optional<double> freshFor;
};

// By raw value - 1. The scope of the rule is the publisher's scope throughout.
constexpr std::array<TopicFacts, 10> kTopicFacts = {{
    {Scope::durable(), 1024, 1260.0},                              // crossing
    {Scope::none(), 1024, 180.0},                                  // thumbs
    {Scope::everywhere(), 1024, 180.0},                            // report
    {Scope::everywhere() | Scope::durable(), 8192, std::nullopt},  // hideList
    {Scope::durable(), 1024, 1260.0},                              // result
    {Scope::none(), 1024, std::nullopt},                           // lap
    {Scope::durable(), 1024, 1260.0},                              // start
    {Scope::everywhere(), 1024, std::nullopt},                     // rating
    {Scope::none(), 0, std::nullopt},                              // ridden
    {Scope::none(), 0, std::nullopt},                              // tally
}};

// Bytes that are no game topic.
constexpr TopicFacts kOtherTopic = {Scope::none(), TopicRule::defaultMaxBody, std::nullopt};

const TopicFacts& factsOf(std::uint8_t raw) {
  // 0 wraps to 255, so one comparison refuses both ends.
  const auto index = static_cast<std::uint8_t>(raw - 1);
  return index < kTopicFacts.size() ? kTopicFacts[index] : kOtherTopic;
}

const TopicFacts& factsOf(GameTopic topic) {
  return factsOf(static_cast<std::uint8_t>(topic));
}

}  // namespace

std::optional<GameTopic> gameTopicFrom(std::uint8_t raw) {
  return enumFromRaw<GameTopic>(raw);
}

Scope scope(GameTopic topic) {
  return factsOf(topic).scope;
}

TopicRule gameTopicRule(std::uint8_t topic) {
  const TopicFacts& facts = factsOf(topic);
  return TopicRule{facts.scope, facts.maxBody};
}

bool isLedgerOnly(GameTopic topic) {
  return topic == GameTopic::ridden || topic == GameTopic::tally;
}

std::optional<double> freshFor(GameTopic topic) {
  return factsOf(topic).freshFor;
}

}  // namespace rivok
