#include "RivokWorld/Terrain/TerrainWorld.hpp"

#include <algorithm>
#include <cmath>

#include "RivokCore/Maps/MapFile.hpp"
#include "RivokCore/Maps/RouteDesign.hpp"
#include "RivokCore/Vocabulary/Atmosphere.hpp"
#include "RivokCore/Vocabulary/MapColour.hpp"
#include "RivokPlatform/Numeric/NumericCast.hpp"
#include "RivokWorld/Route/PlaneMath.hpp"
#include "RivokWorld/Route/RouteMap.hpp"

namespace rivok {

namespace {

constexpr float spanPad = 20.0f;
constexpr float terrainPad = 400.0f;

// A map data point in world metres, in double until the route map rounds.
struct TerrainPlacer {
  const RouteDesign& design;
  const RouteMap& route;

  Float2 operator()(Double2 p) const {
    return route.world(
        {(p.x - design.dataLo.x) / design.dataSize, (p.y - design.dataLo.y) / design.dataSize});
  }
  std::vector<Float2> operator()(const std::vector<Double2>& pts) const {
    std::vector<Float2> out;
    out.reserve(pts.size());
    for (const Double2& p : pts) out.push_back((*this)(p));
    return out;
  }
};

Float2 terrainMin(Float2 a, Float2 b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y)};
}
Float2 terrainMax(Float2 a, Float2 b) {
  return {std::max(a.x, b.x), std::max(a.y, b.y)};
}

std::string terrainPairKey(const std::string& a, const std::string& b) {
  return a < b ? a + "|" + b : b + "|" + a;
}

// Adds Δ × (1 − S(5i / 150)) from sample `from` onwards in direction `step`:
// the end meets the main line and blends back over 150 m.
void easeNetworkEnd(std::vector<float>& h, std::size_t from, int step, float delta) {
  const std::size_t n = h.size();
  for (std::size_t i = 0; i < n; ++i) {
    const double x = std::clamp(5.0 * static_cast<double>(i) / 150.0, 0.0, 1.0);
    const double s = 3.0 * (x * x) - 2.0 * (x * x * x);
    const std::size_t at = step > 0 ? from + i : from - i;
    h[at] += delta * static_cast<float>(1.0 - s);
  }
}

std::optional<std::size_t> nearestMainSample(const std::vector<Float2>& mainXZ, Float2 p) {
  std::optional<std::size_t> best;
  float bestD = 36.0f;
  for (std::size_t i = 0; i < mainXZ.size(); ++i) {
    const float d = plane::lengthSquared(plane::sub(mainXZ[i], p));
    if (d < bestD) {
      bestD = d;
      best = i;
    }
  }
  return best;
}

}  // namespace

