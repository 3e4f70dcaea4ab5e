#pragma once

// Cutting texts into words for searching and for the word filters.

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "RivokPlatform/Locale/TextFolding.hpp"

namespace rivok {

/// `text` cut at every character that is neither a letter nor a number
/// (Unicode properties of whole characters, so accented letters and digits
/// of any script belong to words). After `maxSplits` cuts the rest of the
/// text is the last piece. With `omittingEmpty`, runs of separators and
/// separators at the ends give no pieces; without it every cut gives a piece,
/// and the empty text gives one empty piece.
std::vector<std::string> splitOnNonAlphanumerics(
    std::string_view text, std::size_t maxSplits = std::numeric_limits<std::size_t>::max(),
    bool omittingEmpty = true);

/// The words of `text` ignoring case and diacritics (no locale): folded,
/// lower-cased and cut into runs of letters and numbers. "Côte-d'Azur 2"
/// gives cote, d, azur and 2.
std::vector<std::string> foldedWords(std::string_view text);

/// `text` folded (see foldedText) and then lower-cased without a locale, the
/// form that the word filters and the search compare.
std::string lowercasedFold(std::string_view text, TextFold fold);

}  // namespace rivok
