#pragma once

// Small maps for the map checks: one that keeps every rule, and the helpers
// that measure its lap the way the checker does, so a test can put a lap's
// length exactly on an edge.

#include <cmath>
#include <string>
#include <vector>

#include "RivokCore/Course/MapLap.hpp"
#include "RivokCore/Maps/MapFile.hpp"
#include "RivokCore/Maps/RouteDesign.hpp"
#include "RivokCore/Validation/MapValidation.hpp"
#include "RivokPlatform/Text/NumberText.hpp"

namespace rivok::testing {

/// Every issue as its one-line description, in order.
inline std::vector<std::string> described(const std::vector<MapIssue>& issues) {
  std::vector<std::string> out;
  for (const MapIssue& issue : issues) out.push_back(issue.description());
  return out;
}

/// "%.2f km" of metres, as the checks write lengths.
inline std::string kmText(double metres) {
  return formatFixed(metres / 1000, 2) + " km";
}

/// A square loop at 20 % and 80 % of the box, in metres.
inline std::vector<Double2> squarePoints(double size, double lo = 0.2, double hi = 0.8) {
  return {{lo * size, lo * size}, {hi * size, lo * size}, {hi * size, hi * size}, {lo * size, hi * size}};
}

/// The route's drawn lap in metres before it is taken to whole tens.
inline double drawnMetres(const MapFile& file, const MapRoute& route) {
  const RouteDesign design = RouteDesign::fromMap(file, route, route.id);
  const RouteDesign::Polyline line = design.polyline(MapLap::drawSamples);
  return line.cum.back() * route.unitBox(file.world).size;
}

/// The lap length the checker works with: whole tens of metres.
inline double lapMetres(const MapFile& file, const MapRoute& route) {
  return std::round(drawnMetres(file, route) / 10) * 10;
}

/// Two flat legs that add up to the route's lap.
inline void fitLegs(const MapFile& file, MapRoute& route) {
  const double lap = lapMetres(file, route);
  route.legs = {MapLeg{lap / 2, 0, std::nullopt, "road"}, MapLeg{lap / 2, 0, std::nullopt, "road"}};
}

/// A route that keeps every rule: the square loop with two flat legs that
/// add up to its lap.
inline MapRoute validRoute(const MapFile& file, const std::string& id = "loop") {
  MapRoute route;
  route.id = id;
  route.name = "The Loop";
  route.points = squarePoints(file.world.box.size);
  fitLegs(file, route);
  return route;
}

/// A map of a 10 km box with one valid route.
inline MapFile validMap() {
  MapFile file;
  file.id = "test-map";
  file.name = "Test Map";
  file.author.name = "Mia Park";
  file.world.box = MapBox{{0, 0}, 10'000};
  file.routes.push_back(validRoute(file));
  return file;
}

/// The description's rules with a content hash, not built in, not
/// maintainer-signed, no book kinds.
inline MapValidation::Result validated(const MapFile& file, const MapLimits& limits = MapLimits::standard) {
  return MapValidation::validate(file, std::nullopt, limits, false, false, std::nullopt, std::nullopt);
}

inline std::vector<std::string> issuesOf(const MapFile& file, const MapLimits& limits = MapLimits::standard) {
  return described(validated(file, limits).issues);
}

}  // namespace rivok::testing
