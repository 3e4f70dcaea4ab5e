#pragma once

// A map's structures book (structures.json): the climbs whose hairpin bends
// the route dressing numbers, whether it may find numbered bends itself, and
// the kinds of country that get road galleries.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "RivokCore/Vocabulary/MapIssue.hpp"
#include "RivokCore/Vocabulary/WorldChoices.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"
#include "RivokPlatform/Math/Double2.hpp"

namespace rivok {

class JSONValue;

struct StructureBook {
  struct Climb {
    std::optional<std::string> name;  // up to 60 characters
    /// 1–99 ground points in metres; the first carries the highest number.
    std::vector<Double2> bends;
    std::vector<std::string> routes;  // route ids; empty means every route

    bool operator==(const Climb&) const = default;
  };

  static constexpr std::string_view fileName = "structures.json";
  static constexpr std::int64_t maxBytes = 1'048'576;

  std::vector<Climb> climbs;  // at most 64
  bool findBends = false;
  std::vector<Biome> galleries;  // file order, repeats kept

  bool operator==(const StructureBook&) const = default;

  /// Throws MapDecodeError at the first fault.
  static StructureBook read(ByteView bytes);
  /// The book and no issues, or no book and the read's one issue.
  static std::pair<std::optional<StructureBook>, std::vector<MapIssue>> check(ByteView bytes);
  static Climb readClimb(const JSONValue& value, std::string_view path);
};

}  // namespace rivok
