#pragma once

// A map's viewpoint and picnic boards ("viewpoints.json"): for each country,
// the model that stands at its viewpoints and at its picnic spots, with a
// name on each of the board's two arms.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "RivokCore/Vocabulary/MapIssue.hpp"
#include "RivokCore/Vocabulary/WorldChoices.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok {

class JSONFields;

struct RoadsideBoards {
  struct Board {
    /// A model of the map's models/ or "library:name".
    std::string model;
    /// The right-hand arm's name, then the left arm's.
    std::vector<std::string> names;
    bool operator==(const Board&) const = default;
  };

  static constexpr std::string_view fileName = "viewpoints.json";
  static constexpr std::int64_t maxBytes = 65'536;

  std::map<Biome, Board> viewpoints;
  std::map<Biome, Board> picnics;

  /// Throws MapDecodeError at the first fault.
  static RoadsideBoards read(ByteView bytes);
  /// The boards (none when they do not read) and the issues: a failed read,
  /// or board models missing from `models`, the map's models/ names.
  static std::pair<std::optional<RoadsideBoards>, std::vector<MapIssue>> check(
      ByteView bytes, const std::set<std::string>& models);
  /// The country whose case name is exactly `text`.
  static std::optional<Biome> biome(std::string_view text);
  /// The boards under `key` of the top-level fields, by country.
  static std::map<Biome, Board> readBoards(std::string_view key, JSONFields& fields);

  bool operator==(const RoadsideBoards&) const = default;
};

}  // namespace rivok
