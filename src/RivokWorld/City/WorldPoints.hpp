#pragma once

#include <vector>

#include "RivokPlatform/Math/Double2.hpp"
#include "RivokPlatform/Math/Float2.hpp"

namespace rivok {

struct RouteDesign;
struct RouteMap;

/// A city-file point in world metres: (p − dataLo) / dataSize × scale −
/// centre, worked in double and rounded to float per component only at the
/// end, so every city layer lands on the same world points.
Float2 worldPoint(Double2 p, const RouteMap& map, const RouteDesign& design);
/// worldPoint of each point, in order.
std::vector<Float2> worldPoints(const std::vector<Double2>& points, const RouteMap& map,
                                const RouteDesign& design);
/// Float(scale / dataSize): a city-file length (street widths, detail widths)
/// in world metres. Heights are never scaled.
float streetScaleOf(const RouteMap& map, const RouteDesign& design);

}  // namespace rivok
