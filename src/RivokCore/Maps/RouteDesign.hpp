#pragma once

// A route design: one route of a map as the system knows it before a ride
// starts. The drawn centre line and fork roads are in design units (the map's
// box mapped onto 0 to 1); the road profile is a chain of legs; wind, streets,
// city data and the map world (lakes, river, coasts, hills, landmarks,
// regions, theme, skins, cast, terrain) ride along. Designs live in memory
// only: they are made from map files (with the map library) or in code, and
// are never stored.
//
// Fractions of the lap are shares, 0 to 1, of the lap's length measured along
// the road from the start line.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "RivokCore/Maps/MapCastRider.hpp"
#include "RivokCore/Maps/MapFileWorld.hpp"
#include "RivokCore/Maps/MapSkin.hpp"
#include "RivokCore/Maps/MapTheme.hpp"
#include "RivokCore/Vocabulary/CourseKinds.hpp"
#include "RivokCore/Vocabulary/WorldChoices.hpp"
#include "RivokPlatform/Math/Double2.hpp"

namespace rivok {

struct BotProfile;

struct MapFile;
struct MapRoute;

/// One stretch of a road profile.
struct Leg {
  /// A sprint stretch becomes an effort segment of the map's lap.
  enum class Kind { road, sprint };

  double metres = 0;
  double grade = 0;  // per cent, negative downhill
  std::optional<std::string> name{};  // a climb's or a sprint's name
  Kind kind = Kind::road;

  static Leg flat(double metres, double grade);
  static Leg up(double metres, double grade, std::optional<std::string> name = std::nullopt);
  /// Always downhill: the grade's sign is dropped, then negated.
  static Leg down(double metres, double grade);
  static Leg sprint(double metres, std::optional<std::string> name);

  bool operator==(const Leg&) const = default;
};

/// A fork: another road leaves the main road at `u0` and rejoins it at `u1`
/// (0 <= u0 < u1 < 1).
struct SplitDesign {
  double u0 = 0;
  double u1 = 0;
  std::vector<Double2> alt{};  // inner points in riding order, junctions excluded
  std::vector<Leg> altLegs{};
  std::optional<std::string> altName{};
  std::vector<std::string> altNodes{};  // road-network junctions it passes

  bool operator==(const SplitDesign&) const = default;
};

/// Wind over the fractions u0 to u1 of the lap.
struct WindZone {
  double u0 = 0;
  double u1 = 0;
  double speed = 0;    // metres a second
  double fromDeg = 0;  // where it comes from, degrees clockwise from north

  bool operator==(const WindZone&) const = default;
};

/// A street that starts at `u` and runs to the next span's start; the last
/// one runs on through the start line to the first.
struct StreetSpan {
  double u = 0;
  std::string name{};

  bool operator==(const StreetSpan&) const = default;
};

struct DesignLake {
  std::optional<std::string> name{};
  std::vector<Double2> points{};  // outline, design units
  double level = 0;             // water surface, metres
  std::optional<double> bank{};   // metres
  std::optional<double> depth{};  // metres
  std::optional<std::uint32_t> shore{};  // 0xRRGGBB

  bool operator==(const DesignLake&) const = default;
};

struct LandmarkSpot {
  std::string kind{};  // a name from the map's landmarks.json
  Double2 at{};        // design units
  double yaw = 0;    // as the map file gives it

  bool operator==(const LandmarkSpot&) const = default;
};

/// A circle of one biome whose influence fades with distance: at `radius`
/// it has fallen to exp(-2.2).
struct MapRegion {
  std::string name{};
  Biome biome = Biome::village;
  Double2 centre{};     // metres of the map
  double radius = 0;  // metres

  bool operator==(const MapRegion&) const = default;
};

/// One route of a map. `id`, `name`, `blurb`, `isLoop`, `lockedTo`, `suits`,
/// `points` and `splits` are fixed once made; the rest may change on a copy.
/// Designs are made field by field (designated initialisers in this order);
/// a design is expected to hold at least two points and its split, wind and
/// street fractions in order along the lap.
///
/// Designs of map files are made with the map library, which also resolves
/// `dataFile` keys of downloaded maps.
struct RouteDesign {
  /// A dense line and the cumulative length (design units) at each point.
  struct Polyline {
    std::vector<Double2> pts{};
    std::vector<double> cum{};
    bool operator==(const Polyline&) const = default;
  };

