#pragma once

// A computer rider's persona, and the twelve built into the program.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "RivokCore/Vocabulary/Persona.hpp"
#include "RivokCore/Events/AgeBand.hpp"
#include "RivokCore/Vocabulary/JerseyPattern.hpp"
#include "RivokCore/Vocabulary/Kit.hpp"
#include "RivokCore/Maps/MapSkin.hpp"

namespace rivok {

/// The colours of computer riders that wear no skin of their own, picked by
/// the rider's place (mod 16): a map's cast bots and the network bots.
inline constexpr std::array<std::uint32_t, 16> botColours{
    0x22E4FF, 0xFF2E88, 0xFFE45E, 0x3DFF9A, 0xFF8A3D, 0x8B5CFF, 0xFFFFFF, 0x2B59FF,
    0xE0203A, 0x1A1A22, 0xC6FF3D, 0xFF4FD8, 0x00B3A4, 0xF2A0C0, 0x7A4A32, 0xA8B8D0};

struct BotProfile {
  /// A lower-case word ("viri").
  std::string id{};
  std::string name{};
  /// A first name.
  std::string short_{};
  /// The flag of the persona's country.
  std::string emoji{};
  std::uint32_t colorHex = 0;
  Specialty specialty = Specialty::allRounder;
  Personality personality = Personality::friendly;
  std::string bio{};
  /// Relative strength, 1 for a standard rider.
  double strength = 1;
  double aggression = 0;
  double chattiness = 0;
  /// A language tag such as "en-GB".
  std::string voiceLanguage{};
  float voicePitch = 1;
  float voiceRate = 0.5f;
  /// System voices, most preferred first.
  std::vector<std::string> preferredVoices{};
  std::vector<std::string> signature{};
  std::string elevenVoice = "George";
  std::string openAIVoice = "alloy";
  std::string openAIStyle{};
  JerseyPattern pattern = JerseyPattern::solid();
  /// Teammates share it.
  std::optional<std::string> team{};
  /// The teammate this persona leads out in a sprint.
  std::optional<std::string> leadsOut{};
  std::string kokoroVoice = "af_heart";
  float kokoroSpeed = 1.0f;
  /// Further lines under string keys (from a map's cast file).
  std::map<std::string, std::vector<std::string>> lines{};
  std::optional<Kit> kit{};
  std::optional<std::string> jerseyTexture{};
  std::optional<std::string> jerseyTint{};
  std::map<MapSkin::Part, std::string> attach{};
  std::optional<MapSkin::Hides> hides{};

  bool operator==(const BotProfile&) const = default;

  /// The entry of `genders()` under this persona's id, whoever made it.
  std::optional<RiderGender> gender() const;

  /// The built-in personas' genders; unit7 has none.
  static const std::map<std::string, RiderGender>& genders();
  /// The twelve built-in personas, made once, in their fixed order.
  static const std::vector<BotProfile>& roster();
  /// The roster's persona with exactly this id.
  static std::optional<BotProfile> find(std::string_view id);
};

}  // namespace rivok

template <>
struct std::hash<rivok::BotProfile> {
  std::size_t operator()(const rivok::BotProfile& profile) const noexcept;
};
