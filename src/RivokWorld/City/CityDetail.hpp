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

/// A built-in city's street furniture, in the city file's metre frame: 23
/// lists in the file's order, rows too short to use left out.
struct CityDetail {
  struct Spot {
    Double2 at{};
    double a = 0;
    double b = 0;
    std::int64_t name = -1;  // index into names, -1 for none
    bool operator==(const Spot&) const = default;
  };
  struct Aligned {
    Double2 at{};
    Double2 ahead{};  // one metre from `at` along the heading
    double halfWidth = 0;
    std::int64_t kind = 0;
    bool operator==(const Aligned&) const = default;
  };
  struct Barrier {
    std::int64_t kind = 0;
    double height = 0;
    std::vector<Double2> line{};  // at least two points
    bool operator==(const Barrier&) const = default;
  };
  struct Pitch {
    Double2 centre{};
    Double2 ahead{};
    double halfLength = 0;
    double halfWidth = 0;
    std::int64_t sport = 0;
    std::int64_t surface = 0;
    bool operator==(const Pitch&) const = default;
  };
  struct Shop {
    Double2 at{};
    Double2 out{};  // one metre from `at` toward where the shop faces
    double width = 0;
    std::int64_t kind = 0;
    std::int64_t name = 0;
    bool operator==(const Shop&) const = default;
  };

  /// The detail placed in the world (CityDetailWorld.hpp).
  struct World;

  /// The file as decoded: every list optional, rows of numbers as written.
  struct Raw {
    using Rows = std::vector<std::vector<double>>;
    struct Line {
      std::int64_t k = 0;
      std::optional<double> h{};
      Rows p{};
    };
    struct Ring {
      Rows p{};
    };
    std::optional<std::vector<std::string>> names{};
    std::optional<Rows> signals{}, crossings{}, stops{}, postboxes{}, benches{}, bollards{}, bikeParking{},
        bins{}, cabinets{}, lamps{}, flagpoles{}, clocks{}, phones{}, fountains{}, hire{}, statues{};
    std::optional<std::vector<Line>> barriers{};
    std::optional<Rows> pitches{};
    std::optional<std::vector<Ring>> playgrounds{};
    std::optional<Rows> bandstands{}, kiosks{}, shops{};

    /// Throws MapDecodeError or JSONParseError at the first fault (16 MiB at most, read strictly).
    static Raw decode(ByteView bytes);
  };

  std::vector<std::string> names{};
  std::vector<Aligned> signals{};
  std::vector<Aligned> crossings{};
  std::vector<Spot> stops{}, postboxes{}, benches{}, bollards{}, bikeParking{}, bins{}, cabinets{}, lamps{},
      flagpoles{}, clocks{}, phones{}, fountains{}, hire{}, statues{};
  std::vector<Barrier> barriers{};
  std::vector<Pitch> pitches{};
  std::vector<std::vector<Double2>> playgrounds{};
  std::vector<Spot> bandstands{}, kiosks{};
  std::vector<Shop> shops{};

  bool operator==(const CityDetail&) const = default;

  /// The street detail of the design's data file, from the application's
  /// resources only, read once per name for the process; a missing or
  /// unreadable file is remembered as none too ("[detail] no street detail
  /// for <name>" with the perf switch).
  static std::optional<CityDetail> load(const RouteDesign& design);
  static std::optional<CityDetail> load(const RouteDesign& design, const LaunchFlags& flags);

  /// The detail of a decoded file; never fails.
  static CityDetail fromRaw(const Raw& raw);
  /// Rows of at least two numbers as spots; the name from `nameColumn` when the row reaches it.
  static std::vector<Spot> spots(const std::optional<Raw::Rows>& rows, std::optional<std::size_t> nameColumn);
  /// A row of at least seven numbers as a pitch; none when its sport or surface is no 64-bit integer.
  static std::optional<Pitch> pitch(const std::vector<double>& row);
  /// The point one metre from the row's first two numbers toward `degrees`.
  static Double2 ahead(const std::vector<double>& row, double degrees);
};

}  // namespace rivok