  /// Unique among designs; a rider-added map's design is the route's own id,
  /// "@" and 12 hexadecimal digits of the map's content hash.
  std::string id{};
  /// Wire index: 1-31 built in, 128-255 downloaded, 0 the rider's own maps.
  int index = 0;
  std::string name{};
  std::string blurb{};
  bool isLoop = false;
  std::vector<Biome> lockedTo{};  // empty means any biome
  std::vector<CourseType> suits{};
  std::vector<Double2> points{};  // centre line control points, riding order
  std::vector<SplitDesign> splits{};
  /// Where a loop's start line lies, as a share of its spans (each span
  /// counts the same whatever its length); 0 <= startAt < 1.
  double startAt = 0;
  std::vector<Leg> legs{};  // from the start line along the lap
  std::vector<WindZone> wind{};
  /// Metres per design unit of a true-scale map: the lap then follows the
  /// drawn length and the legs are stretched to it.
  std::optional<double> metresPerUnit{};
  std::vector<Double2> river{};  // the map's first river, design units
  double riverWidth = 0;       // metres
  std::vector<LandmarkSpot> landmarks{};
  /// The route's city data file, without ".json": a resource base name, or
  /// "maps/<data key>/<base name>" for a downloaded map.
  std::optional<std::string> dataFile{};
  Double2 dataLo{};       // metres at design point (0, 0) of the city data
  double dataSize = 1;    // metres per design unit in that frame
  std::optional<Double2> geoOrigin{};  // (latitude, longitude) in degrees
  std::vector<StreetSpan> streets{};
  std::vector<std::string> nodes{};  // road-network junctions the route passes
  double startHeight = 0;          // metres at the start line
  std::vector<DesignLake> lakes{};
  std::optional<MapTheme> theme{};
  std::vector<MapWorld::Hill> hills{};
  std::vector<std::vector<Double2>> coasts{};  // design units
  std::optional<double> snowline{};            // metres
  bool racing = true;
  std::vector<MapSkin> skins{};
  std::vector<MapCastRider> cast{};
  std::vector<MapRegion> regions{};
  bool followRegions = false;  // scenery follows the regions along the road
  std::optional<double> tightestBend{};  // metres
  bool oneRoadBothWays = false;
  bool labels = false;
  std::vector<TimeOfDay> routeTimes{};   // empty defers to the theme
  std::vector<Weather> routeWeather{};   // empty defers to the theme
  std::optional<MapWorld::TerrainBase> terrainBase{};
  std::optional<MapWorld::TerrainRoughness> terrainRoughness{};

  /// The design of one route of a map: its geometry in unit coordinates of
  /// the route's box (its own, else the world's), the world's first river,
  /// landmarks in sight, regions and city data. `id` replaces the route's id
  /// when given. Made by field (not a constructor) so designs stay aggregates.
  static RouteDesign fromMap(const MapFile& file, const MapRoute& route,
                             const std::optional<std::string>& id = std::nullopt);

  // MARK: Queries

  bool isTrueScale() const { return metresPerUnit.has_value(); }
  /// A point in city-data metres in design units: (metres - dataLo) / dataSize.
  Double2 unit(Double2 metres) const;
  /// A copy that may not be raced; nothing else changes.
  RouteDesign notForRacing() const;
  /// `routeTimes`, else the theme's times, else empty (any).
  std::vector<TimeOfDay> allowedTimes() const;
  /// `routeWeather`, else the theme's weathers, else empty (any).
  std::vector<Weather> allowedWeather() const;
  bool keepsTime() const { return !allowedTimes().empty(); }
  /// An empty `lockedTo` allows every biome.
  bool allows(Biome biome) const;
  /// The titles of the `lockedTo` biomes as one text ("Coast, Alps and
  /// Snowfields"), in the chosen language's list style once a language was
  /// chosen; nothing when the route is not locked.
  std::optional<std::string> sceneryTitle() const;
  /// The street at a fraction of the lap (taken modulo 1); nothing without
  /// streets. Before the first span it is the last street, which runs on
  /// through the start line.
  std::optional<std::string> roadName(double atFraction) const;
  /// A geographic position in metres about `geoOrigin`, or nothing without one.
  std::optional<Double2> metres(double latitude, double longitude) const;

  // MARK: Lines

  /// The centre line resampled with `samples` samples; a loop's is rotated to
  /// begin at the start line and closed by repeating its first point. An
  /// open design is neither rotated nor closed.
  Polyline polyline(int samples) const;
  // MARK: Cast

  /// The personas of the cast for a ride that wants `count` computer riders:
  /// the first `count` cast riders in order, each in its named skin (the
  /// first skin with that id) when there is one. Empty without a cast or for
  /// a count of 0 or less; then the ride keeps its usual opponents.
  std::vector<BotProfile> castBots(int count) const;
  /// Riders keep their kit all along the route (warp gates leave it alone)
  /// when the map brings skins.
  bool ridersKeepKit() const { return !skins.empty(); }

  /// A fork's road from its junction on `main` through its inner points to
  /// where it rejoins, resampled open with 500 samples (501 points).
  std::vector<Double2> branch(const SplitDesign& split, const Polyline& main) const;
  /// The point at a fraction (clamped to 0...1) of a polyline's length.
  static Double2 point(const Polyline& line, double at);
  /// Centripetal Catmull-Rom resampling, span by span, at least 4 samples a
  /// span. An open line ends on its last control point; a closed one stops a
  /// sample short of its first. Fewer than two points come back unchanged.
  static std::vector<Double2> catmullRom(const std::vector<Double2>& points, bool closed, int samples);
  /// Open resampling with 24 samples a control point, at least 48.
  static std::vector<Double2> catmullRomOpen(const std::vector<Double2>& points);

  bool operator==(const RouteDesign&) const = default;
};

}  // namespace rivok

// Every stored field in declaration order.
#define RIVOK_ROUTE_DESIGN_HASH(Type)                         \
  template <>                                                 \
  struct std::hash<Type> {                                    \
    std::size_t operator()(const Type& value) const noexcept; \
  };
RIVOK_ROUTE_DESIGN_HASH(rivok::Leg)
RIVOK_ROUTE_DESIGN_HASH(rivok::SplitDesign)
RIVOK_ROUTE_DESIGN_HASH(rivok::WindZone)
RIVOK_ROUTE_DESIGN_HASH(rivok::StreetSpan)
RIVOK_ROUTE_DESIGN_HASH(rivok::DesignLake)
RIVOK_ROUTE_DESIGN_HASH(rivok::LandmarkSpot)
RIVOK_ROUTE_DESIGN_HASH(rivok::MapRegion)
RIVOK_ROUTE_DESIGN_HASH(rivok::RouteDesign)
#undef RIVOK_ROUTE_DESIGN_HASH
