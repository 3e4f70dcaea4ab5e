#pragma once

// The one-off achievements a rider can earn: 24 fixed badges, then one rival
// badge per built-in persona.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rivok {

struct Badge {
  /// Stored in the rider's progress: lower-case words joined by underscores.
  std::string id{};
  /// Localised.
  std::string title{};
  std::string blurb{};
  /// A symbol picture's name.
  std::string symbol{};

  bool operator==(const Badge&) const = default;

  /// Built afresh, in the current language, on every call.
  static std::vector<Badge> all();
  /// The badge with exactly this id.
  static std::optional<Badge> find(std::string_view id);
};

}  // namespace rivok

template <>
struct std::hash<rivok::Badge> {
  std::size_t operator()(const rivok::Badge& badge) const noexcept;
};
