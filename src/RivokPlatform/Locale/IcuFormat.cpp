#include "RivokPlatform/Locale/IcuFormat.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/gregocal.h>
#include <unicode/listformatter.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/reldatefmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include "RivokPlatform/Text/NumberText.hpp"

namespace rivok {

namespace {

constexpr int maxFractionDigits = 100;
constexpr int maxIntegerDigits = 100;

// ICU's calendars cover about ±5.8 million years; outside that their field
// arithmetic is not defined, so dates are kept inside it.
constexpr double maxMillis = 183882168921600000.0;

// The formatters one thread has built, by key. ICU's date and calendar
// objects mutate while formatting, so they must not be shared between threads;
// keeping every kind per thread also leaves the hot path without a lock. The
// table is emptied when it grows large, which only happens when many locales
// or zones are used one after another.
template <class T>
class ThreadCache {
 public:
  template <class Make>
  T* get(const std::string& key, Make&& make) {
    auto found = entries_.find(key);
    if (found != entries_.end()) {
      return found->second.get();
    }
    std::unique_ptr<T> made = make();
    if (!made) {
      return nullptr;
    }
    if (entries_.size() >= 64) {
      entries_.clear();
    }
    return entries_.emplace(key, std::move(made)).first->second.get();
  }

 private:
  std::unordered_map<std::string, std::unique_ptr<T>> entries_;
};

std::string resolvedLocaleId(const std::string& localeId) {
  return localeId.empty() ? std::string(icu::Locale::getDefault().getName()) : localeId;
}

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

icu::UnicodeString unicode(std::string_view text) {
  return icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

// --- numbers ---------------------------------------------------------------

enum class Precision : char { fixed = 'f', upTo = 'u', integer = 'i' };

const icu::number::LocalizedNumberFormatter* numberFormatter(const std::string& localeId,
                                                             Precision precision, int digits,
                                                             bool grouping) {
  thread_local ThreadCache<icu::number::LocalizedNumberFormatter> cache;
  std::string id = resolvedLocaleId(localeId);
  std::string key = id;
  key += '|';
  key += static_cast<char>(precision);
  key += grouping ? 'g' : 'n';
  key += formatInteger(digits);
  return cache.get(key, [&] {
    using namespace icu::number;
    UnlocalizedNumberFormatter settings =
        NumberFormatter::with()
            .grouping(grouping ? UNUM_GROUPING_AUTO : UNUM_GROUPING_OFF)
            .roundingMode(UNUM_ROUND_HALFEVEN);
    switch (precision) {
      case Precision::fixed:
        settings = std::move(settings).precision(icu::number::Precision::fixedFraction(digits));
        break;
      case Precision::upTo:
        settings = std::move(settings).precision(icu::number::Precision::maxFraction(digits));
        break;
      case Precision::integer:
        settings = std::move(settings)
                       .precision(icu::number::Precision::integer())
                       .integerWidth(IntegerWidth::zeroFillTo(digits));
        break;
    }
    return std::make_unique<LocalizedNumberFormatter>(
        std::move(settings).locale(icu::Locale(id.c_str())));
  });
}

std::string decimalText(double value, Precision precision, int digits, bool grouping,
                        const std::string& localeId) {
  digits = std::clamp(digits, 0, maxFractionDigits);
  const auto* formatter = numberFormatter(localeId, precision, digits, grouping);
  if (formatter != nullptr) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString text = formatter->formatDouble(value, status).toString(status);
    if (U_SUCCESS(status)) {
      return utf8(text);
    }
  }
  // Only when ICU cannot work at all (no data, no memory): C-locale digits
  // still say the number.
  return formatFixed(value, digits);
}

// --- dates -----------------------------------------------------------------

icu::TimeZone* newTimeZone(const std::string& timeZoneId) {
  if (timeZoneId.empty()) {
    return icu::TimeZone::createDefault();
  }
  return icu::TimeZone::createTimeZone(unicode(timeZoneId));
}

std::string resolvedZoneId(const std::string& timeZoneId) {
  return timeZoneId.empty() ? defaultTimeZoneId() : timeZoneId;
}

// Milliseconds for ICU, or nothing for a date ICU cannot place.
std::optional<UDate> icuDate(Date date) {
  double millis = date.secondsSince1970 * 1000.0;
  if (!std::isfinite(millis)) {
    return std::nullopt;
  }
  return std::clamp(millis, -maxMillis, maxMillis);
}

icu::DateFormat::EStyle icuStyle(DateStyle style) {
  switch (style) {
    case DateStyle::none:
      return icu::DateFormat::kNone;
    case DateStyle::short_:
      return icu::DateFormat::kShort;
    case DateStyle::medium:
      return icu::DateFormat::kMedium;
    case DateStyle::long_:
      return icu::DateFormat::kLong;
    case DateStyle::full:
      return icu::DateFormat::kFull;
  }
  return icu::DateFormat::kNone;
}

std::string formatWith(icu::DateFormat* format, UDate millis) {
  if (format == nullptr) {
    return {};
  }
  icu::UnicodeString text;
  format->format(millis, text);
  return utf8(text);
}

}  // namespace

std::string formatDecimal(double value, int fractionDigits, bool grouping,
                          const std::string& localeId) {
  return decimalText(value, Precision::fixed, fractionDigits, grouping, localeId);
}

std::string formatDecimalUpTo(double value, int maxFractionDigits, bool grouping,
                              const std::string& localeId) {
  return decimalText(value, Precision::upTo, maxFractionDigits, grouping, localeId);
}

std::string formatInteger(std::int64_t value, bool grouping, const std::string& localeId,
                          int minIntegerDigits) {
  minIntegerDigits = std::clamp(minIntegerDigits, 1, maxIntegerDigits);
  const auto* formatter = numberFormatter(localeId, Precision::integer, minIntegerDigits, grouping);
  if (formatter != nullptr) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString text = formatter->formatInt(value, status).toString(status);
    if (U_SUCCESS(status)) {
      return utf8(text);
    }
  }
  return formatInteger(value);
}

