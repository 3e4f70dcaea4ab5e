#pragma once

// The copies that the placements of props.json become in the world, the
// road that rows of copies follow, and the bending of a copy's vertices
// along that road.

#include <cstddef>
#include <map>
#include <optional>
#include <string>

#include "RivokCore/Models/MapProps.hpp"
#include "RivokCore/Models/ModelMaterials.hpp"
#include "RivokPlatform/Math/Float2.hpp"
#include "RivokPlatform/Math/Float3.hpp"

namespace rivok {

/// A road that copies follow, handed in by the caller (the world model's
/// route line is one). Distances are route units from the route's start;
/// copies asks only for distances in [0, length).
class PropRoad {
 public:
  virtual ~PropRoad() = default;
  virtual double length() const = 0;
  /// The world point of the centre line.
  virtual Float2 position(double distance) const = 0;
  /// The unit direction of travel.
  virtual Float2 direction(double distance) const = 0;
  virtual float height(double distance) const = 0;
};

/// One model, scene or billboard to draw.
struct PropCopy {
  /// How a copy of a bent segment follows its road.
  struct Bend {
    std::string route{};
    /// Where the copy starts along the route; not wrapped, so it may pass the
    /// route's length on a row that runs over the lap's end.
    double s = 0;
    float side = 1;    // +1 right of the route, −1 left
    float offset = 0;  // world units from the route's centre line

    bool operator==(const Bend&) const = default;
  };

  MapProps::Thing thing{};
  /// For a bent copy, the route's centre point at bend.s.
  Float2 at{};
  float yaw = 0;  // radians; a yaw θ turns the model's front (−z) toward (−sin θ, −cos θ)
  float scale = 1;
  float lift = 0;   // metres above the ground or road
  float clear = 0;  // world units of clearing that other dressing leaves free
  std::map<std::string, Float3> tints{};
  std::optional<Bend> bend{};
  std::size_t placement = 0;  // index in MapProps::props

  bool operator==(const PropCopy&) const = default;
};

/// A model point (model space, before scaling) of a bent copy laid along its
/// road: z along the road, x across it (mirrored on the left), y up from the
/// road surface, all times the copy's scale. Returns the scene point
/// (x, height, y). `z` is the model's extent along its own z axis.
Float3 bentPoint(Float3 point, const PropRoad& road, const PropCopy::Bend& bend, ModelMaterials::FloatRange z,
                 float scale, float lift);

}  // namespace rivok
