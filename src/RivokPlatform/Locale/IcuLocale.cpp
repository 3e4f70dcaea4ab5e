#include "RivokPlatform/Locale/IcuLocale.hpp"

#include <functional>
#include <set>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/rbnf.h>
#include <unicode/uchar.h>
#include <unicode/uloc.h>
#include <unicode/unistr.h>

namespace rivok {

namespace {

icu::Locale makeLocale(std::string_view identifier) {
  // The plain constructor reads both "_" and "-" separators. An empty name
  // would still be the root locale, but say so rather than rely on it.
  if (identifier.empty()) return icu::Locale::getRoot();
  return icu::Locale(std::string(identifier).c_str());
}

}  // namespace

LocaleParts localeParts(std::string_view identifier) {
  if (identifier.empty()) return {};
  icu::Locale locale = makeLocale(identifier);
  if (locale.isBogus()) return {};
  return {locale.getLanguage(), locale.getScript(), locale.getCountry()};
}

std::string localeIdentifier(std::string_view identifier) {
  if (identifier.empty()) return {};
  icu::Locale locale = makeLocale(identifier);
  if (locale.isBogus()) return {};
  return locale.getName();
}

bool isAvailableLocaleIdentifier(std::string_view identifier) {
  static const std::set<std::string, std::less<>> available = [] {
    std::set<std::string, std::less<>> names;
    const std::int32_t count = uloc_countAvailable();
    for (std::int32_t i = 0; i < count; ++i) {
      if (const char* name = uloc_getAvailable(i)) names.emplace(name);
    }
    return names;
  }();
  return available.find(identifier) != available.end();
}

std::string lowercased(std::string_view text, const std::string& localeId) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  unicode.toLower(makeLocale(localeId));
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

std::string uppercased(std::string_view text, const std::string& localeId) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  unicode.toUpper(makeLocale(localeId));
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

bool isUnicodeWhiteSpace(char32_t scalar) {
  return scalar <= 0x10FFFF && u_isUWhiteSpace(static_cast<UChar32>(scalar));
}

bool hasEmojiProperty(char32_t scalar) {
  return scalar <= 0x10FFFF && u_hasBinaryProperty(static_cast<UChar32>(scalar), UCHAR_EMOJI);
}

struct OrdinalFormatter::Impl {
  std::unique_ptr<icu::RuleBasedNumberFormat> format;
};

OrdinalFormatter::OrdinalFormatter(const std::string& localeId)
    : localeId_(localeId), impl_(std::make_unique<Impl>()) {
  UErrorCode status = U_ZERO_ERROR;
  auto format =
      std::make_unique<icu::RuleBasedNumberFormat>(icu::URBNF_ORDINAL, makeLocale(localeId), status);
  if (U_SUCCESS(status)) impl_->format = std::move(format);
}

OrdinalFormatter::~OrdinalFormatter() = default;

std::optional<std::string> OrdinalFormatter::format(std::int64_t n) const {
  if (!impl_->format) return std::nullopt;
  icu::UnicodeString text;
  impl_->format->format(static_cast<int64_t>(n), text);
  if (text.isBogus() || text.isEmpty()) return std::nullopt;
  std::string out;
  text.toUTF8String(out);
  return out;
}

std::string icuOrdinal(std::int64_t n, const std::string& localeId) {
  if (auto text = OrdinalFormatter(localeId).format(n)) return *text;
  return std::to_string(n);
}

std::size_t graphemeCount(std::string_view utf8) {
  // ASCII needs no break iterator: each byte is a character, except that a
  // CR LF pair is one.
  bool ascii = true;
  std::size_t crlf = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if (static_cast<unsigned char>(utf8[i]) >= 0x80) {
      ascii = false;
      break;
    }
    if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') ++crlf;
  }
  if (ascii) return utf8.size() - crlf;

  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString unicode =
      icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  std::unique_ptr<icu::BreakIterator> breaks(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || !breaks) return decodeUtf8Lenient(utf8).size();
  breaks->setText(unicode);
  std::size_t count = 0;
  breaks->first();
  while (breaks->next() != icu::BreakIterator::DONE) ++count;
  return count;
}

std::string graphemePrefix(std::string_view utf8, std::size_t count) {
  const icu::UnicodeString unicode =
      icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> breaks(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  int32_t end = unicode.length();
  if (U_SUCCESS(status) && breaks) {
    breaks->setText(unicode);
    int32_t position = breaks->first();
    for (std::size_t i = 0; i < count && position != icu::BreakIterator::DONE; ++i) position = breaks->next();
    if (position != icu::BreakIterator::DONE) end = position;
  }
  std::string out;
  unicode.tempSubString(0, end).toUTF8String(out);
  return out;
}

std::vector<std::string> isoRegionCodes() {
  std::vector<std::string> out;
  for (const char* const* code = uloc_getISOCountries(); *code != nullptr; ++code) out.emplace_back(*code);
  return out;
}

std::string regionDisplayName(std::string_view regionCode, std::string_view localeId) {
  const icu::Locale region(("und_" + std::string(regionCode)).c_str());
  icu::UnicodeString name;
  region.getDisplayCountry(makeLocale(localeId), name);
  std::string out;
  name.toUTF8String(out);
  return out.empty() ? std::string(regionCode) : out;
}

}  // namespace rivok

