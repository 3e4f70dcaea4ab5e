#include "RivokPlatform/Text/NumberText.hpp"

#include <locale.h>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <string>

namespace rivok {

namespace {

template <class F>
std::optional<std::string> nonFiniteText(F value) {
  // to_chars would write "-nan" for a NaN with its sign bit set; the sign of
  // a NaN carries nothing, so every NaN gets the same text.
  if (std::isnan(value)) {
    return std::string("nan");
  }
  if (std::isinf(value)) {
    return std::string(value < 0 ? "-inf" : "inf");
  }
  return std::nullopt;
}

template <class F>
std::string shortest(F value) {
  if (auto text = nonFiniteText(value)) {
    return *text;
  }
  char buffer[32];  // longest double is 24 characters ("-2.2250738585072014e-308")
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// For decimal text that from_chars matched but could not hold: whether the
// number's magnitude is below 1 (so it underflowed) rather than above (so it
// overflowed). Out-of-range only happens at the far ends of the exponent
// range, so the decimal exponent of the first nonzero digit decides.
bool magnitudeBelowOne(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') {
    ++i;
  }
  bool seenNonzero = false;
  std::int64_t leadingExponent = 0;
  std::int64_t integerDigits = 0;
  std::int64_t firstNonzeroIndex = 0;
  for (; i < text.size() && isDigit(text[i]); ++i, ++integerDigits) {
    if (!seenNonzero && text[i] != '0') {
      seenNonzero = true;
      firstNonzeroIndex = integerDigits;
    }
  }
  if (seenNonzero) {
    leadingExponent = integerDigits - 1 - firstNonzeroIndex;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    for (std::int64_t place = 1; i < text.size() && isDigit(text[i]); ++i, ++place) {
      if (!seenNonzero && text[i] != '0') {
        seenNonzero = true;
        leadingExponent = -place;
      }
    }
  }
  if (!seenNonzero) {
    return true;  // zero never gets here; treat it as the harmless side
  }
  std::int64_t exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
      negativeExponent = text[i] == '-';
      ++i;
    }
    // Saturate: the exponent text may have any number of digits.
    constexpr std::int64_t cap = std::int64_t{1} << 40;
    for (; i < text.size() && isDigit(text[i]); ++i) {
      if (exponent < cap) {
        exponent = exponent * 10 + (text[i] - '0');
      }
    }
    if (negativeExponent) {
      exponent = -exponent;
    }
  }
  return leadingExponent + exponent < 0;
}

template <class F>
std::optional<F> parseFloating(std::string_view text) {
  F value{};
  const char* end = text.data() + text.size();
  auto result = std::from_chars(text.data(), end, value, std::chars_format::general);
  if (result.ptr != end) {
    return std::nullopt;
  }
  if (result.ec == std::errc::result_out_of_range) {
    if (!magnitudeBelowOne(text)) {
      return std::nullopt;
    }
    return text.front() == '-' ? -F(0) : F(0);
  }
  if (result.ec != std::errc() || !std::isfinite(value)) {
    return std::nullopt;  // malformed, or "nan" / "inf" / "infinity"
  }
  return value;
}

}  // namespace

std::string formatShortest(double value) { return shortest(value); }

std::string formatShortest(float value) { return shortest(value); }

std::string formatFull(double value) {
  std::string text = shortest(value);
  if (text.find_first_not_of("-0123456789") == std::string::npos) text += ".0";
  return text;
}

std::string formatFixed(double value, int digits) {
  if (auto text = nonFiniteText(value)) {
    return *text;
  }
  if (digits < 0) {
    digits = 0;
  }
  // Sign, 309 integer digits of the largest double, the point, the digits.
  std::string buffer(static_cast<std::size_t>(digits) + 312, '\0');
  auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                              std::chars_format::fixed, digits);
  buffer.resize(static_cast<std::size_t>(result.ptr - buffer.data()));
  return buffer;
}

std::optional<double> parseDouble(std::string_view text) { return parseFloating<double>(text); }

std::optional<float> parseFloat(std::string_view text) { return parseFloating<float>(text); }

namespace {

// The C locale, so a process locale set by Qt never turns "0.5" into a
// decimal-comma reading. Made once and kept for the process.
locale_t cLocaleForStrtod() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

}  // namespace

std::optional<double> parseRealLikeStrtod(std::string_view text) {
  // strtod would skip exactly these; the whole-text rule refuses them instead.
  if (text.empty() || std::string_view(" \t\n\v\f\r").find(text.front()) != std::string_view::npos) {
    return std::nullopt;
  }
  const std::string owned(text);  // NUL-terminated; an inner NUL leaves text unread below
  char* end = nullptr;
  const double value = strtod_l(owned.c_str(), &end, cLocaleForStrtod());
  if (end == owned.c_str() || end != owned.c_str() + owned.size()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace rivok
