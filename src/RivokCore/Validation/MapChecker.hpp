#pragma once

// The checker of one map description: its working record and the rules of
// each part of the file (top level here and in MapChecker.cpp, the world in
// MapWorldRules.cpp, the road network in MapNetworkRules.cpp, routes in
// MapRouteRules.cpp and the lap checks in MapLapChecks.cpp). Internal to the
// map checks.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "RivokCore/Maps/MapFile.hpp"
#include "RivokCore/Vocabulary/MapIssue.hpp"
#include "RivokCore/Maps/MapLimits.hpp"
#include "RivokCore/Text/MapText.hpp"
#include "RivokCore/Validation/MapValidation.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"
#include "RivokPlatform/Math/Double2.hpp"

namespace rivok {

/// How numbers are written in the checks' messages: C locale always, so a
/// process locale with decimal commas never reaches a message.
namespace mapnumbers {

/// Counts, limits, indexes and positions: plain digits.
std::string plain(std::int64_t value);
/// A value in whole metres, truncated toward zero; a value beyond 64 bits
/// (or not finite) is written in its shortest form.
std::string whole(double value);
/// To the nearest whole number, halves away from zero, then as `whole`.
std::string rounded(double value);
/// The shortest text that reads back as the value, ".0" on whole values.
std::string full(double value);
/// "%.{digits}f".
std::string fixed(double value, int digits);
/// "%+.0f": the sign always shown.
std::string signedWhole(double value);
/// "%.2f km" of metres ÷ 1000.
std::string km(double metres);

}  // namespace mapnumbers

class MapValidation::Checker {
 public:
  Checker(const MapFile& file, const MapLimits& limits, bool bundled);

  const MapFile& file;
  MapLimits limits;
  bool bundled = false;
  std::vector<MapIssue> issues;
  /// The route-index warning was given (once per map).
  bool warnedIndex = false;

  // ---- the parts of a description ----

  void topLevel(bool maintainerSigned);
  void world(const std::optional<std::set<std::string>>& landmarkKinds,
             const std::optional<std::set<std::string>>& villageKinds);
  void network(const std::vector<MapNetwork::Node>& nodes, const std::vector<MapNetwork::Road>& roads);
  void junctions(const std::vector<std::string>& ids, const std::string& path, bool joined);
  std::optional<MapRouteSummary> route(const MapRoute& route, std::size_t index, const std::string& path,
                                       const std::optional<Data>& contentHash);
  void legs(const std::vector<MapLeg>& legs, const std::string& path, std::int64_t limit);

  // ---- shared rules ----

  /// Whether a position in metres lies within a quarter box of the world's box.
  bool nearBox(Double2 at) const;
  /// The box test of one position field.
  void position(Double2 at, const std::string& path);
  void points(const std::vector<Double2>& list, const std::string& path, std::int64_t min, std::int64_t max);
  void text(std::string_view value, const std::string& path, MapText::Kind kind);
  void identifier(std::string_view value, const std::string& path);
  /// "at most {limit} {things}" when the list is longer than its limit.
  void counted(std::size_t count, std::int64_t limit, const std::string& path, std::string_view things);

  void error(std::string path, std::string message);
  void warning(std::string path, std::string message);
  std::size_t errorCount() const;

 private:
  // The road network: junctions by id (a later node replaces an earlier
  // one), the ids, and which junctions some road joins ("a|b", ids sorted).
  std::map<std::string, MapNetwork::Node> junctionTable_;
  std::set<std::string> junctionIDs_;
  std::set<std::string> roadKeys_;
  std::int64_t steepStretches_ = 0;

  void roadEnd(const std::string& id, Double2 point, const std::string& path);
  std::optional<MapRouteSummary> lap(const MapRoute& route, const std::string& path,
                                     const std::optional<Data>& contentHash, std::size_t errorsBefore);
};

/// "\"{value}\" isn't allowed: 1–40 letters, digits, '_' and '-'"
std::string mapNodeIDMessage(std::string_view value);
/// "is far outside the world's box"
inline constexpr std::string_view farOutsideMessage = "is far outside the world's box";

}  // namespace rivok
