#pragma once

// The ride chosen on the home screen to start next, and how strong its
// computer riders are.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "RivokCore/Course/Course.hpp"
#include "RivokCore/Vocabulary/Difficulty.hpp"
#include "RivokCore/Vocabulary/WorldChoices.hpp"
#include "RivokPlatform/Storage/JsonRecordFwd.hpp"
#include "RivokPlatform/Text/EnumTable.hpp"

namespace rivok {

/// Shown texts, in the current language.
std::string title(Difficulty difficulty);
std::string blurb(Difficulty difficulty);

struct RideSetup {
  /// The default request carries the default solo plan.
  CourseRequest request = defaultRequest();
  std::vector<std::string> opponentIDs = everyone();
  Difficulty difficulty = Difficulty::matched;
  SceneryChoice scenery;

  bool operator==(const RideSetup&) const = default;

  /// The ids of the built-in personas, in roster order.
  static std::vector<std::string> everyone();
  static CourseRequest defaultRequest();

  /// {"request", "opponentIDs", "difficulty", "scenery"}.
  Json toJson() const;
  /// Missing or null keys take their defaults. An unreadable "request",
  /// "opponentIDs" or "difficulty" throws RecordError; an unreadable
  /// "scenery" takes the automatic one. A request without a solo plan gets
  /// the default plan, and the old default opponents (viri, sven, varav,
  /// camille) become everyone.
  static RideSetup fromJson(const Json& value);
};

}  // namespace rivok
