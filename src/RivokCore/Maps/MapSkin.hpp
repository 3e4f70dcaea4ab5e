#pragma once

// A map's own rider outfit: jersey colour and pattern, optional colours for
// the rest of the kit, jersey pictures from the map's textures, models of the
// map attached to parts of the body, and whether the built-in rider is hidden.
// One skin file "skins/<name>.json" of a map folder holds one skin.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include <string_view>
#include <vector>

#include "RivokCore/Vocabulary/JerseyPattern.hpp"
#include "RivokCore/Vocabulary/Kit.hpp"
#include "RivokCore/Vocabulary/MapIssue.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"
#include "RivokPlatform/Text/EnumTable.hpp"

namespace rivok {

struct MapWadLimits;

struct MapSkin {
  /// Body parts a model can be attached to; the text forms are the skin
  /// file's keys.
  enum class Part {
    helmet,
    torso,
    shoulderLeft,
    shoulderRight,
    forearmLeft,
    forearmRight,
    thighLeft,
    thighRight,
    shinLeft,
    shinRight,
  };
  /// What a skin hides of the built-in rider.
  enum class Hides { rider };
  /// Pieces of the built-in rider model that attached models can replace.
  enum class Piece { body, thighLeft, thighRight, shinLeft, shinRight };

  /// Triangles the models attached by one skin may have together, in their
  /// full, far and distant versions.
  static constexpr int maxAttachTriangles = 2'500;
  static constexpr int maxAttachFarTriangles = 500;
  static constexpr int maxAttachDistantTriangles = 250;

  std::string id{};  // the file name without "skins/" and ".json"
  std::string name{};
  JerseyPattern pattern{};     // "solid" unless the file names one
  std::uint32_t color = 0;   // 0xRRGGBB
  std::optional<std::uint32_t> accent{};
  std::optional<std::uint32_t> helmet{};
  std::optional<std::uint32_t> shorts{};
  std::optional<std::uint32_t> socks{};
  std::optional<std::uint32_t> shoes{};
  std::optional<std::uint32_t> bike{};
  std::optional<std::uint32_t> skin{};
  std::optional<std::string> jerseyTexture{};  // a map texture's name
  std::optional<std::string> jerseyTint{};     // a map texture's name
  std::map<Part, std::string> attach{};        // part -> a map model's name
  std::optional<Hides> hides{};

  struct ReadResult;
  /// Reads and checks the skin file "skins/{id}.json". `textures` are the
  /// map's texture names as a skin must write them. Never throws: every
  /// problem is an issue whose path begins with the file's path.
  static ReadResult read(ByteView data, std::string_view id, const std::set<std::string>& textures,
                         const MapWadLimits& limits);

  /// The skin as the kit riders are dressed in; colours the skin leaves out
  /// take the kit's usual ones (the helmet the jersey's colour).
  Kit kit() const;

  /// Helmet, torso, both shoulders and both forearms: together the body piece.
  static const std::set<Part>& bodyParts();
  /// The pieces of the built-in rider that models on `parts` replace: the
  /// body only when every body part is covered, each leg piece by its own part.
  static std::set<Piece> covers(const std::set<Part>& parts);
  /// The colour a rider wearing the skin is named in: a dark jersey
  /// (luminance below 110) is named in its accent when the accent is lighter.
  std::uint32_t nameColour() const;

  bool operator==(const MapSkin&) const = default;
};

struct MapSkin::ReadResult {
  std::optional<MapSkin> skin;  // present exactly when `issues` holds no error
  std::vector<MapIssue> issues;
};

}  // namespace rivok

template <>
struct rivok::EnumTraits<rivok::MapSkin::Part> {
  static constexpr auto table = std::to_array<EnumEntry<MapSkin::Part>>({
      {MapSkin::Part::helmet, "helmet"},
      {MapSkin::Part::torso, "torso"},
      {MapSkin::Part::shoulderLeft, "shoulder-left"},
      {MapSkin::Part::shoulderRight, "shoulder-right"},
      {MapSkin::Part::forearmLeft, "forearm-left"},
      {MapSkin::Part::forearmRight, "forearm-right"},
      {MapSkin::Part::thighLeft, "thigh-left"},
      {MapSkin::Part::thighRight, "thigh-right"},
      {MapSkin::Part::shinLeft, "shin-left"},
      {MapSkin::Part::shinRight, "shin-right"},
  });
};
static_assert(rivok::enumTableIsValid<rivok::MapSkin::Part>());

template <>
struct rivok::EnumTraits<rivok::MapSkin::Hides> {
  static constexpr auto table = std::to_array<EnumEntry<MapSkin::Hides>>({
      {MapSkin::Hides::rider, "rider"},
  });
};
static_assert(rivok::enumTableIsValid<rivok::MapSkin::Hides>());

template <>
struct rivok::EnumTraits<rivok::MapSkin::Piece> {
  static constexpr auto table = std::to_array<EnumEntry<MapSkin::Piece>>({
      {MapSkin::Piece::body, "body"},
      {MapSkin::Piece::thighLeft, "thigh-left"},
      {MapSkin::Piece::thighRight, "thigh-right"},
      {MapSkin::Piece::shinLeft, "shin-left"},
      {MapSkin::Piece::shinRight, "shin-right"},
  });
};
static_assert(rivok::enumTableIsValid<rivok::MapSkin::Piece>());

/// Every field in order; parts by their text form.
template <>
struct std::hash<rivok::MapSkin> {
  std::size_t operator()(const rivok::MapSkin& skin) const noexcept;
};
