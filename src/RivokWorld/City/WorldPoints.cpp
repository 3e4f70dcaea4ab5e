#include "RivokWorld/City/WorldPoints.hpp"

#include "RivokCore/Maps/RouteDesign.hpp"
#include "RivokWorld/Route/RouteMap.hpp"

namespace rivok {

Float2 worldPoint(Double2 p, const RouteMap& map, const RouteDesign& design) {
  return map.world(design.unit(p));
}

std::vector<Float2> worldPoints(const std::vector<Double2>& points, const RouteMap& map,
                                const RouteDesign& design) {
  std::vector<Float2> out;
  out.reserve(points.size());
  for (const Double2& p : points) out.push_back(worldPoint(p, map, design));
  return out;
}

float streetScaleOf(const RouteMap& map, const RouteDesign& design) {
  return static_cast<float>(map.scale / design.dataSize);
}

}  // namespace rivok
