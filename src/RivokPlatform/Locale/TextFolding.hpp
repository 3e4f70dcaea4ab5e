#pragma once

// Character properties and locale-free folding for the text rules (rider
// names, map texts, gallery search), over ICU. Nothing here exposes an ICU
// type.
//
// A "character" is what a reader sees as one: an extended grapheme cluster.
// Its properties (white space, letter, number) are those of its first scalar,
// so "e" followed by a combining accent is one letter.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rivok {

/// The Unicode Alphabetic property: letters of every script, and letter-like
/// numerals such as Roman numerals.
bool isUnicodeLetter(char32_t scalar);
/// Whether the scalar has a Unicode numeric type: decimal digits of every
/// script, superscripts, fractions, numerals.
bool isUnicodeNumber(char32_t scalar);

/// General category Zs: the space separators (U+0020, U+00A0, U+3000, …),
/// without tabs or line breaks.
bool isSpaceSeparator(char32_t scalar);

/// General category Cc or Cf: control characters (line breaks, tabs, NUL)
/// and invisible format characters (U+200B, U+FEFF, bidirectional marks).
bool isControlOrFormat(char32_t scalar);

/// `utf8` cut into characters (extended grapheme clusters), in order; CR LF
/// is one character. Invalid UTF-8 sequences become U+FFFD first.
std::vector<std::string> graphemeClusters(std::string_view utf8);

/// The White_Space, Alphabetic and numeric-type properties of a character's
/// first scalar. The empty text has none of them.
bool isWhitespaceCharacter(std::string_view character);
bool isLetterCharacter(std::string_view character);
bool isNumberCharacter(std::string_view character);

/// The Unicode numeric value of a code point (ICU), or nothing when it has
/// none; fractions and large values are given as they are.
std::optional<double> unicodeNumericValue(char32_t scalar);

/// The text in Normalization Form C; invalid UTF-8 becomes U+FFFD.
std::string nfcText(std::string_view utf8);

enum class TextFold {
  /// Ignoring case and diacritics.
  caseAndDiacritics,
  /// Ignoring case, diacritics and character width.
  caseDiacriticsAndWidth,
};

/// `utf8` folded for comparison without a locale: canonical decomposition
/// (NFD), nonspacing marks (Mn) dropped, full Unicode case folding, and with
/// width folding, last, the fullwidth forms (decomposition type wide: "Ａ"
/// folds to "ａ" and then becomes "a", the ideographic space a space) turned
/// into their ordinary ones by ICU's Fullwidth-Halfwidth; Katakana and Hangul
/// keep their width. This is not NFKC: circled letters, superscripts and Roman
/// numerals stay, and only the ligatures that case folding splits ("ﬁ")
/// become plain letters.
///
/// Name hashes and filters compare these results, so the steps are fixed:
/// change them only together with the version of whatever stores them.
/// Letters without a decomposition keep their form (ø, ł, đ), and ß folds to
/// "ss". Invalid UTF-8 sequences become U+FFFD.
std::string foldedText(std::string_view utf8, TextFold fold);

}  // namespace rivok
