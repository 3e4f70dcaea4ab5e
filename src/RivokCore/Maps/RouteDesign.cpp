#include "RivokCore/Maps/RouteDesign.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <utility>

#include "RivokCore/Localization/Localizer.hpp"
#include "RivokPlatform/Hash/Hasher.hpp"
#include "RivokPlatform/Locale/IcuFormat.hpp"

namespace rivok {

namespace {

Double2 operator-(Double2 a, Double2 b) { return {a.x - b.x, a.y - b.y}; }
double length(Double2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

/// a + (b - a) * num / den, per axis in that order, or a when den is tiny.
/// Written out so that every axis rounds exactly as the drawing expects.
Double2 towards(Double2 a, Double2 b, double num, double den) {
  if (den < 1e-9) return a;
  Double2 d = b - a;
  return {a.x + d.x * num / den, a.y + d.y * num / den};
}

}  // namespace

// MARK: Leg

Leg Leg::flat(double metres, double grade) { return Leg{metres, grade, std::nullopt, Kind::road}; }

Leg Leg::up(double metres, double grade, std::optional<std::string> name) {
  return Leg{metres, grade, std::move(name), Kind::road};
}

Leg Leg::down(double metres, double grade) { return Leg{metres, -std::fabs(grade), std::nullopt, Kind::road}; }

Leg Leg::sprint(double metres, std::optional<std::string> name) {
  return Leg{metres, 0, std::move(name), Kind::sprint};
}

// MARK: Queries

Double2 RouteDesign::unit(Double2 metres) const {
  return {(metres.x - dataLo.x) / dataSize, (metres.y - dataLo.y) / dataSize};
}

RouteDesign RouteDesign::notForRacing() const {
  RouteDesign copy = *this;
  copy.racing = false;
  return copy;
}

std::vector<TimeOfDay> RouteDesign::allowedTimes() const {
  if (!routeTimes.empty()) return routeTimes;
  if (theme) return theme->timesOfDay;
  return {};
}

std::vector<Weather> RouteDesign::allowedWeather() const {
  if (!routeWeather.empty()) return routeWeather;
  if (theme) return theme->weathers;
  return {};
}

bool RouteDesign::allows(Biome biome) const {
  return lockedTo.empty() || std::find(lockedTo.begin(), lockedTo.end(), biome) != lockedTo.end();
}

std::optional<std::string> RouteDesign::sceneryTitle() const {
  if (lockedTo.empty()) return std::nullopt;
  std::vector<std::string> titles;
  titles.reserve(lockedTo.size());
  for (Biome biome : lockedTo) titles.push_back(title(biome));
  if (titles.size() >= 2) {
    if (auto locale = Localizer::shared().formatLocale()) {
      if (auto joined = formatList(titles, *locale)) return joined;
    }
  }
  std::string out = titles.front();
  for (std::size_t i = 1; i < titles.size(); ++i) {
    out += i + 1 == titles.size() ? " and " : ", ";
    out += titles[i];
  }
  return out;
}

std::optional<std::string> RouteDesign::roadName(double atFraction) const {
  if (streets.empty()) return std::nullopt;
  double x = atFraction - std::trunc(atFraction);
  if (x < 0) x += 1;
  const std::string* name = &streets.back().name;
  for (const StreetSpan& street : streets) {
    if (street.u <= x) name = &street.name;
  }
  return *name;
}

std::optional<Double2> RouteDesign::metres(double latitude, double longitude) const {
  if (!geoOrigin) return std::nullopt;
  const double latitude0 = geoOrigin->x;
  const double longitude0 = geoOrigin->y;
  return Double2{(longitude - longitude0) * std::cos(std::numbers::pi * latitude0 / 180) * 111320,
                 (latitude0 - latitude) * 110574};
}

// MARK: Lines

std::vector<Double2> RouteDesign::catmullRom(const std::vector<Double2>& points, bool closed, int samples) {
  const int n = static_cast<int>(points.size());
  if (n < 2) return points;
  const int spans = closed ? n : n - 1;
  const int perSpan = std::max(samples / spans, 4);

  std::vector<Double2> out;
  out.reserve(static_cast<std::size_t>(spans) * static_cast<std::size_t>(perSpan) + 1);
  for (int i = 0; i < spans; ++i) {
    Double2 p0, p1, p2, p3;
    if (closed) {
      p0 = points[static_cast<std::size_t>((i - 1 + n) % n)];
      p1 = points[static_cast<std::size_t>(i % n)];
      p2 = points[static_cast<std::size_t>((i + 1) % n)];
      p3 = points[static_cast<std::size_t>((i + 2) % n)];
    } else {
      p0 = points[static_cast<std::size_t>(std::max(i - 1, 0))];
      p1 = points[static_cast<std::size_t>(i)];
      p2 = points[static_cast<std::size_t>(std::min(i + 1, n - 1))];
      p3 = points[static_cast<std::size_t>(std::min(i + 2, n - 1))];
    }
    // Centripetal knots: the square root of each chord, kept above zero so
    // that repeated control points divide by nothing.
    const double d01 = std::max(length(p1 - p0), 1e-9);
    const double d12 = std::max(length(p2 - p1), 1e-9);
    const double d23 = std::max(length(p3 - p2), 1e-9);
    const double t1 = std::sqrt(d01);
    const double t2 = t1 + std::sqrt(d12);
    const double t3 = t2 + std::sqrt(d23);
    for (int j = 0; j < perSpan; ++j) {
      const double t = t1 + (t2 - t1) * static_cast<double>(j) / static_cast<double>(perSpan);
      const Double2 a1 = towards(p0, p1, t, t1);
      const Double2 a2 = towards(p1, p2, t - t1, t2 - t1);
      const Double2 a3 = towards(p2, p3, t - t2, t3 - t2);
      const Double2 b1 = towards(a1, a2, t, t2);
      const Double2 b2 = towards(a2, a3, t - t1, t3 - t1);
      out.push_back(towards(b1, b2, t - t1, t2 - t1));
    }
  }
  if (!closed) out.push_back(points.back());
  return out;
}

std::vector<Double2> RouteDesign::catmullRomOpen(const std::vector<Double2>& points) {
  const int wanted = 24 * static_cast<int>(points.size());
  return catmullRom(points, false, wanted <= 48 ? 48 : wanted);
}

RouteDesign::Polyline RouteDesign::polyline(int samples) const {
  Polyline line;
  line.pts = catmullRom(points, isLoop, samples);
  if (isLoop && !line.pts.empty()) {
    const std::size_t count = line.pts.size();
    // Whole samples, so the start line moves by spans, not by length.
    const double k = std::fmod(std::trunc(startAt * static_cast<double>(count)), static_cast<double>(count));
    if (startAt > 0 && k > 0) {
      std::rotate(line.pts.begin(), line.pts.begin() + static_cast<std::ptrdiff_t>(k), line.pts.end());
    }
    line.pts.push_back(line.pts.front());
  }
  line.cum.reserve(line.pts.size());
  for (std::size_t i = 0; i < line.pts.size(); ++i) {
    line.cum.push_back(i == 0 ? 0.0 : line.cum[i - 1] + length(line.pts[i] - line.pts[i - 1]));
  }
  return line;
}

std::vector<Double2> RouteDesign::branch(const SplitDesign& split, const Polyline& main) const {
  std::vector<Double2> controls;
  controls.reserve(split.alt.size() + 2);
  controls.push_back(point(main, split.u0));
  controls.insert(controls.end(), split.alt.begin(), split.alt.end());
  controls.push_back(point(main, split.u1));
  return catmullRom(controls, false, 500);
}

Double2 RouteDesign::point(const Polyline& line, double at) {
  const std::size_t n = std::min(line.pts.size(), line.cum.size());
  if (n == 0) return {};
  if (n == 1) return line.pts[0];
  const double x = std::min(std::max(at, 0.0), 1.0) * line.cum[n - 1];
  std::size_t lo = 0;
  std::size_t hi = n - 1;
  while (lo + 1 < hi) {
    const std::size_t mid = (lo + hi) / 2;
    if (x >= line.cum[mid]) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  double gap = line.cum[hi] - line.cum[lo];
  if (gap <= 1e-9) gap = 1e-9;
  const Double2 a = line.pts[lo];
  const Double2 d = line.pts[hi] - a;
  const double along = x - line.cum[lo];
  return {a.x + d.x * along / gap, a.y + d.y * along / gap};
}

}  // namespace rivok

// MARK: Hashing

std::size_t std::hash<rivok::Leg>::operator()(const rivok::Leg& leg) const noexcept {
  return rivok::hashFields<4>(leg);
}

std::size_t std::hash<rivok::SplitDesign>::operator()(const rivok::SplitDesign& split) const noexcept {
  return rivok::hashFields<6>(split);
}

std::size_t std::hash<rivok::WindZone>::operator()(const rivok::WindZone& zone) const noexcept {
  return rivok::hashFields<4>(zone);
}

std::size_t std::hash<rivok::StreetSpan>::operator()(const rivok::StreetSpan& span) const noexcept {
  return rivok::hashFields<2>(span);
}

std::size_t std::hash<rivok::DesignLake>::operator()(const rivok::DesignLake& lake) const noexcept {
  return rivok::hashFields<6>(lake);
}

std::size_t std::hash<rivok::LandmarkSpot>::operator()(const rivok::LandmarkSpot& spot) const noexcept {
  return rivok::hashFields<3>(spot);
}

std::size_t std::hash<rivok::MapRegion>::operator()(const rivok::MapRegion& region) const noexcept {
  return rivok::hashFields<4>(region);
}

std::size_t std::hash<rivok::RouteDesign>::operator()(const rivok::RouteDesign& design) const noexcept {
  return rivok::hashFields<40>(design);
}
