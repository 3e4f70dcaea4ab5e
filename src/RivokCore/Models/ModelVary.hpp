#pragma once

// Fields that every scenery book shares: the fixed-length number list and
// the "vary" object that lets the copies of one model differ in size and
// colour, with its seeded draw.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "RivokPlatform/Math/Float3.hpp"

namespace rivok {

class JSONValue;
class SeededRNG;

/// Exactly `count` finite numbers of magnitude at most 100,000; throws
/// MapDecodeError at `path` ("expected <count> numbers") or at an element.
std::vector<double> readNumberList(const JSONValue& value, std::string_view path, std::size_t count);

/// How the copies of one model may vary.
struct ModelVary {
  /// A closed range of size factors, each 0.1–10.
  struct Range {
    float smallest = 1;
    float largest = 1;
    bool operator==(const Range&) const = default;
  };

  /// What one copy drew.
  struct Draw {
    float scale = 1;
    /// Material name to linear colour.
    std::map<std::string, Float3> tints;
    bool operator==(const Draw&) const = default;
  };

  /// None: every copy has size 1.
  std::optional<Range> scale;
  /// Tint material name to its palette of linear colours (1–64).
  std::map<std::string, std::vector<Float3>> tint;

  /// Throws MapDecodeError at the faulty field.
  static ModelVary read(const JSONValue& value, std::string_view path);
  /// Draws in a fixed order: the scale (only for a range of two values), then
  /// one index for each palette of two or more colours, materials in
  /// ascending name order. Nothing else is drawn.
  Draw draw(SeededRNG& rng) const;

  bool operator==(const ModelVary&) const = default;
};

}  // namespace rivok
