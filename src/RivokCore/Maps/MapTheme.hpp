#pragma once

// A map's look, read from "theme.json": the times of day and weathers it may
// be ridden in, sky, sun, ambient light, fog, ground and road, water, music,
// zones along a route's lap, plants, the rider's skin and the photographs of
// buildings. Absent fields leave the scene's own values alone. Equality and
// hashing go field by field over every stored field.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "RivokCore/Maps/BuildPhotos.hpp"
#include "RivokCore/Maps/GroundKinds.hpp"
#include "RivokCore/Maps/GroundLayer.hpp"
#include "RivokCore/Vocabulary/MapIssue.hpp"
#include "RivokCore/Maps/ThemeAtmosphere.hpp"
#include "RivokCore/Maps/ThemeSurface.hpp"
#include "RivokCore/Maps/ThemeZone.hpp"
#include "RivokCore/Vocabulary/WorldChoices.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok {

class JSONFields;
struct Atmosphere;

struct MapTheme {
  using Sky = ThemeSky;
  using Sun = ThemeSun;
  using Light = ThemeLight;
  using Fog = ThemeFog;
  using Water = ThemeWater;
  using Music = ThemeMusic;
  using Surface = ThemeSurface;
  using Blocks = ThemeBlocks;
  using Plants = ThemePlants;
  using Shading = ThemeShading;
  using Zone = ThemeZone;
  using Indoors = ThemeIndoors;
  using Gate = ThemeGate;

  // Sections this version reads only to warn about their keys; they hold
  // nothing, so any two are equal and they add nothing to a hash.
  struct TextureSlots {
    bool operator==(const TextureSlots&) const = default;
  };
  struct Times {
    bool operator==(const Times&) const = default;
  };
  struct Rain {
    bool operator==(const Rain&) const = default;
  };
  struct WorldPresets {
    bool operator==(const WorldPresets&) const = default;
  };
  struct Post {
    bool operator==(const Post&) const = default;
  };
  struct Biomes {
    bool operator==(const Biomes&) const = default;
  };

  /// The largest "theme.json", in bytes.
  static constexpr std::uint64_t maxBytes = 65'536;
  static constexpr std::size_t maxZones = 32;
  /// Zones of one route that may give the ground or the water.
  static constexpr std::size_t maxPlacingZones = 2;
  /// Different roads among the zones of one route.
  static constexpr std::size_t maxRoadZones = 3;

  std::vector<TimeOfDay> timesOfDay{};  // "time"; empty means any
  std::vector<Weather> weathers{};      // "weather"; empty means any
  bool pixelArt = false;                // the theme's pictures are pixel art
  Sky sky{};
  Sun sun{};
  Light ambient{};
  Fog fog{};
  Surface ground{};  // the smooth ground
  Surface road{};
  Water water{};
  std::optional<Music> music{};
  std::vector<Zone> zones{};
  std::optional<std::string> youWear{};  // the skin the rider wears here
  /// A scenery kind to its model, or to nothing.
  std::map<std::string, std::optional<std::string>> plants{};
  TextureSlots textureSlots{};
  Times times{};
  Rain rain{};
  WorldPresets worlds{};
  Post post{};
  Biomes biomes{};
  Shading shading{};

  /// What a read gives: the theme when no error was found, and every issue in
  /// the order the steps ran.
  struct ReadResult;

  /// Reads "theme.json". `textures` are the names the theme may use, `routes`
  /// the map's route ids (none accepts any route), `path` the file's path for
  /// issues. Never throws.
  static ReadResult read(ByteView bytes, const std::set<std::string>& textures,
                         const std::optional<std::set<std::string>>& routes, const std::string& path);

  /// "music", "sky", "sun", "ambient", "fog", "ground", "road", "water" of
  /// `fields` into `theme`: the map's look at the top level, a zone's inside it.
  static void readLook(JSONFields& fields, MapTheme& theme, const std::set<std::string>& textures,
                       std::vector<MapIssue>& issues);
  /// "plants" of the top level.
  static void readPlants(JSONFields& fields, MapTheme& theme, std::vector<MapIssue>& issues);
  /// "zones" of the top level, with the checks over each route's zones.
  static void readZones(JSONFields& fields, MapTheme& theme, const std::set<std::string>& textures,
                        const std::optional<std::set<std::string>>& routes, std::vector<MapIssue>& issues);

  /// Lays the given values over an atmosphere the day cycle has made.
  void apply(Atmosphere& atmosphere) const;

  /// The one time of day when exactly one is allowed, else nothing.
  std::optional<TimeOfDay> time() const;
  /// A time makes `timesOfDay` that one time; nothing empties it.
  void setTime(std::optional<TimeOfDay> time);
  /// The one weather when exactly one is allowed, else nothing.
  std::optional<Weather> weather() const;
  void setWeather(std::optional<Weather> weather);
  /// Exactly one time of day is allowed.
  bool fixesTime() const { return timesOfDay.size() == 1; }

  /// The sky pictures of the theme and of its zones' looks.
  std::set<std::string> skyTextures() const;
  /// The textures the ground draws: its own, its blocks', layers' and kinds',
  /// and the zones' ground textures.
  std::set<std::string> groundTextures() const;
  /// Every texture the theme names, its zones' looks included.
  std::set<std::string> textures() const;
  /// The models the plants are drawn with.
  std::set<std::string> plantModels() const;

  bool operator==(const MapTheme&) const = default;
};

struct MapTheme::ReadResult {
  std::optional<MapTheme> theme;
  std::vector<MapIssue> issues;
};

}  // namespace rivok

/// Field by field in order; the enumerations by their text.
template <>
struct std::hash<rivok::MapTheme> {
  std::size_t operator()(const rivok::MapTheme& theme) const noexcept;
};
