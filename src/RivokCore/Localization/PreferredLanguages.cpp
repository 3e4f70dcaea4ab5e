#include "RivokCore/Localization/PreferredLanguages.hpp"

#include <algorithm>

#include "RivokPlatform/Text/Ascii.hpp"

namespace rivok {

namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool allOf(std::string_view text, bool (*test)(char)) {
  return std::all_of(text.begin(), text.end(), test);
}

struct PosixParts {
  std::string language, script, region;
};

// language[_territory][.codeset][@modifier]; "-" is accepted as a separator too.
std::optional<PosixParts> posixParts(std::string_view name) {
  name = name.substr(0, name.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX") return std::nullopt;
  PosixParts parts;
  bool first = true;
  while (!name.empty()) {
    const auto end = name.find_first_of("_-");
    std::string_view piece = name.substr(0, end);
    name = end == std::string_view::npos ? std::string_view() : name.substr(end + 1);
    if (first) {
      if (piece.size() < 2 || piece.size() > 8 || !allOf(piece, isAsciiLetter)) return std::nullopt;
      for (char c : piece) parts.language.push_back(lower(c));
      first = false;
    } else if (piece.size() == 4 && allOf(piece, isAsciiLetter) && parts.script.empty() &&
               parts.region.empty()) {
      parts.script.push_back(upper(piece[0]));
      for (char c : piece.substr(1)) parts.script.push_back(lower(c));
    } else if (parts.region.empty() && ((piece.size() == 2 && allOf(piece, isAsciiLetter)) ||
                                        (piece.size() == 3 && allOf(piece, isAsciiDigit)))) {
      for (char c : piece) parts.region.push_back(upper(c));
    }
    // Anything else (variants such as "valencia") says nothing about language or region.
  }
  if (first) return std::nullopt;
  return parts;
}

std::optional<std::string> variable(const EnvironmentReader& environment, std::string_view name) {
  if (!environment) return std::nullopt;
  auto value = environment(name);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::string> languageTagFromPosix(std::string_view name) {
  auto parts = posixParts(name);
  if (!parts) return std::nullopt;
  std::string tag = parts->language;
  if (!parts->script.empty()) tag += "-" + parts->script;
  if (!parts->region.empty()) tag += "-" + parts->region;
  return tag;
}

std::vector<std::string> systemPreferredLanguages(const EnvironmentReader& environment) {
  std::vector<std::string> names;
  if (auto list = variable(environment, "LANGUAGE")) {
    std::string_view rest = *list;
    while (!rest.empty()) {
      const auto end = rest.find(':');
      names.emplace_back(rest.substr(0, end));
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
  }
  for (std::string_view name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (auto value = variable(environment, name)) names.push_back(std::move(*value));
  }
  std::vector<std::string> tags;
  for (const auto& name : names) {
    auto tag = languageTagFromPosix(name);
    if (tag && std::find(tags.begin(), tags.end(), *tag) == tags.end()) tags.push_back(*tag);
  }
  return tags;
}

std::optional<std::string> deviceRegion(const EnvironmentReader& environment) {
  for (std::string_view name : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    if (auto value = variable(environment, name)) {
      // The first one set governs, as in the C library, even when it has no territory.
      auto parts = posixParts(*value);
      if (!parts || parts->region.empty()) return std::nullopt;
      return parts->region;
    }
  }
  return std::nullopt;
}

}  // namespace rivok
