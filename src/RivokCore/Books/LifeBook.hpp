#pragma once

// The life book, "life.json" of a map folder: movers that drift, circle or
// follow a path, flocks of the built-in flock kinds, groups of moving copies
// that pop, roll or graze, and timelines that animate a model's parts. Beside
// the reader and checker stand the stateless grazing walk and the eased
// timelines the map dressing plays.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "RivokCore/Vocabulary/MapIssue.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"
#include "RivokPlatform/Math/Double2.hpp"
#include "RivokPlatform/Math/Float3.hpp"
#include "RivokPlatform/Text/EnumTable.hpp"

namespace rivok {

class JSONFields;
class JSONValue;

/// Material name to linear colour.
using MaterialTint = std::map<std::string, Float3>;

/// { "material": "#rrggbb", … } with tint materials only; throws MapDecodeError.
MaterialTint readMaterialTint(const JSONValue& value, std::string_view path);

struct LifeBook {
  /// How high a mover or flock goes.
  struct Height {
    /// A fixed height, metres.
    struct At {
      double metres = 0;
      bool operator==(const At&) const = default;
    };
    /// Above the ground, or above water where there is water under it.
    struct Surface {
      double by = 0;
      bool operator==(const Surface&) const = default;
    };
    struct Water {
      double by = 0;
      bool operator==(const Water&) const = default;
    };
    /// Clear over the ground by `by`, at least at `least`.
    struct Clear {
      double by = 0;
      double least = -20'000;
      bool operator==(const Clear&) const = default;
    };
    using Case = std::variant<At, Surface, Water, Clear>;

    Case value = At{};
    bool operator==(const Height&) const = default;
  };

  using Triple = std::array<double, 3>;

  struct Drift {
    Double2 centre;
    Double2 reach;
    double rise = 0;
    Triple periods{};
    Triple phases{};
    bool operator==(const Drift&) const = default;
  };
  struct Circuit {
    Double2 centre;
    Double2 radii;
    double period = 1;
    double phase = 0;
    bool clockwise = true;
    bool operator==(const Circuit&) const = default;
  };
  struct Path {
    /// (x, y, height); a point given without its height has 0.
    std::vector<Double3> points;
    /// Whether any point was given with its height.
    bool heights = false;
    bool closed = true;
    bool smooth = false;
    std::optional<double> speed;
    std::optional<double> period;
    /// Names of a set piece's paths.
    std::vector<std::string> follow;
    bool operator==(const Path&) const = default;
  };
  using Motion = std::variant<Drift, Circuit, Path>;

  struct Bob {
    double height = 0;
    double period = 1;
    double phase = 0;
    bool operator==(const Bob&) const = default;
  };
  struct Lean {
    double angle = 0;
    double sway = 0;
    bool operator==(const Lean&) const = default;
  };

  struct Mover {
    std::optional<std::string> name;
    std::string model;
    std::vector<MaterialTint> tints;
    double scale = 1;
    std::vector<std::string> routes;
    std::int64_t count = 1;
    Motion motion = Drift{};
    Height height;
    std::optional<double> spin;
    std::optional<double> facing;
    std::optional<Bob> bob;
    std::optional<Lean> lean;
    bool operator==(const Mover&) const = default;
  };

  struct Flock {
    std::string flock;
    Double2 at;
    Height height;
    double radius = 1;
    double slower = 0;
    double phase = 0;
    std::uint64_t seed = 0;
    std::vector<std::string> routes;
    std::optional<std::string> name;
    bool operator==(const Flock&) const = default;
  };

  struct Pop {
    double depth = 0;
    double period = 1;
    double hidden = 0;
    bool operator==(const Pop&) const = default;
  };
  struct Roll {
    double distance = 0;
    double period = 1;
    double radius = 1;
    bool operator==(const Roll&) const = default;
  };

  /// A grazing walk: turn on the spot, walk to a random spot within the
  /// disc, pause there with a dip, again. Computed from the time and a seed
  /// alone, so any moment can be asked for in any order.
  struct Graze {
    struct Pause {
      double least = 0;
      double most = 0;
      bool operator==(const Pause&) const = default;
    };
    struct Pose {
      /// Offset from the copy's spot along the ground axes, metres.
      double x = 0;
      double z = 0;
      /// Radians about the vertical; 0 faces along -z.
      double yaw = 0;
      /// Radians; 0 while turning or walking.
      double dip = 0;
      bool walking = false;
      bool operator==(const Pose&) const = default;
    };

    /// Radians a second of a turn on the spot.
    static constexpr double turnRate = 2.0;

    double radius = 1;
    double pace = 1;
    Pause pause;
    double dip = 40;

    /// Seconds a turn and a walk together take at most.
    double longestWalk() const;
    /// Where the copy is at time t. Outside the walk's domain (t not finite,
    /// or too large for the leg numbers) it answers the pose at t = 0.
    Pose pose(double t, std::uint64_t seed) const;
    /// The end point (x, z) of leg k.
    Double2 spot(std::uint64_t seed, std::int64_t leg) const;
    /// The time leg k starts.
    double legStart(std::uint64_t seed, std::int64_t leg) const;

