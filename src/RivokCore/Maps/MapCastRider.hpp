#pragma once

// One of a map's own riders, from its cast file "cast.json": who they are,
// which skin they wear, how they ride and what they say. Every text is shown
// to other riders, so it passes the map text rules or the rider-name rules,
// and one bad rider refuses the whole cast.

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "RivokCore/Vocabulary/Persona.hpp"
#include "RivokCore/Vocabulary/MapIssue.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok {

struct BotProfile;
struct MapSkin;
struct MapWadLimits;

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

  struct ReadResult {
    std::vector<MapCastRider> riders;  // empty whenever `issues` holds an error
    std::vector<MapIssue> issues;
  };
  /// Reads and checks a whole cast file. `skins` are the skin names a rider
  /// may wear. Never throws: every problem is an issue at "cast.json" or
  /// "cast.json <path>", and the first error ends the read.
  static ReadResult read(ByteView data, const std::set<std::string>& skins, const MapWadLimits& limits);

  /// The rider-name rules' message for `name`, or nothing; a name counts as
  /// rude only when the map word filter agrees.
  static std::optional<std::string> riderNameProblem(std::string_view name);
  /// Exactly one character, not starting with an ASCII scalar, of at most 16
  /// scalars each an emoji, a joiner, variation selector 16 or a tag.
  static bool isEmoji(std::string_view text);
  /// Whether the text holds a scalar of `rudeEmoji`.
  static bool isRude(std::string_view text);
  /// What is wrong with a banter line (length, placeholders, text rules,
  /// words), or nothing.
  static std::optional<std::string> lineProblem(std::string_view line);

  /// "cast-" + id: the persona id of this rider's bot.
  std::string botID() const;
  /// The persona of this rider wearing `skin`, at place `index` (from 0) of
  /// the cast; the voices come from a built-in persona of the same
  /// personality (else the roster's first).
  BotProfile bot(const MapSkin* skin, std::size_t index) const;
  /// The same with the voices taken from `roster` (not empty) instead of the
  /// built-in personas.
  BotProfile bot(const MapSkin* skin, std::size_t index, const std::vector<BotProfile>& roster) const;

  bool operator==(const MapCastRider&) const = default;
};

}  // namespace rivok

/// Every field in order; the enumerations by their raw value.
template <>
struct std::hash<rivok::MapCastRider> {
  std::size_t operator()(const rivok::MapCastRider& rider) const noexcept;
};
