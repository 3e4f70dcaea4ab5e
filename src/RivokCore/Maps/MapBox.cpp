#include "RivokCore/Maps/MapBox.hpp"

#include <cmath>
#include <limits>
#include <numbers>

#include "RivokPlatform/Hash/Hasher.hpp"

namespace rivok {

namespace {

struct AxisResult {
  double metres;
  bool exact;
};

AxisResult exactAxis(double u, double o, double size) {
  const auto passes = [&](double c) { return (c - o) / size == u; };
  const double m = o + size * u;
  double scale = 1.0;
  for (int places = 0; places <= 9; ++places) {
    const double candidate = std::round(m * scale) / scale;
    if (passes(candidate)) return {candidate, true};
    scale *= 10.0;  // 10^0 … 10^9 are all exact doubles
  }
  if (passes(m)) return {m, true};
  constexpr double inf = std::numeric_limits<double>::infinity();
  double up = m;
  double down = m;
  for (int round = 0; round < 64; ++round) {
    up = std::nextafter(up, inf);
    down = std::nextafter(down, -inf);
    if (passes(up)) return {up, true};
    if (passes(down)) return {down, true};
  }
  return {m, false};
}

}  // namespace

MapPoint MapBox::unit(MapPoint metres) const {
  return {(metres.x - origin.x) / size, (metres.y - origin.y) / size};
}

MapBox::ExactMetres MapBox::metresExactly(MapPoint unit) const {
  const AxisResult x = exactAxis(unit.x, origin.x, size);
  const AxisResult y = exactAxis(unit.y, origin.y, size);
  return {{x.metres, y.metres}, x.exact && y.exact};
}

MapPoint MapGeo::metres(double latitude, double longitude) const {
  const double lat0 = origin[0];
  const double lon0 = origin[1];
  const double x = (longitude - lon0) * std::cos(std::numbers::pi * lat0 / 180.0) * 111320.0;
  const double y = (lat0 - latitude) * 110574.0;
  return {x, y};
}

}  // namespace rivok

std::size_t std::hash<rivok::MapPoint>::operator()(const rivok::MapPoint& point) const noexcept {
  return rivok::hashFields<2>(point);
}

std::size_t std::hash<rivok::MapBox>::operator()(const rivok::MapBox& box) const noexcept {
  return rivok::hashFields<2>(box);
}

std::size_t std::hash<rivok::MapGeo>::operator()(const rivok::MapGeo& geo) const noexcept {
  return rivok::hashFields<1>(geo);
}
