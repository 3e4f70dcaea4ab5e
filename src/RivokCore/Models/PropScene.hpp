#pragma once

// A prop scene: models the map places together as one thing, each piece set
// relative to the scene's middle. One file scenes/<name>.json each.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "RivokCore/Vocabulary/MapIssue.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"
#include "RivokPlatform/Math/Double2.hpp"
#include "RivokPlatform/Math/Float3.hpp"

namespace rivok {

struct PropScene {
  struct Piece {
    std::string model;  // a model reference: a name in models/ or "base:<name>"
    Double2 at;         // metres from the scene's middle
    double yaw = 0;     // degrees
    double scale = 1;
    double lift = 0;                     // metres above the ground
    bool flat = false;                   // not standing on its feet; the ground check leaves it out
    std::map<std::string, Float3> tint;  // tint material to colour

    bool operator==(const Piece&) const = default;
  };

  struct Limits {
    std::int64_t bytes;
    std::int64_t pieces;
  };
  static constexpr Limits limits{.bytes = 1'048'576, .pieces = 2000};

  std::vector<Piece> pieces;  // file order

  bool operator==(const PropScene&) const = default;

  /// Throws MapDecodeError at the first fault.
  static PropScene read(ByteView bytes);
  /// The scene (none when its read failed) and the issues: a failed read, or
  /// each missing model of the map's own once, at its first piece.
  static std::pair<std::optional<PropScene>, std::vector<MapIssue>> check(
      ByteView bytes, const std::string& name, const std::set<std::string>& models);
};

}  // namespace rivok
