// Block (voxel-like) ground: every point of a block cell answers the cell's
// one record, whose top is the smooth height rounded to the theme's step and
// never rises through a road near it.

#include <cmath>
#include <cstdint>
#include <optional>

#include "RivokWorld/Model/WorldModel.hpp"

namespace rivok {

WorldModel::Ground WorldModel::ground(float x, float z) const {
  if (!blocks) return smoothGround(x, z);
  const float size = blocks->size;
  // Cell numbers stay floats: nothing here is converted to an integer.
  const Float2 centre{(std::floor((x - blocks->origin.x) / size) + 0.5f) * size + blocks->origin.x,
                      (std::floor((z - blocks->origin.y) / size) + 0.5f) * size + blocks->origin.y};
  return block(centre, size).ground;
}

WorldModel::BlockTop WorldModel::block(Float2 centre, float cell) const {
  Ground g = smoothGround(centre.x, centre.y);
  const float smooth = g.h;
  if (blocks) {
    // std::round takes halves away from zero.
    float top = blocks->step * std::round(g.h / blocks->step);
    // Half the cell's diagonal plus the road bed.
    const float reach = 0.7072f * cell + 5.8f;
    if (g.roadDist < reach) {
      if (const std::optional<float> lowest = index.lowestHeight(centre, reach)) {
        const float under = *lowest - 0.2f;
        top = g.roadDist < 5.0f ? under : std::min(top, under);
      }
    }
    g.h = top;
  }
  return BlockTop{g, smooth};
}

WorldModel::BlockKind WorldModel::blockKind(Float2 p, float top, float slope, float cell) const {
  if (!blocks) return BlockKind::turf;
  if (blocks->sandAbove) {
    const float above = *blocks->sandAbove;
    if (!lakes.isEmpty()) {
      bool sand = false;
      lakes.forEachCandidate(p, cell + 40.0f, [&](std::int32_t entry) {
        const auto k = static_cast<std::size_t>(entry);
        if (sand || k >= lakeLevels.size()) return;
        const float bank = k < lakeBanks.size() ? lakeBanks[k].bank : 8.0f;
        const GroundPolygon& poly = lakes.polys[k];
        if (!poly.inBounds(p, cell + bank)) return;
        const float dist = poly.signedDistance(p);
        sand = dist < 0.0f || (dist < 0.75f * cell + bank && top <= above + lakeLevels[k]);
      });
      if (sand) return BlockKind::sand;
    }
    if (waterLevel && top <= above + *waterLevel && top > *waterLevel - 6.0f &&
        ((land && land->grid) || !coasts.isEmpty())) {
      return BlockKind::sand;
    }
  }
  if (blocks->stoneSteep && *blocks->stoneSteep < slope) return BlockKind::stone;
  if (blocks->snow && top > snowline) return BlockKind::snow;
  return BlockKind::turf;
}

}  // namespace rivok
