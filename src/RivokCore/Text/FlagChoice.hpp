#pragma once

// The flags a rider or bot can ride under: four neutral flags, the three home
// nations of Great Britain, and every two-letter region ICU knows. Peers
// exchange the code; the emoji and the name follow from it.

#include <string>
#include <string_view>
#include <vector>

namespace rivok {

struct FlagChoice {
  /// Empty for no flag, a word ("CHEQUERED"), a subdivision ("GB-ENG") or a
  /// two-letter region code.
  std::string code;
  std::string emoji;
  /// English name.
  std::string name;

  const std::string& id() const { return code; }
  bool operator==(const FlagChoice&) const = default;

  static const std::vector<FlagChoice>& neutral();
  static const std::vector<FlagChoice>& home();
  /// Neutral, home, then the regions sorted by English (en_GB) name, compared
  /// in NFC code point by code point. Built once.
  static const std::vector<FlagChoice>& all();
  /// The entry of the code, or the no-flag entry.
  static const FlagChoice& find(std::string_view code);
  /// The emoji of the code's entry; for an unknown two-character code its
  /// regional indicators; otherwise the bicycle.
  static std::string emojiOf(std::string_view code);
  /// Regional indicator symbols for the letters A–Z of the upper-cased code;
  /// other code points are dropped.
  static std::string emojiFor(std::string_view regionCode);

  /// The name shown to the rider, in the current language.
  std::string title() const;
};

}  // namespace rivok
