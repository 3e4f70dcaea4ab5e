#include "RivokCore/Text/MapText.hpp"

#include <algorithm>
#include <set>
#include <vector>

#include "RivokCore/Text/GalleryWords.hpp"
#include "RivokCore/Text/NameRules.hpp"
#include "RivokPlatform/Locale/IcuLocale.hpp"
#include "RivokPlatform/Locale/TextFolding.hpp"
#include "RivokPlatform/Text/Ascii.hpp"
#include "RivokPlatform/Text/Replace.hpp"
#include "RivokPlatform/Text/Utf8.hpp"

namespace rivok {

namespace {

constexpr std::string_view blurbPunctuation =
    ".,;:!?'\u2019\"\u201C\u201D()-\u2013\u2014/&%+\u00B0";

const MapText::KindRules titleRules{2, 40, "-'\u2019.&,()!"};
const MapText::KindRules labelRules{1, 48, "-'\u2019.&,()/"};
const MapText::KindRules blurbRules{0, 600, blurbPunctuation};
const MapText::KindRules creditsRules{0, 200, ".,;:!?'\u2019\"\u201C\u201D()-\u2013\u2014/&%+\u00B0\u00A9"};

bool isTextScalar(char32_t scalar, const std::u32string& punctuation) {
  if ((scalar >= U'A' && scalar <= U'Z') || (scalar >= U'a' && scalar <= U'z') ||
      (scalar >= U'0' && scalar <= U'9') || scalar == U' ') {
    return true;
  }
  if (scalar >= 0xC0 && scalar <= 0x24F) return scalar != 0xD7 && scalar != 0xF7;
  return punctuation.find(scalar) != std::u32string::npos;
}

// Trimmed from both ends of each piece before the link tests.
constexpr std::u32string_view linkTrim = U".,;:!?)(\"'\u2019\u201D\u201C";

bool isLinkPiece(const std::string& piece) {
  if (piece.find("://") != std::string::npos) return true;
  if (piece.starts_with("www.")) return true;
  if (piece.find('@') != std::string::npos) return true;

  // A domain: something, a full stop and a two- to six-letter ending.
  const std::vector<std::string> characters = graphemeClusters(piece);
  const auto stop = std::find(characters.rbegin(), characters.rend(), ".");
  if (stop == characters.rend()) return false;
  const std::size_t at = static_cast<std::size_t>(characters.rend() - stop) - 1;
  if (at == 0) return false;
  const std::size_t ending = characters.size() - at - 1;
  if (ending < 2 || ending > 6) return false;
  if (!std::all_of(characters.begin() + static_cast<std::ptrdiff_t>(at) + 1, characters.end(),
                   [](const std::string& character) { return isLetterCharacter(character); })) {
    return false;
  }
  return isLetterCharacter(characters[at - 1]) || isNumberCharacter(characters[at - 1]);
}

// `count` ASCII digits at `at`, advancing past them.
bool digits(std::string_view text, std::size_t& at, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i, ++at) {
    if (at >= text.size() || !isAsciiDigit(text[at])) return false;
  }
  return true;
}

bool literal(std::string_view text, std::size_t& at, char c) {
  if (at >= text.size() || text[at] != c) return false;
  ++at;
  return true;
}

}  // namespace

const MapText::KindRules& MapText::rules(Kind kind) {
  switch (kind) {
    case Kind::title: return titleRules;
    case Kind::label: return labelRules;
    case Kind::blurb: return blurbRules;
    case Kind::credits: return creditsRules;
  }
  return blurbRules;
}

std::optional<std::string> MapText::problem(std::string_view text, Kind kind) {
  const KindRules& kindRules = rules(kind);
  const std::size_t length = graphemeCount(text);
  if (length < kindRules.shortest) {
    if (kind == Kind::label) return "can't be empty";
    return "at least " + std::to_string(kindRules.shortest) + " characters";
  }
  if (length > kindRules.longest) {
    return std::to_string(kindRules.longest) + " characters at most (this is " + std::to_string(length) + ")";
  }

  const std::u32string punctuation = decodeUtf8Lenient(kindRules.punctuation);
  for (char32_t scalar : decodeUtf8Lenient(text)) {
    if (isTextScalar(scalar, punctuation)) continue;
    std::string message = "\u201C";
    appendUtf8(message, scalar);
    message += "\u201D isn't allowed: Latin letters, digits, spaces and ";
    message += kindRules.punctuation;
    message += " only";
    return message;
  }

  if (NameRules::tidy(text) != text) return "has extra spaces (at the ends, or two in a row)";
  if (hasLink(text)) return "no links, addresses or handles";
  if (isOffensive(text, kind == Kind::title || kind == Kind::label)) return "has a word Rivok doesn't allow";
  return std::nullopt;
}

