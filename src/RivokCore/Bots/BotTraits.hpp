#pragma once

// A bot's racing character: six shares that race tactics read, and the named
// archetype they make. Every peer derives the same traits for a bot from its
// cast digits or its key alone.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "RivokCore/Bots/BotStyle.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"
#include "RivokPlatform/Storage/JsonRecordFwd.hpp"
#include "RivokPlatform/Text/EnumTable.hpp"

namespace rivok {

enum class BotArchetype { terrier, gambler, wheelSucker, metronome, workhorse, diesel, schemer, opportunist };

template <>
struct EnumTraits<BotArchetype> {
  static constexpr auto table = std::to_array<EnumEntry<BotArchetype>>({
      {BotArchetype::terrier, "terrier"},
      {BotArchetype::gambler, "gambler"},
      {BotArchetype::wheelSucker, "wheelSucker"},
      {BotArchetype::metronome, "metronome"},
      {BotArchetype::workhorse, "workhorse"},
      {BotArchetype::diesel, "diesel"},
      {BotArchetype::schemer, "schemer"},
      {BotArchetype::opportunist, "opportunist"},
  });
};
static_assert(enumTableIsValid<BotArchetype>());

std::string title(BotArchetype archetype);
std::string blurb(BotArchetype archetype);
std::string_view symbol(BotArchetype archetype);
/// The helmet visor's colour, 0xRRGGBB.
std::uint32_t visors(BotArchetype archetype);

struct BotTraits {
  double aggression = 0.5;
  double patience = 0.5;
  double nerve = 0.5;
  double workRate = 0.5;
  double grudge = 0.5;
  double craft = 0.5;

  BotTraits() = default;
  /// Each value kept within 0 … 1.
  BotTraits(double aggression, double patience, double nerve, double workRate, double grudge, double craft);
  /// From a digit string: each character that is one code point with a whole
  /// numeric value v gives v / 9, in field order; missing fields take 0.5.
  explicit BotTraits(std::string_view digits);

  /// The draw every peer makes alike for a bot that is no cast member.
  static BotTraits seeded(ByteView key, BotStyle style);

  BotArchetype archetype() const;
  /// The six labels ("Aggression" … "Race craft") with their values.
  std::vector<std::pair<std::string, double>> bars() const;

  /// The six keys in field order. Decoding requires all six numbers and
  /// stores them as read; it throws RecordError otherwise.
  Json toJson() const;
  static BotTraits fromJson(const Json& value);

  bool operator==(const BotTraits&) const = default;

  /// Values as read, without the 0 … 1 limit (decoding only).
  static BotTraits unchecked(double aggression, double patience, double nerve, double workRate, double grudge,
                             double craft);
};

/// The classification, rules in a fixed order; grudge plays no part.
BotArchetype archetypeOf(const BotTraits& traits);

}  // namespace rivok

template <>
struct std::hash<rivok::BotTraits> {
  std::size_t operator()(const rivok::BotTraits& traits) const noexcept;
};
