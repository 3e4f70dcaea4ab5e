#pragma once

// The road-gap measure of a map folder's height map: how far the grid's
// ground lies from the height of each route's road, sampled every 20 m of the
// lap, with samples near a bridge or tunnel left out. Internal to the map
// checks.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "RivokCore/Maps/HeightGrid.hpp"
#include "RivokCore/Maps/MapBox.hpp"
#include "RivokPlatform/Math/Double2.hpp"

namespace rivok {

struct MapLap;

/// The bridge and tunnel points of a map's roads, binned into 30 m cells so
/// that asking whether a point lies near one looks at a few cells rather than
/// every point. Gives exactly what a scan of every point gives.
class RoadCrossings {
 public:
  /// Squared distance below which a road sample counts as on a crossing.
  static constexpr double nearSquared = 900;
  static constexpr double cellSide = 30;

  explicit RoadCrossings(std::vector<Double2> points);

  /// Whether some point lies less than 30 m from `at` (squared distance below 900).
  bool near(Double2 at) const;
  /// The same by looking at every point.
  bool nearByScan(Double2 at) const;

 private:
  using Cell = std::pair<std::int64_t, std::int64_t>;
  /// The cell of a position, when it lies in the binned range.
  static std::optional<Cell> cellOf(Double2 at);
  static bool within(Double2 a, Double2 b);

  std::vector<Double2> points_;
  std::map<Cell, std::vector<Double2>> cells_;
  std::vector<Double2> outside_;  // too far out to bin: always scanned
};

/// The largest gap found so far and where.
struct RoadGap {
  double gap = 0;
  std::string at;  // "{route} at {percent}%", empty until a gap above 0 is found

  /// Samples one lap placed in `box` and raises the gap where a sample lies
  /// further from the ground; the first sample with the largest gap names it.
  void measure(const std::string& route, const MapLap& lap, const MapBox& box, const HeightGrid& grid,
               const RoadCrossings& crossings);
};

}  // namespace rivok