TerrainWorld::TerrainWorld(const Source& source, const RouteDesign& design, const RouteMap& route) {
  const TerrainPlacer place{design, route};
  const MapWorld& world = source.world;
  k = static_cast<float>(route.scale / design.dataSize);
  relief = static_cast<float>(route.relief);
  origin = route.world({-design.dataLo.x / design.dataSize, -design.dataLo.y / design.dataSize});

  if (world.network) {
    for (const MapNetwork::Road& road : world.network->roads) {
      Road out{road.name, road.kind, road.from, road.to, {}, RoadSurface::tarmac};
      out.pts.reserve(road.points.size());
      for (const Double3& p : road.points) {
        const Float2 xz = place({p.x, p.y});
        out.pts.push_back({xz.x, relief * static_cast<float>(p.z), xz.y});
      }
      if (road.surface) out.surface = enumFromRaw<RoadSurface>(*road.surface).value_or(RoadSurface::tarmac);
      roads.push_back(std::move(out));
    }
  }

  if (world.terrain) {
    for (const std::vector<Double2>& ring : world.terrain->coasts)
      coasts.emplace_back(place(ring), "coast", 0);
  }
  coastIndex = CoastIndex(coasts, 200.0f * k);

  for (const MapWorld::Village& v : world.villages) {
    Village out{v.name, PlaceKind{v.kind}, place(v.centre), k * static_cast<float>(v.radius), std::nullopt};
    if (v.square) out.square = k * static_cast<float>(*v.square);
    villages.push_back(std::move(out));
  }

  for (const Road& road : roads) {
    const bool tunnel = road.kind == "tunnel";
    if (!tunnel && road.kind != "bridge") continue;
    Polyline line;
    line.reserve(road.pts.size());
    for (const Float3& p : road.pts) line.push_back({p.x, p.z});
    if (tunnel) {
      tunnels.push_back(std::move(line));
    } else {
      bridges.push_back(std::move(line));
      bridgeNames.push_back(road.name);
    }
  }
  tunnelBounds = spanBounds(tunnels);
  bridgeBounds = spanBounds(bridges);

  if (world.terrain) {
    const MapWorld::Terrain& terrain = *world.terrain;
    for (const MapWorld::Lake& lake : terrain.lakes) {
      lakes.emplace_back(place(lake.points), lake.name.value_or(""), 0);
      Lake info{relief * static_cast<float>(lake.level), static_cast<float>(lake.bank.value_or(8.0)),
                static_cast<float>(lake.depth.value_or(1.2)), std::nullopt};
      if (lake.shore) {
        if (const auto colour = MapColour::parse(*lake.shore)) info.shore = Atmosphere::lin(*colour, 1.0f);
      }
      lakeInfo.push_back(info);
    }
    for (const MapWorld::Islet& islet : terrain.islets) {
      islets.push_back({place(islet.at), k * static_cast<float>(islet.radius),
                        relief * static_cast<float>(islet.height), islet.wooded});
    }
    for (const MapWorld::SeaRock& rock : terrain.rocks) {
      // A negative seed keeps its two's-complement bits.
      rocks.push_back({place(rock.at), static_cast<float>(rock.radius), static_cast<float>(rock.height),
                       static_cast<std::uint64_t>(rock.seed)});
    }
    if (terrain.snowline) snowline = relief * static_cast<float>(*terrain.snowline);
    if (terrain.roughness) {
      const MapWorld::TerrainRoughness& r = *terrain.roughness;
      roughness = Roughness{static_cast<std::uint32_t>(static_cast<std::uint64_t>(r.seed)),
                            {static_cast<float>(r.origin.x), static_cast<float>(r.origin.y)},
                            static_cast<float>(r.scale)};
    }
  }

  for (const MapWorld::Region& region : world.regions) {
    Region out{region.name, biomeFromFileName(region.biome).value_or(Biome::village), place(region.centre),
               k * static_cast<float>(region.radius), std::nullopt};
    if (region.flavour) out.flavour = enumFromRaw<Flavour>(*region.flavour);
    regions.push_back(std::move(out));
  }
  followGround = world.regionsFollowGround && source.grid.has_value() && !regions.empty();

  grid = source.grid;
  if (grid) {
    const float c = static_cast<float>(grid->cell);
    const Float2 g{static_cast<float>(grid->origin.x), static_cast<float>(grid->origin.y)};
    gScale = 1.0f / (k * c);
    gOffset = {-(origin.x / k + g.x) / c, -(origin.y / k + g.y) / c};
  }

  bool found = false;
  for (const GroundPolygon& coast : coasts) {
    lo = found ? terrainMin(lo, coast.lo) : coast.lo;
    hi = found ? terrainMax(hi, coast.hi) : coast.hi;
    found = true;
  }
  if (!found) {
    for (const Road& road : roads) {
      for (const Float3& p : road.pts) {
        const Float2 xz{p.x, p.z};
        lo = found ? terrainMin(lo, xz) : xz;
        hi = found ? terrainMax(hi, xz) : xz;
        found = true;
      }
    }
  }
  if (found) {
    lo = {lo.x - terrainPad, lo.y - terrainPad};
    hi = {hi.x + terrainPad, hi.y + terrainPad};
  } else {
    lo = route.boundsLo();
    hi = route.boundsHi();
  }
}

std::set<std::string> TerrainWorld::coursePairs(const RouteDesign& design) {
  std::set<std::string> pairs;
  const auto add = [&pairs](const std::vector<std::string>& nodes) {
    for (std::size_t i = 1; i < nodes.size(); ++i) pairs.insert(terrainPairKey(nodes[i - 1], nodes[i]));
  };
  add(design.nodes);
  for (const SplitDesign& split : design.splits) add(split.altNodes);
  return pairs;
}

std::vector<RoutePolyline> TerrainWorld::networkLines(const RouteDesign& design,
                                                      const std::vector<Float2>& mainXZ,
                                                      const std::vector<float>& mainHeights) const {
  const std::set<std::string> pairs = coursePairs(design);
  std::vector<RoutePolyline> lines;
  for (const Road& road : roads) {
    if (road.pts.size() < 2 || pairs.contains(terrainPairKey(road.a, road.b))) continue;
    std::vector<float> cum(road.pts.size(), 0.0f);
    for (std::size_t i = 1; i < road.pts.size(); ++i) {
      const Float2 d{road.pts[i].x - road.pts[i - 1].x, road.pts[i].z - road.pts[i - 1].z};
      cum[i] = cum[i - 1] + plane::length(d);
    }
    const float total = cum.back();
    if (!(total > 10.0f)) continue;

    RoutePolyline line;
    const auto count = static_cast<std::size_t>(saturatingCast<std::int64_t>(std::floor(total / 5.0f))) + 2;
    line.xz.reserve(count);
    line.h.reserve(count);
    std::size_t seg = 0;
    for (std::size_t j = 0; j < count; ++j) {
      const float dj = std::min(5.0f * static_cast<float>(j), total);
      while (seg + 2 < road.pts.size() && cum[seg + 1] < dj) ++seg;
      const Float3 a = road.pts[seg];
      const Float3 b = road.pts[seg + 1];
      const float t = (dj - cum[seg]) / std::max(cum[seg + 1] - cum[seg], 0.0001f);
      line.xz.push_back({a.x + (b.x - a.x) * t, a.z + (b.z - a.z) * t});
      line.h.push_back(a.y + (b.y - a.y) * t);
    }

    const std::size_t n = line.h.size();
    if (const auto at = nearestMainSample(mainXZ, line.xz.front()); at && *at < mainHeights.size()) {
      easeNetworkEnd(line.h, 0, 1, mainHeights[*at] - line.h.front());
    }
    if (const auto at = nearestMainSample(mainXZ, line.xz.back()); at && *at < mainHeights.size()) {
      easeNetworkEnd(line.h, n - 1, -1, mainHeights[*at] - line.h.back());
    }
    line.length = static_cast<double>(total);
    lines.push_back(std::move(line));
  }
  return lines;
}

