#include "RivokCore/Workout/TrimmedText.hpp"

#include "RivokPlatform/Locale/IcuLocale.hpp"
#include "RivokPlatform/Text/Utf8.hpp"

namespace rivok {

std::string trimmedWhere(std::string_view text, bool (*drop)(char32_t)) {
  const std::u32string scalars = decodeUtf8Lenient(text);
  std::size_t first = 0;
  std::size_t last = scalars.size();
  while (first < last && drop(scalars[first])) ++first;
  while (last > first && drop(scalars[last - 1])) --last;
  if (first == 0 && last == scalars.size()) return std::string(text);
  return encodeUtf8(std::u32string_view(scalars).substr(first, last - first));
}

std::string trimmedWhitespace(std::string_view text) {
  return trimmedWhere(text, isUnicodeWhiteSpace);
}

}  // namespace rivok
