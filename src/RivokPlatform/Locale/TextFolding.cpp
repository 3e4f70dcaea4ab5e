#include "RivokPlatform/Locale/TextFolding.hpp"

#include <algorithm>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include "RivokPlatform/Locale/IcuLocale.hpp"
#include "RivokPlatform/Text/Utf8.hpp"

namespace rivok {

namespace {

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char32_t firstScalar(std::string_view character) {
  // A valid first sequence decodes alone; a broken one reads as U+FFFD.
  const std::u32string scalars = decodeUtf8Lenient(character.substr(0, 4));
  return scalars.empty() ? 0xFFFD : scalars.front();
}

// Break iterators and transliterators are costly to make and not safe to
// share between threads: one of each per thread.
icu::BreakIterator* characterBreaks() {
  thread_local std::unique_ptr<icu::BreakIterator> breaks = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> made(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) made.reset();
    return made;
  }();
  return breaks.get();
}

// Only the fullwidth compatibility forms: the bare transliterator would also
// turn Katakana and Hangul jamo into their halfwidth forms.
icu::Transliterator* widthFolding() {
  thread_local std::unique_ptr<icu::Transliterator> transliterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> made(
        icu::Transliterator::createInstance("[:dt=Wide:] Fullwidth-Halfwidth", UTRANS_FORWARD, status));
    if (U_FAILURE(status)) made.reset();
    return made;
  }();
  return transliterator.get();
}

}  // namespace

bool isUnicodeLetter(char32_t scalar) {
  return scalar <= 0x10FFFF && u_hasBinaryProperty(static_cast<UChar32>(scalar), UCHAR_ALPHABETIC);
}

bool isUnicodeNumber(char32_t scalar) {
  return scalar <= 0x10FFFF &&
         u_getIntPropertyValue(static_cast<UChar32>(scalar), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

std::optional<double> unicodeNumericValue(char32_t scalar) {
  if (scalar > 0x10FFFF) return std::nullopt;
  const double value = u_getNumericValue(static_cast<UChar32>(scalar));
  if (value == U_NO_NUMERIC_VALUE) return std::nullopt;
  return value;
}

std::string nfcText(std::string_view utf8) {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString text =
      icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_SUCCESS(status)) text = nfc->normalize(text, status);
  std::string out;
  text.toUTF8String(out);
  return out;
}

bool isSpaceSeparator(char32_t scalar) {
  return scalar <= 0x10FFFF && u_charType(static_cast<UChar32>(scalar)) == U_SPACE_SEPARATOR;
}

bool isControlOrFormat(char32_t scalar) {
  if (scalar > 0x10FFFF) return false;
  const auto type = u_charType(static_cast<UChar32>(scalar));
  return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR;
}

std::vector<std::string> graphemeClusters(std::string_view utf8) {
  std::vector<std::string> out;
  if (isAscii(utf8)) {
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
      const std::size_t length = (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') ? 2 : 1;
      out.emplace_back(utf8.substr(i, length));
      i += length - 1;
    }
    return out;
  }

  // Boundaries are taken on valid UTF-8 so that they fall between sequences.
  std::string repaired;
  if (!isValidUtf8(utf8)) {
    repaired = encodeUtf8(decodeUtf8Lenient(utf8));
    utf8 = repaired;
  }
  icu::BreakIterator* breaks = characterBreaks();
  UErrorCode status = U_ZERO_ERROR;
  icu::LocalUTextPointer text(
      utext_openUTF8(nullptr, utf8.data(), static_cast<std::int64_t>(utf8.size()), &status));
  // The kept iterator still points at this text afterwards; the next call
  // sets its own before any use.
  if (breaks != nullptr && U_SUCCESS(status)) breaks->setText(text.getAlias(), status);
  if (breaks == nullptr || U_FAILURE(status)) {
    // Without ICU's rules, one character per scalar.
    for (char32_t scalar : decodeUtf8Lenient(utf8)) out.push_back(encodeUtf8(std::u32string(1, scalar)));
    return out;
  }
  std::int32_t start = breaks->first();
  for (std::int32_t end = breaks->next(); end != icu::BreakIterator::DONE; end = breaks->next()) {
    out.emplace_back(utf8.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
    start = end;
  }
  return out;
}

bool isWhitespaceCharacter(std::string_view character) {
  return !character.empty() && isUnicodeWhiteSpace(firstScalar(character));
}

bool isLetterCharacter(std::string_view character) {
  return !character.empty() && isUnicodeLetter(firstScalar(character));
}

bool isNumberCharacter(std::string_view character) {
  return !character.empty() && isUnicodeNumber(firstScalar(character));
}

std::string foldedText(std::string_view utf8, TextFold fold) {
  if (isAscii(utf8)) {
    // ASCII has no marks, no decompositions and no wide forms.
    std::string out(utf8);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }

  icu::UnicodeString text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())));
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  if (U_SUCCESS(status)) text = nfd->normalize(text, status);

  icu::UnicodeString unmarked;
  for (std::int32_t i = 0; i < text.length();) {
    const UChar32 c = text.char32At(i);
    if (u_charType(c) != U_NON_SPACING_MARK) unmarked.append(c);
    i += U16_LENGTH(c);
  }
  unmarked.foldCase(U_FOLD_CASE_DEFAULT);
  if (fold == TextFold::caseDiacriticsAndWidth) {
    if (icu::Transliterator* width = widthFolding()) width->transliterate(unmarked);
  }

  std::string out;
  unmarked.toUTF8String(out);
  return out;
}

}  // namespace rivok