bool MapText::isIdentifier(std::string_view text) {
  if (text.size() < 2 || text.size() > 40 || text.front() == '-') return false;
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || isAsciiDigit(c) || c == '-'; });
}

bool MapText::isNodeID(std::string_view text) {
  if (text.empty() || text.size() > 40) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isAsciiDigit(c) || c == '_' || c == '-';
  });
}

bool MapText::isDate(std::string_view text) {
  std::size_t at = 0;
  if (!(digits(text, at, 4) && literal(text, at, '-') && digits(text, at, 2) && literal(text, at, '-') &&
        digits(text, at, 2))) {
    return false;
  }
  if (at == text.size()) return true;
  if (!(literal(text, at, 'T') && digits(text, at, 2) && literal(text, at, ':') && digits(text, at, 2))) {
    return false;
  }
  if (literal(text, at, ':')) {
    if (!digits(text, at, 2)) return false;
    if (literal(text, at, '.')) {
      const std::size_t start = at;
      while (at < text.size() && isAsciiDigit(text[at])) ++at;
      if (at == start || at - start > 9) return false;
    }
  }
  if (literal(text, at, 'Z')) return at == text.size();
  if (!(literal(text, at, '+') || literal(text, at, '-'))) return false;
  return digits(text, at, 2) && literal(text, at, ':') && digits(text, at, 2) && at == text.size();
}

bool MapText::hasLink(std::string_view text) {
  const std::string lower = lowercased(text, "");
  std::size_t start = 0;
  while (start <= lower.size()) {
    std::size_t end = lower.find(' ', start);
    if (end == std::string::npos) end = lower.size();
    std::u32string piece = decodeUtf8Lenient(std::string_view(lower).substr(start, end - start));
    start = end + 1;
    const std::size_t first = piece.find_first_not_of(linkTrim);
    if (first == std::u32string::npos) continue;  // empty, or nothing but trimmed marks
    piece = piece.substr(first, piece.find_last_not_of(linkTrim) - first + 1);
    if (isLinkPiece(encodeUtf8(piece))) return true;
  }
  return false;
}

bool MapText::isOffensive(std::string_view text, bool whole) {
  bool (*const filter)(std::string_view) = nameRulesSound() ? &NameRules::isOffensive : &Fallback::isOffensive;
  if (whole && filter(text)) return true;

  const std::vector<std::string> words = splitOnNonAlphanumerics(text);
  if (std::any_of(words.begin(), words.end(), [&](const std::string& word) { return filter(word); })) return true;

  // Letters spaced apart ("a b c") are tested as the word they spell.
  std::string run;
  std::size_t runLength = 0;
  for (const std::string& word : words) {
    if (graphemeCount(word) == 1) {
      run += word;
      ++runLength;
      continue;
    }
    if (runLength >= 2 && filter(run)) return true;
    run.clear();
    runLength = 0;
  }
  return runLength >= 2 && filter(run);
}

bool MapText::isAbusive(std::string_view text) {
  return hasLink(text) || isOffensive(text, graphemeCount(text) <= 48);
}

bool MapText::nameRulesSound() {
  static const bool sound = !NameRules::isOffensive("York Road") && NameRules::isOffensive(nameRulesProbe);
  return sound;
}

bool MapText::Fallback::isOffensive(std::string_view text) {
  // The lists are squeezed on every call, as the filter of last resort keeps
  // no state of its own.
  std::string squeezed = NameRules::normalise(text);
  for (std::string_view word : allowed) squeezed = replacingAll(squeezed, NameRules::normalise(word), "_");
  for (std::string_view entry : blockedAnywhere) {
    const std::string blocked = NameRules::normalise(entry);
    if (blocked.size() >= 3 && squeezed.find(blocked) != std::string::npos) return true;
  }

  const std::vector<std::string> words = foldedWords(text);
  std::set<std::string> squeezedWords;
  for (const std::string& word : words) squeezedWords.insert(NameRules::normalise(word));
  for (std::string_view entry : blockedAnywhere) {
    // Squeezed this short, an entry is matched as the exact word.
    if (NameRules::normalise(entry).size() <= 2 && std::find(words.begin(), words.end(), entry) != words.end()) {
      return true;
    }
  }
  return std::any_of(blockedWords.begin(), blockedWords.end(), [&](std::string_view entry) {
    return squeezedWords.count(NameRules::normalise(entry)) != 0;
  });
}

}  // namespace rivok