std::string formatUnsigned(std::uint64_t value, bool grouping, const std::string& localeId) {
  const auto* formatter = numberFormatter(localeId, Precision::integer, 1, grouping);
  std::string digits = formatInteger(value);
  if (formatter != nullptr) {
    // ICU takes integers as int64; larger ones go in as decimal text, exactly.
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString text =
        formatter->formatDecimal(icu::StringPiece(digits.data(), static_cast<int32_t>(digits.size())),
                                 status)
            .toString(status);
    if (U_SUCCESS(status)) {
      return utf8(text);
    }
  }
  return digits;
}

std::string formatDate(Date date, DateStyle dateStyle, DateStyle timeStyle,
                       const std::string& localeId, const std::string& timeZoneId) {
  std::optional<UDate> millis = icuDate(date);
  if (!millis || (dateStyle == DateStyle::none && timeStyle == DateStyle::none)) {
    return {};
  }
  thread_local ThreadCache<icu::DateFormat> cache;
  std::string id = resolvedLocaleId(localeId);
  std::string zone = resolvedZoneId(timeZoneId);
  std::string key = id + '|' + zone + '|' + static_cast<char>('0' + static_cast<int>(dateStyle)) +
                    static_cast<char>('0' + static_cast<int>(timeStyle));
  icu::DateFormat* format = cache.get(key, [&] {
    std::unique_ptr<icu::DateFormat> made(icu::DateFormat::createDateTimeInstance(
        icuStyle(dateStyle), icuStyle(timeStyle), icu::Locale(id.c_str())));
    if (made) {
      made->adoptTimeZone(newTimeZone(zone));
    }
    return made;
  });
  return formatWith(format, *millis);
}

std::string formatDateSkeleton(Date date, std::string_view skeleton, const std::string& localeId,
                               const std::string& timeZoneId) {
  std::optional<UDate> millis = icuDate(date);
  if (!millis) {
    return {};
  }
  thread_local ThreadCache<icu::DateFormat> cache;
  std::string id = resolvedLocaleId(localeId);
  std::string zone = resolvedZoneId(timeZoneId);
  std::string key = id + '|' + zone + '|';
  key += skeleton;
  icu::DateFormat* format = cache.get(key, [&] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateFormat> made(
        icu::DateFormat::createInstanceForSkeleton(unicode(skeleton), icu::Locale(id.c_str()), status));
    if (U_FAILURE(status)) {
      made.reset();
    }
    if (made) {
      made->adoptTimeZone(newTimeZone(zone));
    }
    return made;
  });
  return formatWith(format, *millis);
}