    bool operator==(const Graze&) const = default;
  };
  using Way = std::variant<Pop, Roll, Graze>;

  struct Moving {
    std::string model;
    Way way = Pop{};
    bool operator==(const Moving&) const = default;
  };

  struct Timeline {
    struct Key {
      enum class Ease { linear, in, out };
      double at = 0;
      double lift = 0;
      Ease ease = Ease::linear;
      bool operator==(const Key&) const = default;
    };
    struct Stretch {
      double above = 0;
      double by = 1;
      bool operator==(const Stretch&) const = default;
    };
    struct Part {
      std::string part;
      std::optional<std::string> with;
      std::vector<Key> keys;
      /// Spans (from, to) in seconds; empty: always shown.
      std::vector<Double2> shown;
      std::optional<double> hideAbove;
      /// (size, by).
      std::optional<Double2> flicker;
      std::optional<Stretch> stretch;
      bool additive = false;
      bool operator==(const Part&) const = default;
    };
    struct Effect {
      std::string kind;
      std::optional<std::string> with;
      std::optional<double> below;
      Float3 colour;
      double opacity = 1;
      double radius = 1;
      double rate = 0;
      double size = 1;
      double life = 1;
      double speed = 0;
      bool operator==(const Effect&) const = default;
    };
    struct Place {
      std::vector<std::string> routes;
      Double2 at;
      bool operator==(const Place&) const = default;
    };
    /// Runs once the followed position comes within `metres` of the model.
    struct Near {
      double metres = 1;
      bool operator==(const Near&) const = default;
    };
    /// Runs at the time it is given, modulo the period.
    struct Clock {
      bool operator==(const Clock&) const = default;
    };
    using Start = std::variant<Near, Clock>;

    std::string model;
    std::vector<Place> places;
    double yaw = 0;
    double period = 1;
    Start start = Clock{};
    std::vector<Part> parts;
    std::vector<Effect> effects;
    std::optional<std::string> name;
    std::map<std::string, double> moments;

    /// Where the model stands on a route: the first place naming it, else the
    /// first place naming no route, else none.
    std::optional<Double2> place(std::string_view route) const;
    /// The eased lift of a key curve at t.
    static double lift(const std::vector<Key>& keys, double t);
    /// Whether t lies in one of the spans (always, for none).
    static bool within(const std::vector<Double2>& spans, double t);

    bool operator==(const Timeline&) const = default;
  };

  static constexpr std::string_view fileName = "life.json";
  static constexpr std::int64_t maxBytes = 4'194'304;
  /// Movers, flocks and timelines together.
  static constexpr std::size_t maxMovers = 512;
  static constexpr std::size_t maxPoints = 4000;

  std::vector<Mover> movers;
  std::vector<Flock> flocks;
  std::vector<Moving> moving;
  std::vector<Timeline> timelines;

  /// Throws MapDecodeError at the first fault.
  static LifeBook read(ByteView bytes);
  /// The book (none when its read failed) and what refers to no model or route of the map.
  static std::pair<std::optional<LifeBook>, std::vector<MapIssue>> check(ByteView bytes,
                                                                         const std::set<std::string>& models,
                                                                         const std::set<std::string>& routes);

  // The shared readers; each throws MapDecodeError.
  static Height readHeight(const JSONValue& value, std::string_view path);
  static Double2 checkMapPoint(std::string_view path, Double2 point);
  static std::string readModelRef(JSONFields& fields, std::string_view key);
  static std::vector<std::string> readRoutes(JSONFields& fields);
  /// A required triple when `defaultValue` is none.
  static Triple readTriple(JSONFields& fields, std::string_view key, std::optional<Triple> defaultValue,
                           double lo, double hi);

  static Mover readMover(const JSONValue& value, std::string_view path);
  static Flock readFlock(const JSONValue& value, std::string_view path);
  static Moving readMoving(const JSONValue& value, std::string_view path);
  static Timeline readTimeline(const JSONValue& value, std::string_view path);
  static Timeline::Place readPlace(const JSONValue& value, std::string_view path);
  static Timeline::Part readTimelinePart(const JSONValue& value, std::string_view path, double period);
  static Timeline::Key readKey(const JSONValue& value, std::string_view path, double period);
  static Timeline::Effect readEffect(const JSONValue& value, std::string_view path,
                                     const std::set<std::string>& parts);

  bool operator==(const LifeBook&) const = default;
};

template <>
struct EnumTraits<LifeBook::Timeline::Key::Ease> {
  static constexpr auto table = std::to_array<EnumEntry<LifeBook::Timeline::Key::Ease>>({
      {LifeBook::Timeline::Key::Ease::linear, "linear"},
      {LifeBook::Timeline::Key::Ease::in, "in"},
      {LifeBook::Timeline::Key::Ease::out, "out"},
  });
};
static_assert(enumTableIsValid<LifeBook::Timeline::Key::Ease>());

}  // namespace rivok
