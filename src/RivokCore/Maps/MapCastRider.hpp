#pragma once

// One of a map's own riders, from its cast file: who they are, which skin
// they wear, how they ride and what they say. The cast file reader and its
// text rules come with the map folder check.

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "RivokCore/Vocabulary/Persona.hpp"

namespace rivok {

struct MapCastRider {
  /// Most lines a rider may have for one event.
  static constexpr int linesPerEvent = 20;
  /// Longest line and bio, in characters (extended grapheme clusters).
  static constexpr int lineLength = 140;
  static constexpr int bioLength = 200;

  std::string id{};     // unique within the cast
  std::string name{};   // shown as written
  std::string emoji{};  // one emoji shown with the rider
  std::optional<std::string> skin{};  // a skin of the map's folder
  Specialty specialty = Specialty::climber;
  Personality personality = Personality::roaster;
  double strength = 1.0;    // 0.8 to 1.2
  double aggression = 0.5;  // 0 to 1
  double chattiness = 0.5;  // 0 to 1
  std::string bio{};
  std::map<std::string, std::vector<std::string>> lines{};  // event name -> banter lines

  /// The specialty words of the cast file; "all-rounder" and "time-trialist"
  /// are hyphenated unlike the raw values.
  static const std::map<std::string, Specialty, std::less<>>& specialties();
  /// The twenty event names a rider may have lines for, in their fixed order.
  static const std::vector<std::string>& events();
  /// The names a line may fill in, each written in braces: {user}, {gap}, ...
  static const std::vector<std::string>& placeholders();
  /// Scalars refused in a rider's emoji.
  static const std::set<char32_t>& rudeEmoji();

  bool operator==(const MapCastRider&) const = default;
};

}  // namespace rivok

/// Every field in order; the enumerations by their raw value.
template <>
struct std::hash<rivok::MapCastRider> {
  std::size_t operator()(const rivok::MapCastRider& rider) const noexcept;
};
