// The folder's height map: that a grid and its picture come together, the
// picture's measures, and how far its ground lies from the routes' roads.

#include "RivokCore/Validation/WadHeights.hpp"

#include <algorithm>
#include <cmath>

#include "RivokCore/Course/MapLap.hpp"
#include "RivokCore/Validation/MapChecker.hpp"
#include "RivokCore/Validation/WadCheck.hpp"
#include "RivokPlatform/Numeric/NumericCast.hpp"

namespace rivok {

// MARK: Crossings

namespace {

// Positions further out than this aren't binned: their cell numbers would
// lose the precision that keeps a neighbour within two cells.
constexpr double binnedReach = 1e12;

}  // namespace

RoadCrossings::RoadCrossings(std::vector<Double2> points) : points_(std::move(points)) {
  for (const Double2& point : points_) {
    if (const std::optional<Cell> cell = cellOf(point)) {
      cells_[*cell].push_back(point);
    } else {
      outside_.push_back(point);
    }
  }
}

std::optional<RoadCrossings::Cell> RoadCrossings::cellOf(Double2 at) {
  if (!(std::fabs(at.x) <= binnedReach && std::fabs(at.y) <= binnedReach)) return std::nullopt;
  return Cell{static_cast<std::int64_t>(std::floor(at.x / cellSide)),
              static_cast<std::int64_t>(std::floor(at.y / cellSide))};
}

bool RoadCrossings::within(Double2 a, Double2 b) {
  const double dx = a.x - b.x;
  const double dy = a.y - b.y;
  return dx * dx + dy * dy < nearSquared;
}

bool RoadCrossings::near(Double2 at) const {
  const std::optional<Cell> home = cellOf(at);
  if (!home) return nearByScan(at);
  // A point closer than 30 m lies within one cell on each axis; two cells
  // cover the rounding of the divisions at a cell's edge.
  for (std::int64_t dx = -2; dx <= 2; ++dx) {
    for (std::int64_t dy = -2; dy <= 2; ++dy) {
      const auto found = cells_.find(Cell{home->first + dx, home->second + dy});
      if (found == cells_.end()) continue;
      for (const Double2& point : found->second) {
        if (within(point, at)) return true;
      }
    }
  }
  return std::any_of(outside_.begin(), outside_.end(),
                     [&](const Double2& point) { return within(point, at); });
}

bool RoadCrossings::nearByScan(Double2 at) const {
  return std::any_of(points_.begin(), points_.end(), [&](const Double2& point) { return within(point, at); });
}

// MARK: Road gap

void RoadGap::measure(const std::string& route, const MapLap& lap, const MapBox& box, const HeightGrid& grid,
                      const RoadCrossings& crossings) {
  const double e0 = lap.course.elevation(0);
  const double h0 = lap.design.startHeight;
  const double length = lap.length;
  double step = 20 / std::max(length, 20.0);
  // A lap whose length isn't a finite number is sampled at its start alone.
  if (!(step > 0) || !std::isfinite(step)) step = 2;
  // The fraction grows by repeated addition, as the samples have always been
  // taken: which of two equal gaps names the place depends on it.
  for (double f = 0; f < 1; f += step) {
    const Double2 unit = RouteDesign::point(lap.drawn, f);
    const Double2 p{box.origin.x + unit.x * box.size, box.origin.y + unit.y * box.size};
    const double road = h0 + lap.course.elevation(length * f) - e0;
    const double difference =
        crossings.near(p) ? 0 : std::fabs(grid.heightAtMetres(MapPoint{p.x, p.y}) - road);
    if (difference > gap) {
      gap = difference;
      at = route + " at " + mapnumbers::plain(static_cast<std::int64_t>(f * 100)) + "%";
    }
  }
}

// MARK: The step

void WadCheck::heights() {
  const std::string entry(HeightGrid::fileName);
  const std::optional<MapWorld::Terrain>& terrain = file().world.terrain;
  const Data* picture = bytes(entry);
  if (!terrain || !terrain->grid) {
    if (picture) warning(entry, "isn't used: world.terrain.base doesn't describe a grid");
    return;
  }
  if (!picture) {
    error("world.terrain.base", "describes a height grid, but heights.png isn't in the map");
    return;
  }
  const MapWorld::TerrainBase& base = *terrain->grid;
  HeightGrid grid;
  try {
    HeightGrid::Decoded decoded = HeightGrid::decodePNG(*picture, HeightGrid::maxSide);
    grid.width = decoded.width;
    grid.height = decoded.height;
    grid.samples = std::move(decoded.samples);
  } catch (const std::exception& failure) {
    error(entry, failure.what());
    return;
  }
  grid.origin = MapPoint{base.origin.x, base.origin.y};
  grid.cell = base.cell;
  grid.low = base.low;
  grid.high = base.high;

  std::vector<Double2> points;
  if (file().world.network) {
    for (const MapNetwork::Road& road : file().world.network->roads) {
      if (road.kind != "bridge" && road.kind != "tunnel") continue;
      for (const Double3& point : road.points) points.push_back(Double2{point.x, point.y});
    }
  }
  const RoadCrossings crossings(std::move(points));

  RoadGap gap;
  for (const MapRouteSummary& summary : report.routes) {
    if (!summary.lap) continue;
    const auto route =
        std::find_if(file().routes.begin(), file().routes.end(),
                     [&](const MapFile::Route& candidate) { return candidate.id == summary.id; });
    const MapBox& box = route == file().routes.end() ? file().world.box : route->unitBox(file().world);
    gap.measure(summary.id, *summary.lap, box, grid, crossings);
  }

  report.heights = MapReport::Heights{grid.width, grid.height, grid.bytes(), base.cell, gap.gap, gap.at};
  if (gap.gap > 3) {
    warning(entry, "is up to " + mapnumbers::rounded(gap.gap) + " m from the road's own height (" + gap.at +
                       "): the ground beside the road rises or falls to meet it there");
  }
}

}  // namespace rivok
