#pragma once

// Which rider names are acceptable, the one-line reason when one is not, and
// the two forms names are compared in: tidy (for display) and normalised (for
// matching). Used for the rider's own name, the names of other riders, the
// moderation book, and the riders that maps bring along.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace rivok {

struct NameRules {
  NameRules() = delete;

  /// Fewest and most characters (grapheme clusters) of a tidied name.
  static constexpr std::size_t minLength = 2;
  static constexpr std::size_t maxLength = 16;
  /// Least time between two changes of a rider's name, in seconds (a week).
  static constexpr double renameInterval = 604'800;

  enum class Problem { tooShort, tooLong, characters, looksLikeLink, tooManyDigits, reserved, offensive };
  /// The rider's one-line reason, in the current language.
  static std::string message(Problem problem);

  struct LookAlike {
    std::string_view character;
    char letter;
  };
  /// Characters read as the letter they stand in for.
  static constexpr std::array<LookAlike, 12> lookAlikes{{
      {"0", 'o'}, {"1", 'i'}, {"3", 'e'}, {"4", 'a'}, {"5", 's'}, {"7", 't'},
      {"8", 'b'}, {"@", 'a'}, {"$", 's'}, {"!", 'i'}, {"|", 'i'}, {"\u20AC", 'e'},
  }};
  /// The only characters besides letters and digits a name may hold.
  static constexpr std::array<char32_t, 5> allowedMarks{U' ', U'-', U'\'', U'.', U'\u2019'};
  static constexpr std::array<std::string_view, 10> linkMarks{
      "http", "www", ".com", ".net", ".org", ".io", ".gg", ".tv", ".co", "@"};
  static constexpr std::array<std::string_view, 9> reservedWords{
      "rivok", "admin", "administrator", "moderator", "mod", "support", "official", "system", "staff"};

  // The word filter's lists, compiled in from the project's word-list source
  // (MapText::Fallback holds its own copy of the same words in the same order).
  /// Ordinary words and place names holding an offensive stem; blanked out
  /// before the stem search.
  static const std::array<std::string_view, 50> harmlessWords;
  /// Refused anywhere inside a name.
  static const std::array<std::string_view, 79> offensiveStems;
  /// Refused only as whole words.
  static const std::array<std::string_view, 29> offensiveWords;

  /// The pieces of `name` between white-space characters, joined by single
  /// spaces: "  Mia\t  Park " gives "Mia Park".
  static std::string tidy(std::string_view name);
  /// The first rule the tidied name breaks, or nothing.
  static std::optional<Problem> check(std::string_view name);
  static bool isAcceptable(std::string_view name) { return !check(name).has_value(); }
  /// The squeezed form: case, diacritics and width folded, look-alikes read as
  /// letters, everything but the letters a-z dropped, and each run of one
  /// letter cut to one. "Sp33dy Ğonzález!!" gives "spedygonzalezi".
  ///
  /// Form 1, frozen: the folding is foldedText's (NFD, marks dropped, full
  /// case folding, fullwidth forms only), so "ß" squeezes to "s", "ﬁ" to
  /// "fi", and letters without a decomposition (ø, ł, đ, æ) are dropped. Other
  /// platforms fold some of these differently; only Rivok nodes compare name
  /// hashes, so change this only together with whatever stores those hashes.
  static std::string normalise(std::string_view text);
  /// Whether the word filter refuses the name.
  static bool isOffensive(std::string_view name);
};

}  // namespace rivok
