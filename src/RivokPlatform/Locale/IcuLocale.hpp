#pragma once

// Locale identifiers, case mapping, ordinals and Unicode text decoding for the
// localisation layer, over ICU. Nothing here exposes an ICU type, so model code
// can use it without ICU headers.
//
// Locale identifiers are accepted in ICU form ("pt_BR", "zh_Hans_TW") or
// BCP-47 form ("pt-BR", "zh-Hans-TW"); results are ICU identifiers.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <string_view>

#include "RivokPlatform/Bytes/Bytes.hpp"

#include "RivokPlatform/Text/Utf8.hpp"

namespace rivok {

/// The parts of a locale identifier, in their normal case: language lower
/// ("zh"), script title ("Hans"), region upper ("HK"). A part the identifier
/// lacks is empty.
struct LocaleParts {
  std::string language;
  std::string script;
  std::string region;

  bool operator==(const LocaleParts&) const = default;
};

/// The parts of a locale made from `identifier`. An empty identifier has no parts.
LocaleParts localeParts(std::string_view identifier);

/// ICU's name of a locale made from `identifier`: "zh-Hans" gives "zh_Hans",
/// "pt-BR" gives "pt_BR", "ZH-HANS" gives "zh_Hans".
std::string localeIdentifier(std::string_view identifier);

/// Whether `identifier` (ICU form, exact) is one of the locales ICU has data
/// for ("en_DE", "de"). The list is read from ICU once, on first use.
bool isAvailableLocaleIdentifier(std::string_view identifier);

/// `text` (UTF-8) lower-cased by the rules of the locale `localeId`
/// (Turkish maps I to dotless ı). Invalid UTF-8 sequences become U+FFFD.
std::string lowercased(std::string_view text, const std::string& localeId);

/// `text` (UTF-8) upper-cased by the rules of the locale `localeId`, with
/// full mappings ("ß" becomes "SS"); an empty `localeId` is the root locale.
std::string uppercased(std::string_view text, const std::string& localeId);

/// The Unicode White_Space property.
bool isUnicodeWhiteSpace(char32_t scalar);

/// The Unicode Emoji property (digits, "#" and "*" have it too).
bool hasEmojiProperty(char32_t scalar);

/// Formats integers as ordinals ("2nd" in English, "2." in German) for one
/// locale. Building one is costly; keep it. Not safe for concurrent use: the
/// owner serialises calls.
class OrdinalFormatter {
 public:
  explicit OrdinalFormatter(const std::string& localeId);
  ~OrdinalFormatter();
  OrdinalFormatter(const OrdinalFormatter&) = delete;
  OrdinalFormatter& operator=(const OrdinalFormatter&) = delete;

  const std::string& localeId() const { return localeId_; }
  /// The ordinal text of `n`; nothing when ICU has no ordinal rules to give.
  std::optional<std::string> format(std::int64_t n) const;

 private:
  struct Impl;
  std::string localeId_;
  std::unique_ptr<Impl> impl_;
};

/// The ordinal text of `n` in `localeId`, or its plain decimal digits when ICU
/// gives none. Builds a formatter on every call; Localizer keeps one cached.
std::string icuOrdinal(std::int64_t n, const std::string& localeId);


/// The number of characters as a reader sees them (extended grapheme
/// clusters, so "e" and a combining accent count once). Invalid UTF-8 counts
/// each bad sequence as one character.
std::size_t graphemeCount(std::string_view utf8);

/// The first `count` characters (extended grapheme clusters) of UTF-8 text,
/// so a shortened quote never splits a character.
std::string graphemePrefix(std::string_view utf8, std::size_t count);

/// ICU's list of two-letter ISO 3166 region codes, in ICU's order.
std::vector<std::string> isoRegionCodes();
/// The display name of a region code in the given locale ("en_GB"); the code
/// itself when ICU has no name for it.
std::string regionDisplayName(std::string_view regionCode, std::string_view localeId);

}  // namespace rivok
