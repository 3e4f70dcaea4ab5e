#pragma once

#include <cstdint>
#include <string>

namespace rivok {

/// The city "millbrook" that ships with the application, made from one seed:
/// about 2 km square with a river and island, a lake, greens, gardens, paved
/// squares and parkland, a street grid, some 200 buildings, trees, two
/// bridges, rails, a station and its street detail, with a city kit of
/// period and parade styles. tools/MakeCity writes it among the resources.
struct SyntheticCity {
  static constexpr std::uint64_t seed = 0x6d696c6c62726f6bULL;
  static constexpr const char* name = "millbrook";
  /// Paths of the three files inside the resources folder.
  static constexpr const char* cityPath = "Millbrook/millbrook.json";
  static constexpr const char* detailPath = "Millbrook/millbrook-detail.json";
  static constexpr const char* kitPath = "Maps/millbrook/city-kit.json";

  std::string city;    // the city map file
  std::string detail;  // its street detail
  std::string kit;     // its city kit

  static SyntheticCity make(std::uint64_t seed = SyntheticCity::seed);
};

}  // namespace rivok
