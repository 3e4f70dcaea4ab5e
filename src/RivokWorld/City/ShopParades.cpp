#include "RivokWorld/City/ShopParades.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "RivokCore/Books/CityKit.hpp"
#include "RivokPlatform/Numeric/NumericCast.hpp"
#include "RivokWorld/Route/PlaneMath.hpp"
#include "RivokWorld/Route/RoadIndex.hpp"

namespace rivok {

namespace {

using plane::add;
using plane::dot;
using plane::mul;
using plane::sub;

/// A stretch of wall while it is laid out, metres from the wall's first point.
struct ParadeUnit {
  float start = 0;
  float end = 0;
  std::size_t shop = 0;
  bool filler = false;
};

struct ParadeSpan {
  float start = 0;
  float end = 0;
  std::size_t shop = 0;
};

std::optional<float> paradeNumber(const CityKit& kit, const char* name) {
  const auto found = kit.numbers.find(name);
  if (found == kit.numbers.end()) return std::nullopt;
  return found->second;
}

/// Equal filler units from p to q, their count the nearest whole number of
/// nominal units (halves away from zero) and at least one.
void paradeFill(std::vector<ParadeUnit>& units, float p, float q, float unit) {
  const float span = q - p;
  std::int64_t n = checkedCast<std::int64_t>(std::round(span / unit)).value_or(1);
  if (n < 1) n = 1;
  const float count = static_cast<float>(n);
  for (std::int64_t k = 0; k < n; ++k) {
    units.push_back({.start = p + span * static_cast<float>(k) / count,
                     .end = p + span * static_cast<float>(k + 1) / count,
                     .filler = true});
  }
}

}  // namespace

std::optional<CityWorld::ShopParades::Kit> CityWorld::ShopParades::Kit::make(
    const std::optional<CityKit>& kit) {
  if (!kit) return std::nullopt;
  Kit out;
  for (std::size_t i = 0; i < kit->styles.size(); ++i) {
    if (kit->styles[i].parades) out.styles.insert(static_cast<std::int64_t>(i));
  }
  if (out.styles.empty() || kit->numbers.empty()) return std::nullopt;
  const auto low = paradeNumber(*kit, "parade.terrace.low");
  const auto high = paradeNumber(*kit, "parade.terrace.high");
  const auto height = paradeNumber(*kit, "parade.height");
  const auto pavement = paradeNumber(*kit, "parade.pavement");
  const auto depthMin = paradeNumber(*kit, "parade.depth.min");
  const auto depthMax = paradeNumber(*kit, "parade.depth.max");
  const auto unit = paradeNumber(*kit, "parade.unit");
  const auto join = paradeNumber(*kit, "parade.join");
  const auto run = paradeNumber(*kit, "parade.run");
  if (!low || !high || !height || !pavement || !depthMin || !depthMax || !unit || !join || !run)
    return std::nullopt;
  if (!(*low <= *high) || !(*depthMin <= *depthMax) || !(*unit > 0)) return std::nullopt;
  out.terrace = {*low, *high};
  out.height = *height;
  out.pavement = *pavement;
  out.depth = {*depthMin, *depthMax};
  out.unit = *unit;
  out.join = *join;
  out.run = *run;
  return out;
}

CityWorld::ShopParades::Result CityWorld::ShopParades::build(
    const Kit& kit, const std::vector<Building>& buildings, const PolygonIndex& index,
    const std::vector<CityDetail::World::Shop>& shops, const RouteMap& map, const StreetIndex& streets,
    const PolygonIndex& greens, const PolygonIndex& footprints) {
  Result result{.shops = shops};
  if (shops.empty() || buildings.empty()) return result;
  const RoadIndex roads(map, 60);

  // Which wall edge each shop stands in, shops in list order per wall.
  std::map<Wall, std::vector<std::size_t>> walls;
  for (std::size_t i = 0; i < shops.size(); ++i) {
    const CityDetail::World::Shop& shop = shops[i];
    if (!roads.nearest(shop.at, 40)) continue;
    if (greens.first(shop.at)) continue;
    const auto behind = index.first(sub(shop.at, mul(shop.out, 0.7f)));
    if (!behind || static_cast<std::uint64_t>(*behind) >= buildings.size()) continue;
    if (index.first(add(shop.at, mul(shop.out, 0.9f)))) continue;
    const Building& building = buildings[static_cast<std::size_t>(*behind)];
    if (building.kind > 1 || building.name || !(building.minHeight < 0.5f) ||
        !kit.styles.contains(building.style) || !kit.terrace.contains(building.height)) {
      continue;
    }
    const std::vector<Float2>& ring = building.ring;
    std::optional<std::size_t> edge;
    float least = 0.8f;  // the lower edge wins equal distances
    for (std::size_t j = 0; j < ring.size(); ++j) {
      const Float2 a = ring[j];
      const Float2 along = sub(ring[(j + 1) % ring.size()], a);
      const float length = plane::length(along);
      if (!(length > 2.2f)) continue;
      const Float2 d = plane::div(along, length);
      if (!(std::fabs(dot(shop.out, d)) < 0.25f)) continue;
      const float t = std::clamp(dot(sub(shop.at, a), d), 0.0f, length);
      const float distance = plane::length(sub(shop.at, add(a, mul(d, t))));
      if (distance < least) {
        least = distance;
        edge = j;
      }
    }
    if (!edge) continue;
    walls[Wall{*behind, static_cast<std::int64_t>(*edge)}].push_back(i);
  }

  std::vector<GroundPolygon> extensionRings;
  std::vector<CityDetail::World::Shop> fillers;
  for (const auto& [wall, list] : walls) {
    if (std::all_of(list.begin(), list.end(), [&](std::size_t i) { return shops[i].kind == 1; })) continue;
    const Building& building = buildings[static_cast<std::size_t>(wall.b)];
    const std::vector<Float2>& ring = building.ring;
    const Float2 v = ring[static_cast<std::size_t>(wall.e)];
    const Float2 w = ring[(static_cast<std::size_t>(wall.e) + 1) % ring.size()];
    const float wallLength = plane::length(sub(w, v));
    const Float2 d = plane::div(sub(w, v), wallLength);
    Float2 n{d.y, -d.x};
    if (dot(n, shops[list.front()].out) < 0) n = {-d.y, d.x};

    std::vector<ParadeSpan> spans;
    for (const std::size_t i : list) {
      const float x = dot(d, sub(shops[i].at, v));
      const float h = shops[i].width * 0.5f;
      spans.push_back({.start = std::fmax(0.0f, x - h), .end = std::fmin(wallLength, x + h), .shop = i});
    }
    std::stable_sort(spans.begin(), spans.end(),
                     [](const ParadeSpan& a, const ParadeSpan& b) { return a.start < b.start; });

    // The parade reaches a corner that lies too close to leave a stub.
    float start = std::fmax(0.0f, spans.front().start - kit.run);
    if (start < 3.5f) start = 0;
    float end = std::fmin(wallLength, spans.back().end + kit.run);
    if (wallLength - end < 3.5f) end = wallLength;

    std::vector<ParadeUnit> units;
    float c = start;
    for (std::size_t k = 0; k < spans.size(); ++k) {
      const ParadeSpan& span = spans[k];
      const float gap = std::fmax(c, span.start) - c;
      float unitStart = c;  // a small gap widens the shop back over it
      if (gap > kit.join) {
        unitStart = std::fmax(c, span.start);
        if (gap > 0.05f) {
          paradeFill(units, c, unitStart, kit.unit);
          c = unitStart;
        }
      }
      const float e1 = std::fmin(end, std::fmax(span.end, unitStart + 1.8f));
      const bool last = k + 1 == spans.size();
      const float next = last ? end : spans[k + 1].start;
      float unitEnd = e1;
      if (next - e1 <= kit.join) unitEnd = last ? end : std::fmax(e1, (e1 + next) / 2);
      if (unitEnd - unitStart > 1.5f) {
        units.push_back({.start = unitStart, .end = unitEnd, .shop = span.shop, .filler = false});
        c = unitEnd;
      }
    }
    if (end - c > 0.05f) paradeFill(units, c, end, kit.unit);

    const std::int32_t own = static_cast<std::int32_t>(wall.b);
    const auto blocked = [&](Float2 q) {
      if (const auto road = roads.nearest(q, kit.pavement + 6); road && road->dist < kit.pavement + 5)
        return true;
      if (const auto street = streets.nearest(q, 14); street && street->halfWidth + 2.2f > street->dist)
        return true;
      bool other = false;
      index.forEachCandidate(q, 0, [&](std::int32_t entry) {
        if (entry != own && index.polys[static_cast<std::size_t>(entry)].contains(q)) other = true;
      });
      if (other || footprints.first(q) || greens.first(q)) return true;
      return std::any_of(extensionRings.begin(), extensionRings.end(),
                         [&](const GroundPolygon& ring) { return ring.contains(q); });
    };
    const float reach = kit.depth.upper + 0.01f;
    const auto probe = [&](float t) {
      if (reach < 0.6f) return 0.0f;
      const Float2 base = add(v, mul(d, t));
      for (std::int64_t k = 0;; ++k) {
        const float r = 0.6f + 0.4f * static_cast<float>(k);
        if (!(r <= reach)) break;
        if (blocked(add(base, mul(n, r)))) return r - 0.4f;
      }
      return 0.0f;  // nothing in reach: no extension
    };
    std::vector<float> depths;
    depths.reserve(units.size());
    for (const ParadeUnit& unit : units) {
      const float m = std::fmin(0.25f * (unit.end - unit.start), 0.3f);
      depths.push_back(std::fmin(std::fmin(probe(unit.start + m), probe((unit.start + unit.end) / 2)),
                                 probe(unit.end - m)));
    }

    // Depths within 2 m of each other take the least, so one extension runs on.
    std::optional<float> shallowest;
    std::optional<float> deepest;
    for (const float depth : depths) {
      if (!(depth >= kit.depth.lower)) continue;
      shallowest = std::fmin(shallowest.value_or(depth), depth);
      deepest = std::fmax(deepest.value_or(depth), depth);
    }
    if (shallowest && *deepest - *shallowest < 2) {
      for (float& depth : depths) {
        if (depth >= kit.depth.lower) depth = *shallowest;
      }
    }

    for (std::size_t g0 = 0; g0 < units.size();) {
      std::size_t g1 = g0 + 1;
      while (g1 < units.size() && std::fabs(depths[g1] - depths[g0]) < 0.01f) ++g1;
      const float depth = depths[g0];
      const float a = units[g0].start;
      const float z = units[g1 - 1].end;
      if (!(depth < kit.depth.lower) && z - a > 2) {
        const Float2 inner0 = add(add(v, mul(d, a)), mul(n, 0.04f));
        const Float2 inner1 = add(add(v, mul(d, z)), mul(n, 0.04f));
        std::vector<Float2> outline{inner0, inner1, add(inner1, mul(n, depth)), add(inner0, mul(n, depth))};
        extensionRings.emplace_back(outline);
        result.extensions.push_back({.ring = std::move(outline),
                                     .height = kit.height,
                                     .minHeight = 0,
                                     .style = building.style,
                                     .hipped = false,
                                     .name = std::nullopt,
                                     .kind = 3,
                                     .period = false});
        for (std::size_t u = g0; u < g1; ++u) {
          const ParadeUnit& unit = units[u];
          ++result.units;
          const Float2 front = add(add(v, mul(d, (unit.start + unit.end) / 2)), mul(n, depth + 0.04f));
          const float width = std::fmax(1.8f, (unit.end - unit.start) - 0.35f);
          if (unit.filler) {
            fillers.push_back({.at = front, .out = n, .width = width, .kind = 0, .name = ""});
          } else {
            CityDetail::World::Shop& shop = result.shops[unit.shop];
            shop.at = front;
            shop.out = n;
            shop.width = std::fmin(width, std::fmax(width - 0.6f, shop.width));
          }
        }
      }
      g0 = g1;
    }
  }
  result.shops.insert(result.shops.end(), fillers.begin(), fillers.end());
  return result;
}

}  // namespace rivok