std::string formatRelativeDate(Date date, Date now, const std::string& localeId,
                               const std::string& timeZoneId) {
  std::optional<UDate> dateMillis = icuDate(date);
  std::optional<UDate> nowMillis = icuDate(now);
  if (!dateMillis || !nowMillis) {
    return {};
  }
  std::string id = resolvedLocaleId(localeId);
  std::string zone = resolvedZoneId(timeZoneId);
  std::string key = id + '|' + zone;

  thread_local ThreadCache<icu::Calendar> calendars;
  icu::Calendar* calendar = calendars.get(key, [&] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> made(
        icu::Calendar::createInstance(newTimeZone(zone), icu::Locale(id.c_str()), status));
    if (U_FAILURE(status)) {
      made.reset();
    }
    return made;
  });
  thread_local ThreadCache<icu::RelativeDateTimeFormatter> formatters;
  icu::RelativeDateTimeFormatter* formatter = formatters.get(id, [&] {
    UErrorCode status = U_ZERO_ERROR;
    auto made = std::make_unique<icu::RelativeDateTimeFormatter>(
        icu::Locale(id.c_str()), nullptr, UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status)) {
      made.reset();
    }
    return made;
  });
  if (calendar == nullptr || formatter == nullptr) {
    return {};
  }

  // Walk from now towards the date one calendar field at a time, largest
  // first; the first field that moves is the one shown.
  static constexpr std::array<std::pair<UCalendarDateFields, URelativeDateTimeUnit>, 7> units{{
      {UCAL_YEAR, UDAT_REL_UNIT_YEAR},
      {UCAL_MONTH, UDAT_REL_UNIT_MONTH},
      {UCAL_WEEK_OF_YEAR, UDAT_REL_UNIT_WEEK},
      {UCAL_DATE, UDAT_REL_UNIT_DAY},
      {UCAL_HOUR_OF_DAY, UDAT_REL_UNIT_HOUR},
      {UCAL_MINUTE, UDAT_REL_UNIT_MINUTE},
      {UCAL_SECOND, UDAT_REL_UNIT_SECOND},
  }};
  UErrorCode status = U_ZERO_ERROR;
  calendar->setTime(*nowMillis, status);
  std::int32_t count = 0;
  URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
  for (const auto& [field, relativeUnit] : units) {
    count = calendar->fieldDifference(*dateMillis, field, status);
    if (U_FAILURE(status)) {
      return {};
    }
    if (count != 0) {
      unit = relativeUnit;
      break;
    }
  }
  icu::UnicodeString text;
  formatter->format(static_cast<double>(count), unit, text, status);
  if (U_FAILURE(status)) {
    return {};
  }
  return utf8(text);
}

std::string deviceLocaleId() { return icu::Locale::getDefault().getName(); }

int gregorianYear(Date date, const std::string& timeZoneId) {
  UErrorCode status = U_ZERO_ERROR;
  icu::GregorianCalendar calendar(newTimeZone(resolvedZoneId(timeZoneId)), status);
  if (U_FAILURE(status)) return 1970;
  calendar.setTime(date.secondsSince1970 * 1000.0, status);
  const int32_t year = calendar.get(UCAL_EXTENDED_YEAR, status);
  return U_FAILURE(status) ? 1970 : year;
}

GregorianDay gregorianDay(Date date, const std::string& timeZoneId) {
  UErrorCode status = U_ZERO_ERROR;
  icu::GregorianCalendar calendar(newTimeZone(resolvedZoneId(timeZoneId)), status);
  if (U_FAILURE(status)) return {};
  calendar.setTime(date.secondsSince1970 * 1000.0, status);
  GregorianDay day;
  day.year = calendar.get(UCAL_EXTENDED_YEAR, status);
  day.month = calendar.get(UCAL_MONTH, status) + 1;  // ICU counts months from 0
  day.day = calendar.get(UCAL_DATE, status);
  return U_FAILURE(status) ? GregorianDay{} : day;
}

std::string defaultTimeZoneId() {
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
  icu::UnicodeString id;
  zone->getID(id);
  return utf8(id);
}

void setDefaultTimeZoneId(const std::string& timeZoneId) {
  icu::TimeZone* zone = timeZoneId.empty() ? icu::TimeZone::detectHostTimeZone()
                                           : icu::TimeZone::createTimeZone(unicode(timeZoneId));
  icu::TimeZone::adoptDefault(zone);
}

std::optional<std::string> formatList(const std::vector<std::string>& items, const std::string& localeId) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::ListFormatter> formatter(icu::ListFormatter::createInstance(
      icu::Locale::createCanonical(localeId.c_str()), ULISTFMT_TYPE_AND, ULISTFMT_WIDTH_WIDE, status));
  if (U_FAILURE(status) || !formatter) return std::nullopt;
  std::vector<icu::UnicodeString> strings;
  strings.reserve(items.size());
  for (const std::string& item : items) strings.push_back(icu::UnicodeString::fromUTF8(item));
  icu::UnicodeString joined;
  formatter->format(strings.data(), static_cast<int32_t>(strings.size()), joined, status);
  if (U_FAILURE(status)) return std::nullopt;
  std::string out;
  joined.toUTF8String(out);
  return out;
}

}  // namespace rivok