std::vector<TerrainWorld::Bounds> TerrainWorld::spanBounds(const std::vector<Polyline>& spans) {
  std::vector<Bounds> out;
  out.reserve(spans.size());
  for (const Polyline& span : spans) {
    if (span.empty()) {
      out.push_back({{-spanPad, -spanPad}, {spanPad, spanPad}});
      continue;
    }
    Float2 lo = span.front();
    Float2 hi = span.front();
    for (const Float2& p : span) {
      lo = terrainMin(lo, p);
      hi = terrainMax(hi, p);
    }
    out.push_back({{lo.x - spanPad, lo.y - spanPad}, {hi.x + spanPad, hi.y + spanPad}});
  }
  return out;
}

namespace {

struct SpanFoot {
  float distanceSquared = 0;
  float t = 0;  // clamped to 0 … 1
  float unclamped = 0;
  float length = 0;
  Float2 ab{};
};

SpanFoot spanFoot(Float2 a, Float2 b, Float2 p) {
  SpanFoot foot;
  foot.ab = plane::sub(b, a);
  const float len2 = plane::lengthSquared(foot.ab);
  foot.unclamped = plane::dot(plane::sub(p, a), foot.ab) / std::max(len2, 0.000001f);
  foot.t = std::clamp(foot.unclamped, 0.0f, 1.0f);
  foot.distanceSquared = plane::lengthSquared(plane::sub(p, plane::add(a, plane::mul(foot.ab, foot.t))));
  foot.length = std::sqrt(len2);
  return foot;
}

bool spanBoxHolds(const TerrainWorld::Bounds& box, Float2 p, float widen) {
  return box.first.x - widen <= p.x && p.x <= box.second.x + widen && box.first.y - widen <= p.y &&
         p.y <= box.second.y + widen;
}

}  // namespace

bool TerrainWorld::nearSpan(Float2 p, const std::vector<Polyline>& spans, const std::vector<Bounds>& bounds,
                            float within) {
  const float limit = within * within;
  for (std::size_t s = 0; s < spans.size() && s < bounds.size(); ++s) {
    if (!spanBoxHolds(bounds[s], p, within)) continue;
    const Polyline& span = spans[s];
    for (std::size_t i = 1; i < span.size(); ++i) {
      if (spanFoot(span[i - 1], span[i], p).distanceSquared < limit) return true;
    }
  }
  return false;
}

bool TerrainWorld::inSpan(Float2 p, float within) const {
  return nearSpan(p, tunnels, tunnelBounds, within) || nearSpan(p, bridges, bridgeBounds, within);
}

std::optional<TerrainWorld::SpanFrame> TerrainWorld::spanFrame(Float2 p, const std::vector<Polyline>& spans,
                                                               const std::vector<Bounds>& bounds, bool tube) {
  for (std::size_t s = 0; s < spans.size() && s < bounds.size(); ++s) {
    const Polyline& span = spans[s];
    if (span.size() < 2 || !spanBoxHolds(bounds[s], p, 0.0f)) continue;
    std::optional<std::size_t> best;
    SpanFoot bestFoot;
    float bestD = 81.0f;
    float along = 0;
    float bestAlong = 0;
    for (std::size_t i = 1; i < span.size(); ++i) {
      const SpanFoot foot = spanFoot(span[i - 1], span[i], p);
      if (foot.distanceSquared < bestD) {
        bestD = foot.distanceSquared;
        best = i - 1;
        bestFoot = foot;
        bestAlong = along;
      }
      along += foot.length;
    }
    if (!best) continue;
    if (tube && ((*best == 0 && bestFoot.unclamped < 0.0f) ||
                 (*best + 2 == span.size() && bestFoot.unclamped > 1.0f))) {
      continue;
    }
    const float d = bestAlong + bestFoot.t * bestFoot.length;
    const Float2 dir = plane::div(bestFoot.ab, std::max(bestFoot.length, 0.000001f));
    return SpanFrame{s, dir, std::min(d, along - d)};
  }
  return std::nullopt;
}

std::optional<TerrainWorld::VillageHit> TerrainWorld::village(Float2 p) const {
  std::optional<VillageHit> best;
  for (const Village& v : villages) {
    const float r = plane::length(plane::sub(p, v.centre)) / v.radius;
    if (r < 1.0f && (!best || r < best->t)) best = VillageHit{&v, r};
  }
  return best;
}

}  // namespace rivok
