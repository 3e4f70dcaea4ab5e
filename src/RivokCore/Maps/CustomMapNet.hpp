#pragma once

// How a route of a rider-made map is named on the peer network, and which
// gossip channel traffic about such a map uses. A map id is 64 lower-case
// hexadecimal characters; a route's network name is its route id, "@" and
// the map id.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rivok {

struct CustomMapNet {
  CustomMapNet() = delete;

  /// A closed range of gossip channel numbers.
  struct ChannelRange {
    int lowerBound;
    int upperBound;
    constexpr bool contains(int value) const { return value >= lowerBound && value <= upperBound; }
  };

  /// The gossip channels of custom maps.
  static constexpr ChannelRange channels{64, 127};

  /// A route id and the map id it belongs to.
  struct Parsed {
    std::string route;
    std::string mapID;
    bool operator==(const Parsed&) const = default;
  };

  /// route + "@" + mapID.
  static std::string name(std::string_view route, std::string_view mapID);
  /// Exactly one "@", a route id that is a map identifier and a valid map id;
  /// nothing otherwise.
  static std::optional<Parsed> parse(std::string_view text);
  /// 64 bytes, each "0"-"9" or "a"-"f".
  static bool isMapID(std::string_view text);
  /// 64 + the low six bits of the byte the id's first two characters stand
  /// for; 64 when they are not hexadecimal or the id is shorter.
  static std::uint8_t channel(std::string_view mapID);
};

}  // namespace rivok
