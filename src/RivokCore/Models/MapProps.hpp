#pragma once

// The props a map's author places in the world (props.json): models, prop
// scenes and billboards, each at a point, in a row along a route or
// scattered in a disc from a seed.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "RivokCore/Models/ModelVary.hpp"
#include "RivokCore/Vocabulary/MapIssue.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"
#include "RivokPlatform/Math/Double2.hpp"
#include "RivokPlatform/Math/Float2.hpp"
#include "RivokPlatform/Text/EnumTable.hpp"

namespace rivok {

class JSONValue;
class PropRoad;
struct PropCopy;  // RivokCore/Models/PropCopy.hpp

struct MapProps {
  enum class Side { left, right, both };

  /// A flat picture board.
  struct Billboard {
    enum class Mount { stand, wall, bridge };

    Double2 size{};  // [across, high] in metres
    Mount mount = Mount::stand;
    /// A picture in billboards/ ("name.jpg" or "name.png"); none lets the
    /// dressing pick one of the map's pictures.
    std::optional<std::string> image{};
    int sides = 1;
    bool lit = false;

    bool operator==(const Billboard&) const = default;
  };

  /// What a placement puts down: a model reference, a scene name or a board.
  struct Thing {
    struct Model {
      std::string name{};
      bool operator==(const Model&) const = default;
    };
    struct Scene {
      std::string name{};
      bool operator==(const Scene&) const = default;
    };
    using Case = std::variant<Model, Scene, Billboard>;
    Case value = Model{};

    static Thing model(std::string name) { return {Model{std::move(name)}}; }
    static Thing scene(std::string name) { return {Scene{std::move(name)}}; }
    static Thing billboard(Billboard board) { return {std::move(board)}; }

    /// The model reference of a model, else null.
    const std::string* model() const;
    /// The scene name of a scene, else null.
    const std::string* scene() const;
    const Billboard* billboard() const;
    /// The model's or scene's name; "billboard" for a board.
    std::string name() const;

    bool operator==(const Thing&) const = default;
  };

  /// A row of copies along one of the map's routes.
  struct Along {
    std::string route{};
    double from = 0;  // fractions of the lap; a `to` at or before `from` runs over the lap's end
    double to = 1;
    /// Metres between copies; none only for a bent segment, which steps by its model's length.
    std::optional<double> every{};
    Side side = Side::right;
    double offset = 0;  // metres toward the side (negative: toward the other)
    bool bend = false;

    bool operator==(const Along&) const = default;
  };

  /// Copies spread over a disc by a seeded generator.
  struct Scatter {
    Double2 centre{};
    double radius = 0;
    std::int64_t count = 0;
    std::uint64_t seed = 1;
    /// Per-copy scale drawn from [smallest, largest], each 0.01–100.
    std::optional<ModelVary::Range> scale{};

    bool operator==(const Scatter&) const = default;
  };

  /// A map point, a row along a route, or a scatter.
  using Place = std::variant<Double2, Along, Scatter>;

  struct Placement {
    Thing thing{};
    Place place{};
    double yaw = 0;    // degrees
    double scale = 1;  // factor
    double clear = 0;  // metres of ground around each copy other dressing leaves free
    double lift = 0;   // metres above the ground or road
    std::optional<ModelVary> vary{};

    bool operator==(const Placement&) const = default;
  };

  struct Limits {
    std::int64_t bytes = 16'777'216;
    std::int64_t placements = 20'000;
    std::int64_t scatter = 5'000;  // copies of one scatter
    std::int64_t copies = 50'000;  // scatter counts, plus one for every other placement

    static const Limits standard;

    bool operator==(const Limits&) const = default;
  };

  std::vector<Placement> props{};  // file order

  bool operator==(const MapProps&) const = default;

  /// Throws MapDecodeError at the first fault.
  static MapProps read(ByteView bytes, const Limits& limits = Limits::standard);
  /// The book (none when its read failed) and the issues: a failed read, or
  /// the things and routes the map folder lacks. `models` holds the map's
  /// own model names, `scenes` its scene names, `routes` its route ids and
  /// `billboards` the picture file names in billboards/.
  static std::pair<std::optional<MapProps>, std::vector<MapIssue>> check(
      ByteView bytes, const std::set<std::string>& models, const std::set<std::string>& scenes,
      const std::set<std::string>& routes, const std::set<std::string>& billboards,
      const Limits& limits = Limits::standard);

  // The readers of one object each, at `path`; each throws MapDecodeError.
  static Placement readPlacement(const JSONValue& value, std::string_view path, std::int64_t scatter);
  static Along readAlong(const JSONValue& value, std::string_view path);
  static Scatter readScatter(const JSONValue& value, std::string_view path, std::int64_t limit);
  static Billboard readBillboard(const JSONValue& value, std::string_view path);
  /// Throws unless both coordinates are finite and within 1,000 km of the origin.
  static void checkPoint(Double2 point, std::string_view path);

  /// The copies to dress the world with, placements in file order (see
  /// PropCopy.hpp). `world` turns a map point (metres) into a world point;
  /// `routes` holds the roads by route id (null counts as absent); `onRoad`
  /// tells whether a world point lies on a road; `segment` gives the length a
  /// model covers along the road at scale 1, if it has one. No placement is
  /// begun once `limit` copies are made, but a scatter once begun is finished.
  /// The same book and arguments always give the same copies, bit for bit.
  std::vector<PropCopy> copies(const std::function<Float2(Double2)>& world,
                               const std::map<std::string, const PropRoad*>& routes,
                               const std::function<bool(Float2)>& onRoad,
                               const std::function<std::optional<float>(const std::string&)>& segment,
                               std::size_t limit) const;
  /// The yaw that turns a model's front toward `direction` (any length):
  /// atan2(−x, −y), the one rule by which the dressing faces things.
  static float facing(Float2 direction);

  /// A model of the map's models/ folder (a lower-case name), or
  /// "library:name", two lower-case names joined by one ":" ("base:oak").
  /// Whether the model exists is the checker's question.
  static bool validRef(std::string_view reference);
};

inline const MapProps::Limits MapProps::Limits::standard{};

template <>
struct EnumTraits<MapProps::Side> {
  static constexpr auto table = std::to_array<EnumEntry<MapProps::Side>>({
      {MapProps::Side::left, "left"},
      {MapProps::Side::right, "right"},
      {MapProps::Side::both, "both"},
  });
};
static_assert(enumTableIsValid<MapProps::Side>());

template <>
struct EnumTraits<MapProps::Billboard::Mount> {
  static constexpr auto table = std::to_array<EnumEntry<MapProps::Billboard::Mount>>({
      {MapProps::Billboard::Mount::stand, "stand"},
      {MapProps::Billboard::Mount::wall, "wall"},
      {MapProps::Billboard::Mount::bridge, "bridge"},
  });
};
static_assert(enumTableIsValid<MapProps::Billboard::Mount>());

}  // namespace rivok

template <>
struct std::hash<rivok::MapProps::Billboard> {
  std::size_t operator()(const rivok::MapProps::Billboard& board) const noexcept;
};
template <>
struct std::hash<rivok::MapProps::Thing> {
  std::size_t operator()(const rivok::MapProps::Thing& thing) const noexcept;
};
