#include "RivokWorld/Track/RideTrack.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace rivok {

namespace {

// Metres per degree of latitude, and of longitude at the equator.
constexpr double metresPerDegreeLatitude = 110574;
constexpr double metresPerDegreeLongitude = 111320;

double roundedToMicroDegrees(double degrees) {
  return std::round(degrees * 1'000'000) / 1'000'000;
}

}  // namespace

RideTrack::MapGeo RideTrack::MapGeo::make(const RouteMap& map, const RouteDesign& design) {
  MapGeo geo;
  geo.scale = std::max(map.scale, 1e-9);
  if (design.dataFile) {
    geo.dataLo = design.dataLo;
    geo.dataSize = design.dataSize;
  } else {
    geo.dataLo = {0, 0};
    geo.dataSize = geo.scale;
  }
  geo.centre = map.centre;
  geo.origin = design.geoOrigin.value_or(Double2{32.0, -47.0});
  return geo;
}

Double2 RideTrack::MapGeo::coordinate(double x, double z) const {
  const double east = dataLo.x + (centre.x + x) / scale * dataSize;
  const double south = dataLo.y + (centre.y + z) / scale * dataSize;
  const double latitude = origin.x - south / metresPerDegreeLatitude;
  // The origin's latitude sets the east-west scale for the whole map.
  const double longitude =
      origin.y + east / (metresPerDegreeLongitude * std::cos(origin.x * std::numbers::pi / 180));
  return {roundedToMicroDegrees(latitude), roundedToMicroDegrees(longitude)};
}

std::shared_ptr<RideTrack> RideTrack::make(Course base, RouteDesign design, Scheduler& main,
                                           const Background& background) {
  std::shared_ptr<RideTrack> track(new RideTrack());
  std::weak_ptr<RideTrack> weak = track;
  background([base = std::move(base), design = std::move(design), weak, &main]() {
    auto built = std::make_shared<Built>();
    built->route = RouteMap::build(base, design, RouteMap::launchRelief());
    built->geo = MapGeo::make(built->route, design);
    // A ride that ended meanwhile takes nothing; the map is dropped here.
    if (weak.expired()) return;
    main.after(
        0,
        [weak, built = std::shared_ptr<const Built>(std::move(built))]() {
          if (const auto owner = weak.lock()) owner->map_ = built;
        },
        weak);
  });
  return track;
}

std::optional<Double2> RideTrack::coordinate(double distance, const Course& course) const {
  if (!map_) return std::nullopt;
  const LapPosition at = map_->route.place(distance, course);
  const Float2 point = map_->route.line(at.line).position(at.s);
  return map_->geo.coordinate(static_cast<double>(point.x), static_cast<double>(point.y));
}

std::optional<Double2> RideTrack::coordinate(int line, double s) const {
  if (!map_) return std::nullopt;
  const auto frame = map_->route.frame(line, s);
  return map_->geo.coordinate(static_cast<double>(frame.pos.x), static_cast<double>(frame.pos.z));
}

}  // namespace rivok
