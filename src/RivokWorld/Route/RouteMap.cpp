#include "RivokWorld/Route/RouteMap.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <numbers>

#include "RivokCore/Course/MapLap.hpp"
#include "RivokCore/Maps/RouteDesign.hpp"
#include "RivokCore/Settings/LaunchFlags.hpp"
#include "RivokPlatform/Numeric/NumericCast.hpp"
#include "RivokPlatform/Text/NumberText.hpp"
#include "RivokWorld/Route/PlaneMath.hpp"

namespace rivok {

namespace {

// A distance on a line of n ≥ 2 samples as the segment it lies on and the
// share along it. NaN counts as the start, so no NaN reaches an index.
struct RouteSampleSpot {
  std::size_t i = 0;
  float along = 0;
};

RouteSampleSpot routeSampleSpot(double s, std::size_t n) {
  double t = s / RoutePolyline::step;
  const double last = static_cast<double>(n - 1);
  if (!(t > 0.0)) t = 0.0;
  if (t > last) t = last;
  const std::size_t i = std::min(n - 2, saturatingCast<std::size_t>(std::floor(t)));
  return {i, static_cast<float>(t - static_cast<double>(i))};
}

Float2 routeLerp(Float2 a, Float2 b, float t) {
  return plane::add(a, plane::mul(plane::sub(b, a), t));
}

// Transcendentals of single values are taken in double and rounded once, so
// no libm's single-precision variant decides the bits.
float routeCos(float x) {
  return static_cast<float>(std::cos(static_cast<double>(x)));
}
float routeSin(float x) {
  return static_cast<float>(std::sin(static_cast<double>(x)));
}

// Minimum and maximum that prefer a number over NaN.
Float2 routeMin(Float2 a, Float2 b) {
  return {std::fmin(a.x, b.x), std::fmin(a.y, b.y)};
}
Float2 routeMax(Float2 a, Float2 b) {
  return {std::fmax(a.x, b.x), std::fmax(a.y, b.y)};
}

Float3 routeSub3(Float3 a, Float3 b) {
  return a - b;
}
float routeLength3(Float3 v) {
  return std::sqrt((v.x * v.x + v.y * v.y) + v.z * v.z);
}

// A whole count from a ceiling or floor that may be NaN, infinite or huge.
int routeCount(double x) {
  return saturatingCast<int>(x);
}
int routeCount(float x) {
  return saturatingCast<int>(x);
}

// A unit vector, or `fallback` for a vector without length.
Float2 routeUnitOr(Float2 v, Float2 fallback) {
  const float l = plane::length(v);
  return l > 0.0f ? plane::div(v, l) : fallback;
}

// Radius of the circle through three points; infinite when they are (nearly)
// on one line.
float routeCircleRadius(Float2 p0, Float2 p1, Float2 p2) {
  const Float2 a = plane::sub(p1, p0);
  const Float2 b = plane::sub(p2, p1);
  const Float2 c = plane::sub(p2, p0);
  const float cross = std::fabs(plane::cross(a, b));
  if (cross < 1e-6f) return INFINITY;
  return ((plane::length(a) * plane::length(b)) * plane::length(c)) / (2.0f * cross);
}

}  // namespace

// MARK: RoutePolyline

Float2 RoutePolyline::position(double s) const {
  const std::size_t n = xz.size();
  if (n == 0) return {};
  if (n == 1) return xz[0];
  const RouteSampleSpot spot = routeSampleSpot(s, n);
  return routeLerp(xz[spot.i], xz[spot.i + 1], spot.along);
}

float RoutePolyline::height(double s) const {
  // Heights come one per sample; a shorter list is read as far as it goes.
  const std::size_t n = std::min(xz.size(), h.size());
  if (n == 0) return 0.0f;
  if (n == 1) return h[0];
  const RouteSampleSpot spot = routeSampleSpot(s, n);
  return h[spot.i] + (h[spot.i + 1] - h[spot.i]) * spot.along;
}

Float3 RoutePolyline::point(double s) const {
  const Float2 p = position(s);
  return {p.x, height(s), p.y};
}

Float2 RoutePolyline::direction(double s) const {
  const Float2 d = plane::sub(position(s + 3.0), position(s - 3.0));
  const float l = plane::length(d);
  if (l > 1e-4f) return plane::div(d, l);
  return {0.0f, -1.0f};
}

Float2 RoutePolyline::right(double s) const {
  const Float2 d = direction(s);
  return {-d.y, d.x};
}

// MARK: Crossing

bool RouteMap::Crossing::isBridge() const noexcept {
  return highHeight - lowHeight > 4.5f;
}

float RouteMap::Crossing::groundReach() const noexcept {
  const float reach = (highHeight - lowHeight) * 1.6f;
  return std::clamp(reach, 42.0f, 320.0f);
}

float RouteMap::Crossing::deckHalf() const noexcept {
  return 0.9f * groundReach();
}

// MARK: Relief

double RouteMap::reliefFrom(const std::optional<std::string>& value) {
  if (!value) return 2.0;
  // Decimal digits, point, sign and exponent only: strtod would also take
  // "inf", "nan" and hexadecimal, which are not decimal numbers.
  if (value->find_first_not_of("+-.0123456789eE") != std::string::npos) return 2.0;
  const std::optional<double> number = parseRealLikeStrtod(*value);
  if (!number) return 2.0;
  return std::clamp(*number, 1.0, 3.0);
}

double RouteMap::launchRelief() {
  static const double relief = reliefFrom(LaunchFlags::process().value("-rivok-relief"));
  return relief;
}

// MARK: Resampling

std::vector<Float2> RouteMap::resampleByStation(const std::vector<Double2>& points,
                                                const std::vector<double>& stations, double length,
                                                Double2 centre) {
  const int count = std::max(routeCount(std::ceil(length / RoutePolyline::step)), 0);
  std::vector<Float2> out;
  out.reserve(static_cast<std::size_t>(count) + 1);
  auto store = [&](Double2 p) {
    out.push_back({static_cast<float>(p.x - centre.x), static_cast<float>(p.y - centre.y)});
  };
  const std::size_t n = std::min(points.size(), stations.size());
  if (n < 2) {
    // Nothing to walk: every sample is the one point there is.
    const Double2 only = n == 1 ? points[0] : Double2{};
    for (int j = 0; j <= count; ++j) store(only);
    return out;
  }
  // The straight extension past the last station runs along the last 20 m.
  const double lastStation = stations[n - 1];
  std::size_t back = 0;
  for (std::size_t k = n - 1; k-- > 0;) {
    if (stations[k] <= lastStation - 20.0) {
      back = k;
      break;
    }
  }
  const double backSpan = std::max(lastStation - stations[back], 1e-9);
  const Double2 slope{(points[n - 1].x - points[back].x) / backSpan,
                      (points[n - 1].y - points[back].y) / backSpan};

  std::size_t seg = 0;
  for (int j = 0; j <= count; ++j) {
    const double at = RoutePolyline::step * j;
    while (seg + 2 < n && stations[seg + 1] < at) ++seg;
    const double t = (at - stations[seg]) / std::max(stations[seg + 1] - stations[seg], 1e-9);
    if (t <= 1.0) {
      const double k = std::max(t, 0.0);
      const Double2 a = points[seg];
      const Double2 b = points[seg + 1];
      store({a.x + (b.x - a.x) * k, a.y + (b.y - a.y) * k});
    } else {
      const double past = at - lastStation;
      store({points[n - 1].x + slope.x * past, points[n - 1].y + slope.y * past});
    }
  }
  return out;
}

std::vector<Float2> RouteMap::resampleEvenly(const std::vector<Float2>& points, int count) {
  if (points.size() < 2 || count < 2) return points;
  std::vector<float> cum(points.size(), 0.0f);
  for (std::size_t k = 1; k < points.size(); ++k) {
    cum[k] = cum[k - 1] + plane::length(plane::sub(points[k], points[k - 1]));
  }
  const float total = cum.back();
  std::vector<Float2> out;
  out.reserve(static_cast<std::size_t>(count));
  std::size_t seg = 0;
  for (int j = 0; j < count; ++j) {
    const float at = total * static_cast<float>(j) / static_cast<float>(count - 1);
    while (seg + 2 < points.size() && cum[seg + 1] < at) ++seg;
    const float span = std::max(cum[seg + 1] - cum[seg], 1e-6f);
    const float t = std::clamp((at - cum[seg]) / span, 0.0f, 1.0f);
    out.push_back(routeLerp(points[seg], points[seg + 1], t));
  }
  return out;
}

// MARK: Bends

std::vector<Float2> RouteMap::relaxBends(std::vector<Float2> p, int head, int tail, float radius) {
  const int n = static_cast<int>(p.size());
  if (n < 17) return p;
  const int first = std::min(n - 1, std::max(head, 0));
  const int last = std::max(n - 1 - std::max(tail, 0), first);
  const std::vector<Float2> input = p;
  const float r = radius;
  auto at = [&](int i) -> Float2& { return p[static_cast<std::size_t>(i)]; };

  // Phase 1: a hairpin becomes a half circle of radius r around its apex.
  const int reach = routeCount(std::ceil(0.8f * r));
  for (int i = first + 3; i <= last - 3;) {
    const Float2 a = plane::sub(at(i), at(i - 3));
    const Float2 b = plane::sub(at(i + 3), at(i));
    const float la = plane::length(a);
    const float lb = plane::length(b);
    if (!(la > 1.0f && lb > 1.0f && plane::dot(plane::div(a, la), plane::div(b, lb)) < -0.85f)) {
      ++i;
      continue;
    }
    int apex = i;
    float best = 2.0f;
    for (int j = std::max(i - 3, first + 1); j <= std::min(i + 3, last - 1); ++j) {
      const Float2 u = plane::sub(at(j), at(j - 1));
      const Float2 v = plane::sub(at(j + 1), at(j));
      const float lu = plane::length(u);
      const float lv = plane::length(v);
      if (!(lu > 0.001f && lv > 0.001f)) continue;
      const float turn = plane::dot(plane::div(u, lu), plane::div(v, lv));
      if (turn < best) {
        best = turn;
        apex = j;
      }
    }
    const int half = std::min({apex - first, reach, last - apex});
    if (half <= 2) {
      ++i;
      continue;
    }
    const Float2 along = routeUnitOr(plane::sub(at(apex), at(std::max(apex - 3, 0))), {0.0f, -1.0f});
    const Float2 normal{-along.y, along.x};
    const Float2 push = plane::mul(normal, r);
    std::vector<Float2> turn;
    turn.reserve(static_cast<std::size_t>(2 * half + 13));
    for (int k = half; k >= 1; --k) {
      const float w = 1.0f - plane::smooth(static_cast<float>(k) / static_cast<float>(half));
      turn.push_back(plane::add(at(apex - k), plane::mul(push, w)));
    }
    for (int k = 0; k <= 12; ++k) {
      const float theta = static_cast<float>(k) / 12.0f * std::numbers::pi_v<float>;
      const Float2 across = plane::mul(push, routeCos(theta));
      const Float2 ahead = plane::mul(plane::mul(along, r), routeSin(theta));
      turn.push_back(plane::add(plane::add(at(apex), across), ahead));
    }
    for (int k = 1; k <= half; ++k) {
      const float w = 1.0f - plane::smooth(static_cast<float>(k) / static_cast<float>(half));
      turn.push_back(plane::sub(at(apex + k), plane::mul(push, w)));
    }
    const std::vector<Float2> even = resampleEvenly(turn, 2 * half + 1);
    std::copy(even.begin(), even.end(), p.begin() + (apex - half));
    i = apex + half + 1;
  }

  // Phase 2: ease every bend tighter than r, then respace what moved.
  const float kinkNear = routeCos(5.0f / (0.8f * r));
  const float kinkFar = routeCos(10.0f / r);
  auto tight = [&](int e) {
    if (routeCircleRadius(at(e - 2), at(e), at(e + 2)) < r) return true;
    if (routeCircleRadius(at(e - 1), at(e), at(e + 1)) < 0.8f * r) return true;
    const Float2 u1 = plane::sub(at(e), at(e - 1));
    const Float2 v1 = plane::sub(at(e + 1), at(e));
    const Float2 u2 = plane::sub(at(e), at(e - 2));
    const Float2 v2 = plane::sub(at(e + 2), at(e));
    const float l1 = plane::length(u1), m1 = plane::length(v1), l2 = plane::length(u2),
                m2 = plane::length(v2);
    if (!(l1 > 0.001f && m1 > 0.001f && l2 > 0.001f && m2 > 0.001f)) return false;
    return plane::dot(plane::div(u1, l1), plane::div(v1, m1)) < kinkNear ||
           plane::dot(plane::div(u2, l2), plane::div(v2, m2)) < kinkFar;
  };
  auto towardMid = [&](int k, float share) {
    const Float2 mid = plane::div(plane::add(at(k - 1), at(k + 1)), 2.0f);
    at(k) = plane::add(at(k), plane::mul(plane::sub(mid, at(k)), share));
  };
  // Pulls sample `k` towards the straight continuation of `fixed` from `beyond`.
  auto towardLine = [&](int k, int fixed, int beyond) {
    const Float2 d = plane::sub(plane::sub(plane::mul(at(fixed), 2.0f), at(beyond)), at(k));
    at(k) = plane::add(at(k), plane::mul(d, 0.25f));
  };
  const int sweepFrom = std::max(first - 1, 2);
  const int sweepTo = std::min(n - 3, last + 1);
  for (int run = 0; run < 2; ++run) {
    std::vector<bool> touched(static_cast<std::size_t>(n), false);
    for (int sweep = 0; sweep < 2000; ++sweep) {
      bool any = false;
      for (int e = sweepFrom; e <= sweepTo; ++e) {
        if (!tight(e)) continue;
        any = true;
        touched[static_cast<std::size_t>(e)] = true;
        if (first <= e && e <= last) {
          if (0 < e && e < n - 1) towardMid(e, 0.5f);
          if (e > std::max(first, 1)) towardMid(e - 1, 0.25f);
          if (e + 1 < n - 1 && first <= e + 1 && e + 1 <= last) towardMid(e + 1, 0.25f);
        } else if (e == first - 1) {
          towardLine(e + 1, e, e - 1);
        } else if (e == last + 1) {
          towardLine(e - 1, e, e + 1);
        }
      }
      if (!any) break;
    }
    auto moved = [&](int j) {
      return plane::length(plane::sub(at(j), input[static_cast<std::size_t>(j)])) > 0.02f ||
             touched[static_cast<std::size_t>(j)];
    };
    for (int j = first; j <= last;) {
      if (!moved(j)) {
        ++j;
        continue;
      }
      int end = j;
      while (end + 1 <= last && moved(end + 1)) ++end;
      const int from = std::max(first, j - 6);
      const int to = std::min(last, end + 6);
      if (to - from >= 2) {
        const std::vector<Float2> span(p.begin() + from, p.begin() + to + 1);
        const std::vector<Float2> even = resampleEvenly(span, to - from + 1);
        std::copy(even.begin(), even.end(), p.begin() + from);
      }
      // The widened run is respaced already; carry on past it.
      j = to + 1;
    }
  }
  return p;
}

std::vector<Float2> RouteMap::finishBranch(std::vector<Float2> branch, const RoutePolyline& main,
                                           double lapLength, double start, double rejoin, double altLength,
                                           float radius) {
  const int n = static_cast<int>(branch.size());
  if (n < 9) return branch;
  auto onMain = [&](double x) { return main.position(std::clamp(x, 0.0, std::max(lapLength, 0.0))); };
  const int blend = std::min(n / 3, routeCount(std::ceil(1.4f * radius)));
  // No blend length (a radius of 0 or less) leaves the branch's ends alone.
  for (int i = 0; blend > 0 && i <= blend; ++i) {
    const float w = plane::smooth(static_cast<float>(i) / static_cast<float>(blend));
    const int tail = n - 1 - i;
    Float2& h = branch[static_cast<std::size_t>(i)];
    h = plane::add(plane::mul(onMain(start + 5.0 * i), 1.0f - w), plane::mul(h, w));
    Float2& t = branch[static_cast<std::size_t>(tail)];
    t = plane::add(plane::mul(onMain(rejoin - altLength + 5.0 * tail), 1.0f - w), plane::mul(t, w));
  }
  std::vector<Float2> extended;
  extended.reserve(static_cast<std::size_t>(n) + 12);
  for (int k = 0; k < 6; ++k) extended.push_back(onMain(start - 30.0 + 5.0 * k));
  extended.insert(extended.end(), branch.begin(), branch.end());
  const double after = rejoin + (5.0 * (n - 1) - altLength);
  for (int k = 1; k <= 6; ++k) extended.push_back(onMain(after + 5.0 * k));
  extended = relaxBends(std::move(extended), 7, 7, radius);
  return {extended.begin() + 6, extended.begin() + 6 + n};
}

// MARK: Crossings

std::vector<RouteMap::Crossing> RouteMap::findCrossings(const RoutePolyline& main, double length) {
  std::vector<Crossing> found;
  const int count = routeCount(std::floor(length / 30.0));
  if (count < 9) return found;
  std::vector<Float2> q;
  q.reserve(static_cast<std::size_t>(count) + 1);
  for (int i = 0; i <= count; ++i) q.push_back(main.position(std::min(length, 30.0 * i)));
  for (int j = 0; j < count; ++j) {
    const Float2 dj = plane::sub(q[static_cast<std::size_t>(j) + 1], q[static_cast<std::size_t>(j)]);
    for (int k = j + 4; k < count; ++k) {
      // A closed loop's seam is not a crossing.
      if (j == 0 && k == count - 1) continue;
      const Float2 dk = plane::sub(q[static_cast<std::size_t>(k) + 1], q[static_cast<std::size_t>(k)]);
      const float denom = plane::cross(dj, dk);
      if (std::fabs(denom) <= 1e-6f) continue;
      const Float2 w = plane::sub(q[static_cast<std::size_t>(k)], q[static_cast<std::size_t>(j)]);
      float t = plane::cross(w, dk) / denom;
      float u = plane::cross(w, dj) / denom;
      if (!(t >= -0.002f && t <= 1.002f && u >= -0.002f && u <= 1.002f)) continue;
      t = std::clamp(t, 0.0f, 1.0f);
      u = std::clamp(u, 0.0f, 1.0f);
      const double sA = (j + static_cast<double>(t)) * 30.0;
      const double sB = (k + static_cast<double>(u)) * 30.0;
      const float hA = main.height(sA);
      const float hB = main.height(sB);
      const Float2 at = plane::add(q[static_cast<std::size_t>(j)], plane::mul(dj, t));
      const bool near = std::any_of(found.begin(), found.end(), [&](const Crossing& c) {
        return plane::length(plane::sub(c.point, at)) < 40.0f;
      });
      if (near) continue;
      if (hB < hA) {
        found.push_back({at, sB, sA, hB, hA});
      } else {
        found.push_back({at, sA, sB, hA, hB});
      }
    }
  }
  return found;
}

// MARK: Both ways

std::vector<float> RouteMap::shareBothWays(const std::vector<Float2>& xz, std::vector<float> heights) {
  const int m = static_cast<int>(std::min(xz.size(), heights.size()));
  if (m < 3) return heights;
  auto key = [](Float2 p) {
    // Saturated cells keep huge coordinates defined; NaN lands in cell 0 and
    // is never near anything.
    return std::pair<std::int64_t, std::int64_t>{saturatingCast<std::int32_t>(std::floor(p.x / 12.0f)),
                                                 saturatingCast<std::int32_t>(std::floor(p.y / 12.0f))};
  };
  std::map<std::pair<std::int64_t, std::int64_t>, std::vector<int>> cells;
  for (int i = 0; i < m; ++i) cells[key(xz[static_cast<std::size_t>(i)])].push_back(i);
  std::vector<Float2> dirs(static_cast<std::size_t>(m));
  for (int i = 0; i < m; ++i) {
    const Float2 d = plane::sub(xz[static_cast<std::size_t>(std::min(i + 2, m - 1))],
                                xz[static_cast<std::size_t>(std::max(i - 2, 0))]);
    const float l = plane::length(d);
    dirs[static_cast<std::size_t>(i)] = l > 0.001f ? plane::div(d, l) : Float2{1.0f, 0.0f};
  }
  for (int pass = 0; pass < 2; ++pass) {
    const std::vector<float> was = heights;
    for (int i = 0; i < m; ++i) {
      const Float2 p = xz[static_cast<std::size_t>(i)];
      const auto [cx, cz] = key(p);
      const float hi = was[static_cast<std::size_t>(i)];
      int winner = -1;
      float nearest = 0;
      for (std::int64_t dz = -1; dz <= 1; ++dz) {
        for (std::int64_t dx = -1; dx <= 1; ++dx) {
          const auto cell = cells.find({cx + dx, cz + dz});
          if (cell == cells.end()) continue;
          for (const int j : cell->second) {
            const int gap = std::abs(j - i);
            if (gap < 31 || gap >= m - 30) continue;
            const float d = plane::length(plane::sub(xz[static_cast<std::size_t>(j)], p));
            if (!(d < 12.0f)) continue;
            const float parallel =
                std::fabs(plane::dot(dirs[static_cast<std::size_t>(i)], dirs[static_cast<std::size_t>(j)]));
            const float limit = parallel > 0.9f ? 15.0f : 2.5f;
            if (!(std::fabs(was[static_cast<std::size_t>(j)] - hi) < limit)) continue;
            if (winner < 0 || d < nearest) {
              winner = j;
              nearest = d;
            }
          }
        }
      }
      if (winner < 0) continue;
      const float g = std::clamp((12.0f - nearest) / 5.0f, 0.0f, 1.0f);
      const float mean = (hi + was[static_cast<std::size_t>(winner)]) / 2.0f;
      heights[static_cast<std::size_t>(i)] = hi + plane::smooth(g) * (mean - hi);
    }
  }
  return heights;
}

// MARK: Building

RouteMap RouteMap::build(const Course& base, const RouteDesign& design, double relief) {
  RouteMap map;
  const RouteDesign::Polyline poly = design.polyline(MapLap::drawSamples);
  const std::vector<Double2>& pts = poly.pts;
  const double total = poly.cum.empty() ? 1.0 : std::max(poly.cum.back(), 1e-9);
  const bool trueScale = design.metresPerUnit.has_value();

  std::shared_ptr<const MapLap> lap;
  if (trueScale) lap = MapLap::of(design);
  const double lapLength = lap ? lap->length : base.totalLength();
  std::vector<CourseFork> forks = lap ? lap->forks : base.forks();
  if (!lap) {
    std::stable_sort(forks.begin(), forks.end(),
                     [](const CourseFork& a, const CourseFork& b) { return a.start < b.start; });
  }
  const Course& elevationCourse = lap ? lap->course : base;
  const double factor = trueScale ? relief : 2.2;
  const double baseHeight = trueScale ? relief * design.startHeight : 0.0;

  // Course distance ↔ design fraction: a generated course's forks pin the
  // design's splits to where the course rides them.
  struct Anchor {
    double distance;
    double fraction;
  };
  std::vector<Anchor> anchors{{0.0, 0.0}};
  if (!trueScale) {
    for (const CourseFork& f : forks) {
      const Anchor& prev = anchors.back();
      if (f.u0 < f.u1 && f.start > prev.distance + 1.0 && f.u0 > prev.fraction + 0.001 &&
          f.start + f.mainLength < base.totalLength() - 1.0) {
        anchors.push_back({f.start, f.u0});
        anchors.push_back({f.start + f.mainLength, f.u1});
      }
    }
  }
  anchors.push_back({lapLength, 1.0});

  map.scale = lapLength / total;
  std::vector<Double2> scaled;
  scaled.reserve(pts.size());
  for (const Double2& p : pts) scaled.push_back({p.x * map.scale, p.y * map.scale});

  // A line without length has fraction 0 everywhere rather than 0 / 0.
  const double fractionOf = poly.cum.empty() ? 1.0 : std::max(poly.cum.back(), 1e-9);
  std::vector<double> stations;
  stations.reserve(pts.size());
  for (std::size_t k = 0; k < pts.size(); ++k) {
    const double fraction = (k < poly.cum.size() ? poly.cum[k] : 0.0) / fractionOf;
    std::size_t a = anchors.size() - 2;
    for (std::size_t i = 0; i + 1 < anchors.size(); ++i) {
      if (!(anchors[i + 1].fraction < fraction)) {
        a = i;
        break;
      }
    }
    const Anchor& near = anchors[a];
    const Anchor& far = anchors[a + 1];
    const double span = std::fabs(far.fraction - near.fraction) <= 1e-9 ? 1e-9 : far.fraction - near.fraction;
    const double t = std::clamp((fraction - near.fraction) / span, 0.0, 1.0);
    stations.push_back(near.distance + t * (far.distance - near.distance));
  }

  Double2 sum{};
  for (const Double2& p : scaled) {
    sum.x += p.x;
    sum.y += p.y;
  }
  const double divisor = scaled.size() < 2 ? 1.0 : static_cast<double>(scaled.size());
  map.centre = {sum.x / divisor, sum.y / divisor};

  const float radius = design.tightestBend ? static_cast<float>(*design.tightestBend)
                                           : (design.streets.empty() ? 16.0f : 10.0f);

  map.main.xz = relaxBends(resampleByStation(scaled, stations, lapLength, map.centre), 3, 3, radius);
  map.main.length = lapLength;
  const double startElevation = elevationCourse.elevation(0.0);
  map.main.h.reserve(map.main.xz.size());
  for (std::size_t k = 0; k < map.main.xz.size(); ++k) {
    const double x = std::min(lapLength, RoutePolyline::step * static_cast<double>(k));
    map.main.h.push_back(
        static_cast<float>(baseHeight + factor * (elevationCourse.elevation(x) - startElevation)));
  }
  if (design.oneRoadBothWays) map.main.h = shareBothWays(map.main.xz, std::move(map.main.h));

  for (const CourseFork& f : forks) {
    const auto split = std::find_if(design.splits.begin(), design.splits.end(), [&](const SplitDesign& s) {
      return std::fabs(s.u0 - f.u0) < 1e-9 && std::fabs(s.u1 - f.u1) < 1e-9;
    });
    if (split == design.splits.end()) continue;
    std::vector<Double2> points = design.branch(*split, poly);
    for (Double2& p : points) p = {p.x * map.scale, p.y * map.scale};

    // Pin both ends onto the main line, fading the correction along the way.
    const std::size_t n = points.size();
    if (n > 0) {
      const Float2 leave = map.main.position(f.start);
      const Float2 rejoin = map.main.position(f.start + f.mainLength);
      const Double2 p0{static_cast<double>(leave.x) + map.centre.x,
                       static_cast<double>(leave.y) + map.centre.y};
      const Double2 p1{static_cast<double>(rejoin.x) + map.centre.x,
                       static_cast<double>(rejoin.y) + map.centre.y};
      const Double2 d0{p0.x - points[0].x, p0.y - points[0].y};
      const Double2 d1{p1.x - points[n - 1].x, p1.y - points[n - 1].y};
      for (std::size_t m = 0; m < n; ++m) {
        const double a = n < 3 ? static_cast<double>(m) : static_cast<double>(m) / static_cast<double>(n - 1);
        points[m].x += d1.x * a + d0.x * (1.0 - a);
        points[m].y += d1.y * a + d0.y * (1.0 - a);
      }
    }
    std::vector<double> cum(n, 0.0);
    for (std::size_t m = 1; m < n; ++m) {
      cum[m] = cum[m - 1] + std::hypot(points[m].x - points[m - 1].x, points[m].y - points[m - 1].y);
    }
    const double along = std::max(n == 0 ? 0.0 : cum[n - 1], 1e-6);
    for (double& c : cum) c = f.altLength * (c / along);

    RoutePolyline line;
    line.length = f.altLength;
    line.xz = finishBranch(resampleByStation(points, cum, f.altLength, map.centre), map.main, lapLength,
                           f.start, f.start + f.mainLength, f.altLength, radius);

    std::optional<Course> resolved;
    const Course* branchCourse = nullptr;
    if (lap) {
      const auto alt = lap->altCourses.find(f.id);
      if (alt != lap->altCourses.end()) branchCourse = &alt->second;
    }
    if (!branchCourse) branchCourse = &resolved.emplace(base.resolving(f.id, true));
    const double branchStart = branchCourse->elevation(0.0);
    line.h.reserve(line.xz.size());
    for (std::size_t j = 0; j < line.xz.size(); ++j) {
      const double x = f.start + std::min(f.altLength, RoutePolyline::step * static_cast<double>(j));
      line.h.push_back(static_cast<float>(baseHeight + factor * (branchCourse->elevation(x) - branchStart)));
    }
    if (!line.h.empty()) {
      const float d0 = map.main.height(f.start) - line.h.front();
      const float d1 = map.main.height(f.start + f.mainLength) - line.h.back();
      for (std::size_t j = 0; j < line.h.size(); ++j) {
        const double x = std::min(RoutePolyline::step * static_cast<double>(j), f.altLength);
        const float fromStart = 1.0f - plane::smooth(static_cast<float>(x / 150.0));
        const float fromEnd = 1.0f - plane::smooth(static_cast<float>((f.altLength - x) / 150.0));
        line.h[j] += d0 * fromStart + d1 * fromEnd;
      }
    }
    map.branches.insert_or_assign(f.id, std::move(line));
  }

  Float2 lo{FLT_MAX, FLT_MAX};
  Float2 hi{-FLT_MAX, -FLT_MAX};
  float lowest = FLT_MAX;
  float highest = -FLT_MAX;
  auto cover = [&](const RoutePolyline& line) {
    for (const Float2& p : line.xz) {
      lo = routeMin(lo, p);
      hi = routeMax(hi, p);
    }
    for (const float h : line.h) {
      lowest = std::fmin(lowest, h);
      highest = std::fmax(highest, h);
    }
  };
  cover(map.main);
  for (const auto& [id, line] : map.branches) cover(line);
  map.lo = lo;
  map.hi = hi;
  map.minHeight = lowest;
  map.maxHeight = highest;

  map.crossings = findCrossings(map.main, map.main.length);

  map.isLoop = design.isLoop;
  map.wraps = lap ? true : base.request().isLap;
  map.lapForkCount = static_cast<int>(forks.size());
  if (lap) map.lapForkTemplates = forks;

  if (design.river.size() >= 2) {
    std::vector<Float2> course;
    for (const Double2& p : RouteDesign::catmullRomOpen(design.river)) course.push_back(map.world(p));
    for (std::size_t k = 0; k + 1 < course.size(); ++k) {
      const Float2 a = course[k];
      const Float2 d = plane::sub(course[k + 1], a);
      const int steps = std::max(1, routeCount(std::floor(plane::length(d) / 20.0f)));
      for (int j = 0; j < steps; ++j) {
        map.river.push_back(
            plane::add(a, plane::div(plane::mul(d, static_cast<float>(j)), static_cast<float>(steps))));
      }
    }
    if (!course.empty()) map.river.push_back(course.back());
    map.riverHalfWidth = static_cast<float>(design.riverWidth * 0.5);
  }

  map.relief = trueScale ? relief : 1.0;
  return map;
}

// MARK: Queries

Float2 RouteMap::world(Double2 p) const {
  return {static_cast<float>(p.x * scale - centre.x), static_cast<float>(p.y * scale - centre.y)};
}

Float2 RouteMap::boundsLo() const {
  Float2 out = lo;
  if (worldLo) out = routeMin(out, *worldLo);
  return out;
}

Float2 RouteMap::boundsHi() const {
  Float2 out = hi;
  if (worldHi) out = routeMax(out, *worldHi);
  return out;
}

std::vector<RouteMap::Line> RouteMap::lines() const {
  std::vector<Line> out;
  out.reserve(1 + branches.size() + extras.size());
  out.push_back({-1, &main});
  for (const auto& [id, line] : branches) out.push_back({id, &line});
  for (std::size_t k = 0; k < extras.size(); ++k) out.push_back({1000 + static_cast<int>(k), &extras[k]});
  return out;
}

const RoutePolyline& RouteMap::line(int id) const {
  if (id < 0) return main;
  if (id < 1000) {
    const int key = lapForkCount > 0 ? id % lapForkCount : id;
    const auto found = branches.find(key);
    return found == branches.end() ? main : found->second;
  }
  const auto index = static_cast<std::size_t>(id - 1000);
  return index < extras.size() ? extras[index] : main;
}

LapPosition RouteMap::place(double distance, const Course& course) const {
  const double mainLength = main.length;
  if (wraps && course.road() && std::fabs(course.road()->length() - mainLength) <= 0.5) {
    return course.place(distance);
  }
  std::vector<CourseFork> forks = course.forks();
  auto byBase = [](const CourseFork& a, const CourseFork& b) { return a.baseStart < b.baseStart; };
  if (!std::is_sorted(forks.begin(), forks.end(), byBase))
    std::stable_sort(forks.begin(), forks.end(), byBase);

  const bool lapping = wraps && mainLength > 0;
  double offset = 0;
  if (lapping) {
    double lapStart = 0;
    int lapIndex = 0;
    while (lapIndex < 10000) {
      const double from = mainLength * lapIndex;
      const double to = mainLength * (lapIndex + 1);
      double lapLength = mainLength;
      for (const CourseFork& f : forks) {
        if (f.tookAlt == true && f.baseStart >= from && f.baseStart < to)
          lapLength += f.altLength - f.mainLength;
      }
      if (distance < lapStart + lapLength) break;
      lapStart += lapLength;
      ++lapIndex;
    }
    distance -= lapStart;
    offset = mainLength * lapIndex;
  }

  double sum = 0;
  for (const CourseFork& f : forks) {
    const double b = f.baseStart - offset;
    if (b < 0 || (lapping && b >= mainLength)) continue;
    if (distance < sum + b) break;
    if (f.tookAlt != true) continue;
    if (distance < sum + b + f.altLength) return {f.id, distance - b - sum};
    sum += f.altLength - f.mainLength;
  }
  return {-1, distance - sum};
}

namespace {

Float3 routePointOn(const RouteMap& map, int id, double s) {
  const RoutePolyline& line = map.line(id);
  if (id < 0 && map.wraps && line.length > 0) {
    s = std::fmod(s, line.length);
    if (s < 0) s += line.length;
  }
  return line.point(s);
}

RouteMap::Frame routeFrameFrom(Float3 pos, Float3 ahead, Float3 behind) {
  Float3 f = routeSub3(ahead, behind);
  float l = routeLength3(f);
  if (l < 1e-4f) {
    f = {0.0f, 0.0f, -1.0f};
    l = 1.0f;
  }
  const Float3 forward{f.x / l, f.y / l, f.z / l};
  const Float3 side{-forward.z, 0.0f, forward.x};
  const float sl = routeLength3(side);
  const Float3 right = sl > 1e-4f ? Float3{side.x / sl, side.y / sl, side.z / sl} : Float3{1.0f, 0.0f, 0.0f};
  return {pos, forward, right};
}

}  // namespace

RouteMap::Frame RouteMap::frame(int lineId, double s) const {
  return routeFrameFrom(routePointOn(*this, lineId, s), routePointOn(*this, lineId, s + 2.5),
                        routePointOn(*this, lineId, s - 2.5));
}

RouteMap::Frame RouteMap::frame(double distance, const Course& course) const {
  auto at = [&](double x) {
    const LapPosition placed = place(x, course);
    return routePointOn(*this, placed.line, placed.s);
  };
  return routeFrameFrom(at(distance), at(distance + 2.5), at(distance - 2.5));
}

std::vector<CourseFork> RouteMap::lapForks(const Course& course) const {
  const double mainLength = main.length;
  if (!(wraps && lapForkCount >= 1 && mainLength > 0)) return course.forks();
  std::vector<CourseFork> out;
  for (int i = 0; i < lapForkCount; ++i) {
    const auto& all = course.forks();
    const auto found =
        std::find_if(all.begin(), all.end(), [&](const CourseFork& f) { return f.id % lapForkCount == i; });
    if (found != all.end()) {
      CourseFork copy = *found;
      copy.id = i;
      const double within = copy.baseStart - mainLength * std::floor(copy.baseStart / mainLength);
      copy.start = within;
      copy.baseStart = within;
      out.push_back(std::move(copy));
      continue;
    }
    const auto tmpl = std::find_if(lapForkTemplates.begin(), lapForkTemplates.end(),
                                   [&](const CourseFork& f) { return f.id == i; });
    if (tmpl != lapForkTemplates.end()) out.push_back(*tmpl);
  }
  return out;
}

}  // namespace rivok
