#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "RivokPlatform/Text/EnumTable.hpp"
#include "RivokWire/Json/JSONWire.hpp"

namespace rivok {

/// What a node says about itself to every peer. It travels JSON-encoded as
/// the profile of the mesh node's card; receivers take role, network and pow
/// from the node card's own fields.
struct PeerCard {
  /// The position of a case is the role byte of the node card.
  enum class Role : std::uint8_t { rider, observer, node };

  static constexpr std::size_t maxWorldClaims = 8;

  // Required when reading.
  std::string name;
  std::string flag;  // empty for none
  Role role = Role::rider;
  std::uint32_t jersey = 0;
  std::uint32_t accent = 0;
  std::uint32_t helmet = 0;
  std::string pattern;      // "solid" for a plain jersey
  std::string category;     // a single capital letter for a rider
  std::int64_t massKg = 0;  // rider and bike together
  std::string app;
  std::string network;
  std::uint64_t pow = 0;  // the identity's proof-of-work nonce
  double nameSince = 0;   // seconds since 1970; 0 on an observer's card
  // Optional.
  std::optional<std::uint32_t> shorts;
  std::optional<std::uint32_t> socks;
  std::optional<std::uint32_t> shoes;
  std::optional<std::uint32_t> bike;
  std::optional<std::uint32_t> skin;
  std::optional<bool> bot;
  std::optional<std::string> botOperator;
  std::optional<std::string> botStyle;
  std::optional<double> botWkg;
  std::optional<std::int64_t> categoryPoints;
  std::optional<std::string> ageBand;
  std::optional<std::string> gender;  // "F" or "M"
  std::optional<std::string> botCast;
  std::optional<std::string> botFill;  // present on a bot that fills a race's field
  std::optional<std::int64_t> botSlot;
  std::optional<bool> hosts;                       // willing to host bots for races
  std::optional<std::vector<std::string>> worlds;  // world titles claimed
  std::optional<std::string> node;                 // an infrastructure node's kind

  /// The card of a node that watches without riding.
  static PeerCard observer(std::string name, std::string network, std::uint64_t pow);

  bool isBot() const { return bot.value_or(false); }
  bool isFill() const { return isBot() && botFill.has_value(); }
  /// Only for role `node`: `node` when set, else "relay" or "server" from the
  /// name's (case-sensitive) prefix, else nothing.
  std::optional<std::string> nodeKind() const;

  bool isPlausible() const;

  friend bool operator==(const PeerCard&, const PeerCard&) = default;
};

template <>
struct EnumTraits<PeerCard::Role> {
  static constexpr auto table = std::to_array<EnumEntry<PeerCard::Role>>({
      {PeerCard::Role::rider, "rider"},
      {PeerCard::Role::observer, "observer"},
      {PeerCard::Role::node, "node"},
  });
};
static_assert(enumTableIsValid<PeerCard::Role>());

extern template Data JSONWire::encode(const PeerCard&);
extern template std::optional<PeerCard> JSONWire::decode(ByteView, std::size_t);

}  // namespace rivok

template <>
struct std::hash<rivok::PeerCard> {
  std::size_t operator()(const rivok::PeerCard& card) const noexcept;
};
