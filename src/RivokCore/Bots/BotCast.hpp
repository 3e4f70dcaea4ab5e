#pragma once

// The cast: sixty-four named bots that ride in races, twelve of them the
// built-in personas. Every peer looks a bot's member up here, so it shows the
// same name, flag, jersey and character everywhere.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "RivokCore/Bots/BotProfile.hpp"
#include "RivokCore/Bots/BotStyle.hpp"
#include "RivokCore/Bots/BotTraits.hpp"
#include "RivokCore/Vocabulary/Persona.hpp"
#include "RivokCore/Events/AgeBand.hpp"
#include "RivokCore/Vocabulary/JerseyPattern.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok {

struct CastMember {
  /// A lower-case word, unique in the cast.
  std::string id;
  std::string first;
  /// A flag choice code.
  std::string flag;
  std::optional<RiderGender> gender;
  BotStyle style = BotStyle::allRounder;
  BotTraits traits;
  Personality personality = Personality::roaster;
  /// 0xRRGGBB.
  std::uint32_t jersey = 0;
  JerseyPattern pattern = JerseyPattern::solid();
  /// The built-in persona that speaks for the member.
  std::optional<std::string> profile;

  /// The member for a built-in persona.
  static CastMember fromPersona(const BotProfile& persona);

  /// `first` followed by " Bot".
  std::string name() const;
  BotArchetype archetype() const { return traits.archetype(); }
  /// The built-in persona named by `profile`, else one made from the member.
  BotProfile voice() const;
  /// The speech engine's voice id.
  std::string kokoroVoice() const;

  bool operator==(const CastMember&) const = default;
};

struct BotCast {
  BotCast() = delete;

  /// The personas as members, in roster order, then the fifty-two named
  /// members. Built once; a duplicate id or name stops the program.
  static const std::vector<CastMember>& all();
  static std::optional<CastMember> find(std::string_view id);
  static std::optional<CastMember> member(std::string_view id) { return find(id); }
  /// The member whose `name()` is exactly this text.
  static std::optional<CastMember> findByName(std::string_view name);
  /// A member's traits, or the seeded traits of the key for the style.
  static BotTraits traits(const std::optional<std::string>& cast, ByteView key, BotStyle style);
};

}  // namespace rivok

template <>
struct std::hash<rivok::CastMember> {
  std::size_t operator()(const rivok::CastMember& member) const noexcept;
};
