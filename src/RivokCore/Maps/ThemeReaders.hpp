#pragma once

// Readers shared by the map description and the theme: the times of day and
// weathers a map or route may be ridden in, and the field rules that every
// section of "theme.json" follows. The rules are the theme's own, so they live
// here rather than in the platform's JSON layer.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "RivokCore/Vocabulary/MapIssue.hpp"
#include "RivokCore/Vocabulary/WorldChoices.hpp"
#include "RivokPlatform/Json/JSONFields.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"

namespace rivok {

/// The key as a list of times of day; empty means any. Absent, null and "any"
/// give the empty list; a name gives that one; a list keeps first occurrences
/// in order. Throws MapDecodeError for an unknown name ("any" inside a list
/// included), a non-string element, an empty list or any other JSON type.
std::vector<TimeOfDay> readTimesOfDay(JSONFields& fields, std::string_view key);
/// As readTimesOfDay, for weathers.
std::vector<Weather> readWeathers(JSONFields& fields, std::string_view key);

/// The written form: nothing for an empty list (any), one value as its name,
/// more as a list of names in order.
std::optional<JSONValue> timesOfDayJSON(const std::vector<TimeOfDay>& times);
std::optional<JSONValue> weathersJSON(const std::vector<Weather>& weathers);

// Theme field rules. Every one marks its key as read, present or not; null is
// the same as absent; failures throw MapDecodeError at the field's path.

/// A "#rrggbb" colour as 0xRRGGBB.
std::optional<std::uint32_t> optColour(JSONFields& fields, std::string_view key);
/// A number within lowest–highest, both ends allowed.
std::optional<double> optNumber(JSONFields& fields, std::string_view key, double lowest, double highest);
/// The name of one of the map's textures.
std::optional<std::string> optTexture(JSONFields& fields, std::string_view key,
                                      const std::set<std::string>& textures);
/// A picture name by its form only: "base:" and anything (one of the
/// application's own, resolved by whoever loads it through its own table), or
/// a lower-case name ending ".png". Returned as written.
std::optional<std::string> optPictureName(JSONFields& fields, std::string_view key);

/// What every theme reader says of a key it does not know.
inline constexpr std::string_view themeUnknownKey = "isn't a field this version of Rivok knows; it's ignored";

/// "theme.json " and the key's path: where theme warnings point, whatever
/// path the theme itself was read under.
std::string themeKeyPath(const JSONFields& fields, std::string_view key);
/// One warning with `message` for each key of `fields` that nothing read, in
/// ascending order.
void warnThemeUnread(const JSONFields& fields, std::string_view message, std::vector<MapIssue>& issues);

/// The section rule: `key` of `parent` as an object of fields. Absent or null
/// does nothing; another kind fails with "expected an object { … }". Otherwise
/// `read(fields, apart)` reads the section; then its unread keys are warned
/// about and the warnings `read` put apart follow. Nothing reaches `issues`
/// unless the whole section read.
template <class Read>
void readThemeSection(JSONFields& parent, std::string_view key, std::vector<MapIssue>& issues, Read&& read) {
  const std::optional<JSONValue> value = parent.value(key);
  if (!value) return;
  JSONFields fields(*value, parent.at(key));
  std::vector<MapIssue> apart;
  std::forward<Read>(read)(fields, apart);
  warnThemeUnread(fields, themeUnknownKey, issues);
  issues.insert(issues.end(), apart.begin(), apart.end());
}

}  // namespace rivok
