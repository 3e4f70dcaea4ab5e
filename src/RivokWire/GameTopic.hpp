#pragma once

// The constants every node of the game's network agrees on, and the game
// topics of gossip items with their scope, body limit and freshness.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "RivokNet/Core/NodeRecords.hpp"
#include "RivokNet/Mesh/TopicRule.hpp"
#include "RivokPlatform/Text/EnumTable.hpp"

namespace rivok {

struct RivokNetwork {
  RivokNetwork() = delete;

  /// The public game network; every card announces it.
  static constexpr std::string_view main = "rivok-main-2";
  /// The network a node started for testing joins instead.
  static constexpr std::string_view test = "rivok-test-2";
  /// The application identifier in every rider's and observer's card.
  static constexpr std::string_view appVersion = "rivok/1.1";
  /// Hosts (with port) a node may contact first. None are built in: well-known
  /// nodes are a setting.
  static constexpr std::array<std::string_view, 0> seedHosts{};
};

/// What the body of a gossip item is, by its one-byte topic.
enum class GameTopic : std::uint8_t {
  crossing = 1,
  thumbs = 2,
  report = 3,
  hideList = 4,
  result = 5,
  lap = 6,
  start = 7,
  rating = 8,
  ridden = 9,
  tally = 10,
};

template <>
struct EnumTraits<GameTopic> {
  static constexpr auto table = std::to_array<EnumEntry<GameTopic, std::uint8_t>>({
      {GameTopic::crossing, 1},
      {GameTopic::thumbs, 2},
      {GameTopic::report, 3},
      {GameTopic::hideList, 4},
      {GameTopic::result, 5},
      {GameTopic::lap, 6},
      {GameTopic::start, 7},
      {GameTopic::rating, 8},
      {GameTopic::ridden, 9},
      {GameTopic::tally, 10},
  });
};
static_assert(enumTableIsValid<GameTopic>());

/// The topic of a raw byte; nothing for 0 and 11 to 255.
std::optional<GameTopic> gameTopicFrom(std::uint8_t raw);

/// The scope a publisher puts on every item of the topic.
GossipItem::Scope scope(GameTopic topic);
/// The mesh's rule for any topic byte: bytes that are no game topic get no
/// scope and the default body limit. Pure; safe on the mesh node's queue.
TopicRule gameTopicRule(std::uint8_t topic);
/// Topics that travel only as archive records, never as gossip (their body
/// limit of 0 makes the mesh refuse any such item with a body).
bool isLedgerOnly(GameTopic topic);
/// Seconds after signing at which a receiver drops an item of the topic;
/// nothing for topics whose items do not age.
std::optional<double> freshFor(GameTopic topic);

}  // namespace rivok
