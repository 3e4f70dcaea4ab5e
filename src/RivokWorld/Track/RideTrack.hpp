#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "RivokCore/Course/Course.hpp"
#include "RivokCore/Maps/RouteDesign.hpp"
#include "RivokPlatform/Math/Double2.hpp"
#include "RivokPlatform/Time/Scheduler.hpp"
#include "RivokWorld/Route/RouteMap.hpp"

namespace rivok {

/// The latitude and longitude of a ride: the ride's route map, built once in
/// the background, with its geographic frame. Until that build has reached
/// the main thread every answer is none.
///
/// Made with `make` and held by `shared_ptr`: the build holds the track only
/// weakly, so a ride that ends first frees it and the finished map is dropped.
class RideTrack {
 public:
  /// The geographic frame of a route map (the map files' own `MapGeo` is
  /// another type).
  struct MapGeo {
    /// (latitude, longitude) in degrees of the design's point (0, 0).
    Double2 origin{32.0, -47.0};
    /// Metres per design unit.
    double scale = 1;
    /// World point + centre = the scaled design point.
    Double2 centre{};
    /// Metres east and south of `origin` at design point (0, 0) in the data frame.
    Double2 dataLo{};
    /// Data-frame metres per design unit.
    double dataSize = 1;

    bool operator==(const MapGeo&) const = default;

    /// The frame of `map` built from `design`.
    static MapGeo make(const RouteMap& map, const RouteDesign& design);
    /// (latitude, longitude) of a world point, each rounded to six decimals.
    Double2 coordinate(double x, double z) const;
  };

  /// What the build hands the track.
  struct Built {
    RouteMap route;
    MapGeo geo;
  };

  /// Runs one job off the main thread.
  using Background = std::function<void(Task)>;

  /// Starts building the route map of `base` and `design` with
  /// `RouteMap::launchRelief()` on `background`; the result is handed over on
  /// `main`, which must outlive the build. Returns at once, with no map.
  static std::shared_ptr<RideTrack> make(Course base, RouteDesign design, Scheduler& main,
                                         const Background& background);

  RideTrack(const RideTrack&) = delete;
  RideTrack& operator=(const RideTrack&) = delete;

  /// None until the build has reached the main thread; then set for good.
  const std::shared_ptr<const Built>& map() const { return map_; }

  /// (latitude, longitude) where a course distance lies, through the route
  /// map's `place`; none before the build.
  std::optional<Double2> coordinate(double distance, const Course& course) const;
  /// (latitude, longitude) at distance `s` of a line, through the route map's
  /// frame (so s wraps on the main line of a wrapping map); none before the build.
  std::optional<Double2> coordinate(int line, double s) const;

 private:
  RideTrack() = default;

  std::shared_ptr<const Built> map_;
};

}  // namespace rivok
