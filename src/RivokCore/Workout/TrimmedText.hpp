#pragma once

// Trimming of texts that riders and other applications write: names, notes
// and header values of workout files.

#include <string>
#include <string_view>

namespace rivok {

/// `text` without the scalars at either end for which `drop` holds. Invalid
/// UTF-8 sequences become U+FFFD when anything is trimmed.
std::string trimmedWhere(std::string_view text, bool (*drop)(char32_t));

/// `text` without Unicode white space (line breaks included) at either end.
std::string trimmedWhitespace(std::string_view text);

}  // namespace rivok
