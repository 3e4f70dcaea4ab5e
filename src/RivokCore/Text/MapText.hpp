#pragma once

// The rules every text that a map author writes must pass before a map is
// accepted (names, labels, descriptions, credits), the rule for map ids and
// junction ids, the date shape, the link test and the word filter.
//
// Every operation is pure and may be called from any thread. The word filter
// is the rider-name filter (NameRules) when that one passes its self-test, and
// MapText::Fallback otherwise.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace rivok {

struct MapText {
  MapText() = delete;

  enum class Kind { title, label, blurb, credits };

  struct KindRules {
    /// Fewest and most characters (grapheme clusters).
    std::size_t shortest;
    std::size_t longest;
    /// The punctuation allowed besides letters, digits and the space, in the
    /// order the refusal lists it (UTF-8).
    std::string_view punctuation;
  };
  static const KindRules& rules(Kind kind);

  /// The first rule `text` breaks for `kind`, as a one-line English message;
  /// nothing when the text is acceptable.
  static std::optional<std::string> problem(std::string_view text, Kind kind);

  /// A map id and similar ids: 2 to 40 bytes of a-z, 0-9 and "-", not
  /// starting with "-".
  static bool isIdentifier(std::string_view text);
  /// A junction id: 1 to 40 bytes of ASCII letters, digits, "_" and "-".
  static bool isNodeID(std::string_view text);
  /// YYYY-MM-DD, optionally followed by "T", hours and minutes, optional
  /// seconds with a fraction of 1 to 9 digits, and a zone ("Z" or +hh:mm /
  /// -hh:mm), which a time requires. Only the shape is tested, in ASCII digits.
  static bool isDate(std::string_view text);
  /// Whether a space-separated piece of the text is a web link, a web
  /// address, an e-mail address or a handle.
  static bool hasLink(std::string_view text);
  /// Whether the word filter refuses a word of the text, a run of spaced-out
  /// single letters, or (with `whole`) the text as a whole.
  static bool isOffensive(std::string_view text, bool whole);
  /// hasLink, or else isOffensive, whole for texts of at most 48 characters.
  static bool isAbusive(std::string_view text);

  /// Whether the rider-name filter passes its self-test (it passes "York
  /// Road" and refuses `nameRulesProbe`) and is the filter in force. Worked
  /// out once, on first use.
  static bool nameRulesSound();
  /// The entry of the anywhere list that the self-test expects to be refused.
  static const std::string_view nameRulesProbe;

  /// The word filter's own copy of the lists, in case the rider-name filter
  /// fails its self-test. Same words, same order as NameRules' lists; compiled
  /// in, so a missing file can never empty the filter.
  struct Fallback {
    Fallback() = delete;

    /// Ordinary words and place names holding a blocked sequence; removed
    /// before the sequence search.
    static const std::array<std::string_view, 50> allowed;
    /// Refused wherever their letters appear, inside other words too.
    static const std::array<std::string_view, 79> blockedAnywhere;
    /// Refused only as whole words.
    static const std::array<std::string_view, 29> blockedWords;

    static bool isOffensive(std::string_view text);
  };
};

}  // namespace rivok
