#include "RivokWorld/City/CityWorld.hpp"

#include "RivokWorld/City/GroundGrid.hpp"

namespace rivok {

float CityWorld::bankDistance(Float2 p) const {
  if (!riverField) return 90;
  return riverField->value(p);
}

bool CityWorld::inRiver(Float2 p) const {
  return riverField && riverField->value(p) < 0;
}

bool CityWorld::nearBridge(Float2 p, float within) const {
  const float reach = within * within;
  for (const Bridge& bridge : bridges) {
    for (std::size_t k = 1; k < bridge.line.size(); ++k) {
      const Float2 c = ground::closestOnSegment(bridge.line[k - 1], bridge.line[k], p);
      if (ground::squaredDistance(c, p) < reach) return true;
    }
  }
  return false;
}

bool CityWorld::inParkland(Float2 p) const {
  return !parkland.polys.empty() && parkland.first(p).has_value();
}

bool CityWorld::inFootprint(Float2 p, float margin) const {
  for (const std::int32_t i : footprints.candidates(p, margin)) {
    const GroundPolygon& q = footprints.polys[static_cast<std::size_t>(i)];
    if (q.inBounds(p, 0) && !q.pts.empty() && ground::ringContains(q.pts, p)) return true;
    if (margin > 0 && q.inBounds(p, margin) && q.edgeDistance(p) < margin) return true;
  }
  return false;
}

}  // namespace rivok
