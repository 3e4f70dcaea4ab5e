#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "RivokPlatform/Text/EnumTable.hpp"

namespace rivok {

class MapDecodeError;

/// One problem found in a map or a map-family file: how bad, where (a JSON
/// path, a file name, or empty for the whole) and one plain sentence.
struct MapIssue {
  enum class Severity {
    error,    // the map or file cannot be used
    warning,  // it is used and the point is reported
  };

  Severity severity = Severity::error;
  std::string path;
  std::string message;

  static MapIssue error(std::string path, std::string message);
  static MapIssue warning(std::string path, std::string message);
  /// An error at the decode error's path with its message.
  static MapIssue fromDecodeError(const MapDecodeError& error);

  bool isError() const { return severity == Severity::error; }
  /// "{severity}[ at {path}]: {message}", e.g. "warning at author.nick: …".
  std::string description() const;

  bool operator==(const MapIssue&) const = default;
};

template <>
struct EnumTraits<MapIssue::Severity> {
  static constexpr auto table = std::to_array<EnumEntry<MapIssue::Severity>>({
      {MapIssue::Severity::error, "error"},
      {MapIssue::Severity::warning, "warning"},
  });
};
static_assert(enumTableIsValid<MapIssue::Severity>());

}  // namespace rivok

template <>
struct std::hash<rivok::MapIssue> {
  /// Member by member; the severity hashes as its raw text.
  std::size_t operator()(const rivok::MapIssue& issue) const noexcept;
};
