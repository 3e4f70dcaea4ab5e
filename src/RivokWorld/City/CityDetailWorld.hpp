#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "RivokPlatform/Math/Float2.hpp"
#include "RivokWorld/City/CityDetail.hpp"

namespace rivok {

struct RouteMap;

/// A city's street furniture in the ride's world frame: points in world
/// metres, unit directions, widths scaled like street widths, heights and
/// the spots' own numbers as the file gives them, names resolved. Lists keep
/// the file's order.
struct CityDetail::World {
  struct Spot {
    Float2 at{};
    float a = 0;
    float b = 0;
    std::optional<std::string> name{};
    bool operator==(const Spot&) const = default;
  };
  struct Aligned {
    Float2 at{};
    Float2 along{};
    float halfWidth = 0;
    std::int64_t kind = 0;
    bool operator==(const Aligned&) const = default;
  };
  struct Barrier {
    std::int64_t kind = 0;
    float height = 0;
    std::vector<Float2> line{};
    bool operator==(const Barrier&) const = default;
  };
  struct Pitch {
    Float2 centre{};
    Float2 along{};
    float halfLength = 0;
    float halfWidth = 0;
    std::int64_t sport = 0;
    std::int64_t surface = 0;
    bool operator==(const Pitch&) const = default;
  };
  struct Shop {
    Float2 at{};
    Float2 out{};  // the unit direction the shop faces
    float width = 0;
    std::int64_t kind = 0;
    std::string name{};
    bool operator==(const Shop&) const = default;
  };

  std::vector<Aligned> signals{};
  std::vector<Aligned> crossings{};
  std::vector<Spot> stops{}, postboxes{}, benches{}, bollards{}, bikeParking{}, bins{}, cabinets{}, lamps{},
      flagpoles{}, clocks{}, phones{}, fountains{}, hire{}, statues{};
  std::vector<Barrier> barriers{};
  std::vector<Pitch> pitches{};
  std::vector<std::vector<Float2>> playgrounds{};
  std::vector<Spot> bandstands{}, kiosks{};
  std::vector<Shop> shops{};

  World() = default;
  /// Places every list; a shop whose name index lies outside the name table
  /// is dropped. `streetScale` is Float(scale / dataSize). Never fails.
  World(const CityDetail& detail, const RouteMap& map, const RouteDesign& design, float streetScale);

  bool operator==(const World&) const = default;

  static std::vector<Aligned> aligned(const std::vector<CityDetail::Aligned>& rows, const RouteMap& map,
                                      const RouteDesign& design, float streetScale);
  /// A spot whose name index lies outside `names` keeps no name.
  static std::vector<Spot> spots(const std::vector<CityDetail::Spot>& rows,
                                 const std::vector<std::string>& names, const RouteMap& map,
                                 const RouteDesign& design);
  /// The unit direction from world(from) to world(toward), worked in world
  /// floats; (1, 0) when the two land within 1e-5 of each other.
  static Float2 direction(Double2 from, Double2 toward, const RouteMap& map, const RouteDesign& design);
};

}  // namespace rivok
