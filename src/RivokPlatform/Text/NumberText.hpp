#pragma once

// Number text for files, hashes and wire formats. Always the C locale's form
// ("2.5", never "2,5"), whatever the process locale is: everything goes
// through std::to_chars / std::from_chars, which ignore the locale. Qt sets a
// user locale at start-up, so printf/strtod/iostreams must not be used for
// such text.
//
// Parsing is strict, for readers of files and messages:
// - the whole text must be the number: no leading or trailing whitespace, no
//   leading '+', nothing after the last digit;
// - integers: an optional '-' (signed types only) and decimal digits; leading
//   zeros are accepted ("007" is 7); a value outside the type is refused;
// - doubles: [-]digits[.digits][(e|E)[+|-]digits], where one side of the
//   point may be empty (".5", "5."); "nan", "inf", "infinity" and hexadecimal
//   forms ("0x1p3") are refused;
// - a finite decimal too large for the type (overflow, "1e400") is refused:
//   there is no finite value to give, and infinities are never produced;
// - a nonzero decimal too small for the type (underflow, "1e-400") gives zero
//   with its sign kept: zero is the nearest representable value, as IEEE
//   rounding would give, and such text is well formed. Subnormal results
//   ("5e-324") are returned as they are.

#include <charconv>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace rivok {

/// The shortest text that reads back to exactly `value` ("0.1", "1e-07",
/// "5e-324", "-0"). Non-finite values give "nan" (whatever the sign bit),
/// "inf" and "-inf"; a caller writing JSON or another format without such
/// values must refuse them before formatting.
std::string formatShortest(double value);
/// As above, the shortest text that reads back to the same float ("0.1" for 0.1f).
std::string formatShortest(float value);

/// As formatShortest, with ".0" after a whole value written without a point
/// or exponent: "1000.0", "999.5", "-0.0", "1e+16", "inf". The form map
/// files and theme messages show numbers in.
std::string formatFull(double value);

/// `value` rounded (correctly) to `digits` digits after the point: "2.50",
/// "-0.00" for -0.001 with 2 digits. Negative `digits` count as 0. Non-finite
/// values as for formatShortest.
std::string formatFixed(double value, int digits);

template <class T>
concept NumberTextInteger = std::integral<T> && !std::same_as<std::remove_cv_t<T>, bool>;

/// Decimal text of any integer type ("-42", "18446744073709551615").
template <NumberTextInteger T>
std::string formatInteger(T value) {
  char buffer[24];  // 20 digits of uint64 max, or '-' and 19 digits
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

/// Strict decimal integer of type T (see the rules at the top of this file).
template <NumberTextInteger T>
std::optional<T> parseInteger(std::string_view text) {
  T value{};
  const char* end = text.data() + text.size();
  auto result = std::from_chars(text.data(), end, value);
  if (result.ec != std::errc() || result.ptr != end) {
    return std::nullopt;
  }
  return value;
}

inline std::optional<std::int64_t> parseInt64(std::string_view text) {
  return parseInteger<std::int64_t>(text);
}
inline std::optional<std::uint64_t> parseUInt64(std::string_view text) {
  return parseInteger<std::uint64_t>(text);
}
inline std::optional<std::int32_t> parseInt32(std::string_view text) {
  return parseInteger<std::int32_t>(text);
}
inline std::optional<std::uint32_t> parseUInt32(std::string_view text) {
  return parseInteger<std::uint32_t>(text);
}

/// Strict decimal floating-point text, correctly rounded (see the rules at the
/// top of this file, including underflow and overflow).
std::optional<double> parseDouble(std::string_view text);
/// As parseDouble, rounded to float; overflow and underflow are judged for float.
std::optional<float> parseFloat(std::string_view text);

/// A real read the way C's strtod reads it in the C locale, whatever the
/// process locale (sign, "+" included, decimal or hexadecimal digits,
/// exponent, "inf", "nan"): the whole text and nothing else. Empty text,
/// leading white space (which strtod would skip) or an inner NUL gives none.
/// Not the strict rules above, and no range check: infinities, NaN and an
/// overflow's HUGE_VAL come back as read. For formats whose readers are
/// defined by strtod (launch switches, workout files of other applications).
std::optional<double> parseRealLikeStrtod(std::string_view text);

}  // namespace rivok
