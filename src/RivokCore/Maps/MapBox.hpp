#pragma once

#include <array>
#include <cstddef>
#include <functional>

namespace rivok {

/// A position on the map plane in metres, or in a box's unit coordinates.
struct MapPoint {
  double x = 0;
  double y = 0;
  bool operator==(const MapPoint&) const = default;
};

/// A square of the map plane: its corner with the smallest x and y, and its side,
/// in metres. Ride designs place their points in unit coordinates of such a box:
/// the corner is (0, 0), the opposite corner (1, 1).
struct MapBox {
  MapPoint origin;
  double size = 0;

  /// Metres plus whether they give back the unit coordinates exactly.
  struct ExactMetres {
    MapPoint metres;
    bool exact = false;
    bool operator==(const ExactMetres&) const = default;
  };

  /// (point − origin) ÷ size on each axis.
  MapPoint unit(MapPoint metres) const;
  /// Metres for unit coordinates, chosen so that unit() of them gives back `unit`
  /// exactly where some value within reach does; the shortest decimal form (up
  /// to nine places) is preferred, so written maps stay readable.
  ExactMetres metresExactly(MapPoint unit) const;

  bool operator==(const MapBox&) const = default;
};

/// A map's geographic origin, [latitude, longitude] in degrees.
struct MapGeo {
  std::array<double, 2> origin{};

  /// Metres from the origin, x to the east and y to the south; equirectangular
  /// around the origin's latitude.
  MapPoint metres(double latitude, double longitude) const;

  bool operator==(const MapGeo&) const = default;
};

}  // namespace rivok

template <>
struct std::hash<rivok::MapPoint> {
  std::size_t operator()(const rivok::MapPoint& point) const noexcept;
};
template <>
struct std::hash<rivok::MapBox> {
  std::size_t operator()(const rivok::MapBox& box) const noexcept;
};
template <>
struct std::hash<rivok::MapGeo> {
  std::size_t operator()(const rivok::MapGeo& geo) const noexcept;
};
