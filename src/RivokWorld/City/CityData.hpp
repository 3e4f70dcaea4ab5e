#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "RivokPlatform/Bytes/Bytes.hpp"
#include "RivokPlatform/Math/Double2.hpp"

namespace rivok {

struct RouteDesign;
class LaunchFlags;

/// A city's ground plan as its map file gives it, in the file's own metre
/// frame: water, greens, buildings, trees, bridges, rails, footprints and
/// streets, every list in the file's order.
struct CityData {
  struct Polygon {
    std::vector<Double2> ring{};
    std::string name{};
    bool operator==(const Polygon&) const = default;
  };
  struct Building {
    std::vector<Double2> ring{};
    double height = 0;
    double minHeight = 0;
    std::int64_t style = 0;
    bool hipped = false;
    std::optional<std::string> name{};
    std::int64_t kind = 0;  // 1 is a house
    bool operator==(const Building&) const = default;
  };
  struct Tree {
    Double2 at{};
    double height = 0;
    double spread = 0;
    std::int64_t kind = 0;
    bool operator==(const Tree&) const = default;
  };
  struct Bridge {
    std::string name{};
    std::string kind{};
    std::vector<Double2> line{};
    bool ridden = false;
    bool operator==(const Bridge&) const = default;
  };
  struct Rail {
    std::vector<Double2> line{};
    std::vector<double> rise{};  // metres above the ground, as the file gives them
    bool bridge = false;
    bool service = false;
    bool operator==(const Rail&) const = default;
  };
  struct Platform {
    std::vector<Double2> ring{};
    double rise = 0;
    bool covered = false;
    bool operator==(const Platform&) const = default;
  };
  struct Footprint {
    std::string kind{};
    std::vector<Double2> ring{};
    bool operator==(const Footprint&) const = default;
  };
  struct Station {
    std::string kind{};
    std::string name{};
    Double2 at{};
    double bearing = 0;  // degrees
    bool operator==(const Station&) const = default;
  };
  struct Street {
    std::vector<Double2> line{};
    double halfWidth = 0;  // in the units of the positions
    bool near = false;
    bool operator==(const Street&) const = default;
  };

  double lap = 0;
  std::vector<Double2> route{};
  std::vector<std::vector<Double2>> river{};
  std::vector<Double2> riverCentre{};
  std::vector<Polygon> lakes{};
  std::vector<Building> buildings{};
  std::vector<Polygon> greens{};
  std::vector<Tree> trees{};
  std::vector<Bridge> bridges{};
  std::vector<Rail> rails{};
  std::vector<Platform> platforms{};
  std::vector<std::vector<Double2>> gardens{};
  std::vector<std::vector<Double2>> paved{};
  std::vector<Footprint> footprints{};
  std::vector<Station> stations{};
  std::vector<Polygon> walls{};
  std::vector<std::vector<Double2>> islands{};
  std::vector<Street> streets{};
  std::vector<std::vector<Double2>> parkland{};

  bool operator==(const CityData&) const = default;

  /// The city of the design's data file, read once per name for the process;
  /// none when the design has none or its file is missing or does not read
  /// (then "[city] no data for <name>" with the perf switch). A failure is not
  /// remembered, so a later call tries again.
  static std::optional<CityData> load(const RouteDesign& design);
  /// As load, with the launch switches given.
  static std::optional<CityData> load(const RouteDesign& design, const LaunchFlags& flags);

  /// The loader's decoding of a file's bytes (at most 16 MiB, read strictly);
  /// throws MapDecodeError or JSONParseError on the first fault.
  static CityData decode(ByteView bytes);
};

}  // namespace rivok
