#include "RivokWorld/Model/RoadSurfaces.hpp"

#include <algorithm>
#include <cstddef>

#include "RivokWorld/Route/PlaneMath.hpp"

namespace rivok {

namespace {

// Whether another piece of the same road (same name and surface) meets
// `road` at the node `end`, so its surface carries on without a gap there.
bool isContinued(const std::string& end, const TerrainWorld::Road& road,
                 const std::vector<TerrainWorld::Road>& roads) {
  return std::any_of(roads.begin(), roads.end(), [&](const TerrainWorld::Road& other) {
    const bool same = other.a == road.a && other.b == road.b;
    return !same && other.name == road.name && other.surface == road.surface &&
           (other.a == end || other.b == end);
  });
}

RoadSurfaces::Track surfaceTrack(std::vector<Float2> pts, RoadSurface kind) {
  RoadSurfaces::Track track;
  track.lo = pts.front();
  track.hi = pts.front();
  for (const Float2& p : pts) {
    track.lo = {std::min(track.lo.x, p.x), std::min(track.lo.y, p.y)};
    track.hi = {std::max(track.hi.x, p.x), std::max(track.hi.y, p.y)};
  }
  track.pts = std::move(pts);
  track.kind = kind;
  return track;
}

bool surfaceTrackMatches(const RoadSurfaces::Track& track, Float2 p, float reach) {
  if (track.pts.size() < 2) return false;
  if (p.x < track.lo.x - reach || p.x > track.hi.x + reach || p.y < track.lo.y - reach ||
      p.y > track.hi.y + reach) {
    return false;
  }
  const float limit = reach * reach;
  for (std::size_t i = 1; i < track.pts.size(); ++i) {
    if (plane::segmentDistanceSquared(p, track.pts[i - 1], track.pts[i]) < limit) return true;
  }
  return false;
}

}  // namespace

RoadSurfaces RoadSurfaces::build(const TerrainWorld& land) {
  RoadSurfaces out;
  for (const TerrainWorld::Road& road : land.roads) {
    if (road.pts.size() < 2) continue;
    std::vector<Float2> pts;
    pts.reserve(road.pts.size());
    for (const Float3& p : road.pts) pts.push_back({p.x, p.z});

    if (road.kind == "bridge") {
      const RoadSurface deck = road.surface == RoadSurface::tarmac ? RoadSurface::concrete : road.surface;
      out.tracks.push_back(surfaceTrack(std::move(pts), deck));
      continue;
    }
    if (road.surface == RoadSurface::tarmac) continue;

    // A surfaced lane stops short of a free end, up to three points, but
    // joins the next piece of the same road without a gap.
    const std::size_t n = pts.size();
    const std::size_t cut = std::min<std::size_t>((n - 2) / 2, 3);
    const std::size_t head = isContinued(road.a, road, land.roads) ? 0 : cut;
    const std::size_t tail = isContinued(road.b, road, land.roads) ? 0 : cut;
    std::vector<Float2> kept(pts.begin() + static_cast<std::ptrdiff_t>(head),
                             pts.end() - static_cast<std::ptrdiff_t>(tail));
    out.tracks.push_back(surfaceTrack(std::move(kept), road.surface));
  }
  for (const TerrainWorld::Village& village : land.villages) {
    if (village.square) out.squares.emplace_back(village.centre, *village.square);
  }
  out.reach = 7.0f * land.k;
  return out;
}

RoadSurface RoadSurfaces::kind(Float2 p) const noexcept {
  bool gravel = false;
  for (const Track& track : tracks) {
    if (!surfaceTrackMatches(track, p, reach)) continue;
    // Gravel gives way to any later surfaced track and to a square.
    if (track.kind != RoadSurface::gravel) return track.kind;
    gravel = true;
  }
  for (const auto& [centre, radius] : squares) {
    if (plane::lengthSquared(plane::sub(p, centre)) < radius * radius) return RoadSurface::cobbles;
  }
  return gravel ? RoadSurface::gravel : RoadSurface::tarmac;
}

}  // namespace rivok
