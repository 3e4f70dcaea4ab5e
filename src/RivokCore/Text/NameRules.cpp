#include "RivokCore/Text/NameRules.hpp"

#include <algorithm>
#include <set>
#include <vector>

#include "RivokCore/Localization/Localizer.hpp"
#include "RivokCore/Text/GalleryWords.hpp"
#include "RivokPlatform/Locale/IcuLocale.hpp"
#include "RivokPlatform/Locale/TextFolding.hpp"
#include "RivokPlatform/Text/Utf8.hpp"
#include "RivokPlatform/Text/Replace.hpp"

namespace rivok {

namespace {

bool isNameScalar(char32_t scalar) {
  if ((scalar >= U'A' && scalar <= U'Z') || (scalar >= U'a' && scalar <= U'z') ||
      (scalar >= U'0' && scalar <= U'9')) {
    return true;
  }
  if (scalar >= 0xC0 && scalar <= 0x24F) return scalar != 0xD7 && scalar != 0xF7;
  return std::find(NameRules::allowedMarks.begin(), NameRules::allowedMarks.end(), scalar) !=
         NameRules::allowedMarks.end();
}

// The lists in normalised form, made once.
struct NormalisedLists {
  std::vector<std::string> harmless;
  std::vector<std::string> longStems;  // 3 letters or more: matched anywhere
  std::vector<std::string> wholeWords;  // the short words, then the stems under 3 letters
  std::vector<std::string> reserved;
  std::string official;
};

const NormalisedLists& normalisedLists() {
  static const NormalisedLists lists = [] {
    NormalisedLists made;
    for (std::string_view word : NameRules::harmlessWords) made.harmless.push_back(NameRules::normalise(word));
    for (std::string_view word : NameRules::offensiveWords) made.wholeWords.push_back(NameRules::normalise(word));
    for (std::string_view stem : NameRules::offensiveStems) {
      std::string squeezed = NameRules::normalise(stem);
      (squeezed.size() >= 3 ? made.longStems : made.wholeWords).push_back(std::move(squeezed));
    }
    for (std::string_view word : NameRules::reservedWords) made.reserved.push_back(NameRules::normalise(word));
    made.official = NameRules::normalise("official");
    return made;
  }();
  return lists;
}

}  // namespace

std::string NameRules::message(Problem problem) {
  switch (problem) {
    case Problem::tooShort:
      return tr(PortableLocalizationValue::formatted("At least %lld characters.",
                                                     static_cast<long long>(minLength)),
                "Your rider name is too short: %lld is the fewest characters allowed.");
    case Problem::tooLong:
      return tr(PortableLocalizationValue::formatted("%lld characters at most.",
                                                     static_cast<long long>(maxLength)),
                "Your rider name is too long: %lld is the most characters allowed.");
    case Problem::characters:
      return tr("Letters, numbers, spaces, hyphens, apostrophes and full stops only.",
                "Your rider name has characters that aren't allowed.");
    case Problem::looksLikeLink:
      return tr("No links or handles.", "Your rider name looks like a web link or a social media handle.");
    case Problem::tooManyDigits:
      return tr("No more than four digits.", "Your rider name has too many digits.");
    case Problem::reserved:
      return tr("That name is reserved.", "Your rider name is kept for Rivok's own riders.");
    case Problem::offensive:
      return tr("Please choose a different name.", "Your rider name isn't allowed (it's rude). Polite.");
  }
  return {};
}

std::string NameRules::tidy(std::string_view name) {
  // A character whose first scalar is white space is white space as a whole.
  std::string tidied;
  std::string piece;
  const auto flush = [&] {
    if (piece.empty()) return;
    if (!tidied.empty()) tidied += ' ';
    tidied += piece;
    piece.clear();
  };
  for (const std::string& character : graphemeClusters(name)) {
    if (isWhitespaceCharacter(character)) {
      flush();
    } else {
      piece += character;
    }
  }
  flush();
  // A prepended mark (U+0600) takes a following space into its character, so
  // the joined text can still end in white space.
  while (!tidied.empty()) {
    std::size_t last = tidied.size() - 1;
    while (last > 0 && (static_cast<unsigned char>(tidied[last]) & 0xC0) == 0x80) --last;
    const std::u32string scalar = decodeUtf8Lenient(std::string_view(tidied).substr(last));
    if (scalar.size() != 1 || !isUnicodeWhiteSpace(scalar.front())) break;
    tidied.erase(last);
  }
  return tidied;
}

std::optional<NameRules::Problem> NameRules::check(std::string_view name) {
  const std::string tidied = tidy(name);
  const std::vector<std::string> characters = graphemeClusters(tidied);
  if (characters.size() < minLength) return Problem::tooShort;
  if (characters.size() > maxLength) return Problem::tooLong;

  const std::u32string scalars = decodeUtf8Lenient(tidied);
  if (!std::all_of(scalars.begin(), scalars.end(), isNameScalar)) return Problem::characters;

  const std::string lower = lowercased(tidied, "");
  for (std::string_view mark : linkMarks) {
    if (lower.find(mark) != std::string::npos) return Problem::looksLikeLink;
  }

  const auto digits = std::count_if(characters.begin(), characters.end(),
                                    [](const std::string& character) { return isNumberCharacter(character); });
  if (digits >= 5) return Problem::tooManyDigits;

  const NormalisedLists& lists = normalisedLists();
  const std::string normalised = normalise(tidied);
  for (const std::string& word : lists.reserved) {
    if (normalised == word || normalised.starts_with(word + lists.official)) return Problem::reserved;
  }
  if (normalised.ends_with(lists.official)) return Problem::reserved;

  if (isOffensive(tidied)) return Problem::offensive;
  return std::nullopt;
}

std::string NameRules::normalise(std::string_view text) {
  std::string squeezed;
  for (const std::string& character : graphemeClusters(lowercasedFold(text, TextFold::caseDiacriticsAndWidth))) {
    char letter = 0;
    for (const LookAlike& lookAlike : lookAlikes) {
      if (character == lookAlike.character) letter = lookAlike.letter;
    }
    if (letter == 0 && character.size() == 1 && character[0] >= 'a' && character[0] <= 'z') letter = character[0];
    // A dropped character between two equal letters leaves them one run.
    if (letter != 0 && (squeezed.empty() || squeezed.back() != letter)) squeezed += letter;
  }
  return squeezed;
}

bool NameRules::isOffensive(std::string_view name) {
  const NormalisedLists& lists = normalisedLists();
  std::string squeezed = normalise(name);
  for (const std::string& harmless : lists.harmless) squeezed = replacingAll(squeezed, harmless, "_");
  for (const std::string& stem : lists.longStems) {
    if (squeezed.find(stem) != std::string::npos) return true;
  }

  std::set<std::string> words;
  for (const std::string& word : foldedWords(name)) words.insert(normalise(word));
  return std::any_of(lists.wholeWords.begin(), lists.wholeWords.end(),
                     [&](const std::string& word) { return words.count(word) != 0; });
}

}  // namespace rivok
