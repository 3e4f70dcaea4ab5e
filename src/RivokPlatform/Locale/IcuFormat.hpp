#pragma once

// Locale-aware text for people: numbers, dates and relative dates, formatted
// by ICU. Never for files, hashes or wire formats (those use NumberText).
//
// Locale ids are ICU ids ("en_GB", "de", "pt_BR", "zh_Hans_TW"); an empty id
// means the device's locale (ICU's default, taken from the environment).
// Time zone ids are IANA ids ("UTC", "Europe/Berlin"); an empty id means the
// device's zone (ICU's default). An id ICU does not know behaves as GMT.
//
// Formatter objects are expensive to build, so each thread keeps the ones it
// has used, keyed by locale and options; a call with known options only
// formats. All functions may be called from any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "RivokPlatform/Time/Date.hpp"

namespace rivok {

/// How much of a date or a time to show. `none` leaves that part out.
/// (`short_` and `long_` because `short` and `long` are keywords.)
enum class DateStyle { none, short_, medium, long_, full };

/// `value` with exactly `fractionDigits` digits after the separator (negative
/// counts as 0, more than 100 as 100). Rounds half to even on the shortest
/// decimal form of `value`, ICU's default and what the platform's number
/// formatter does (2.5 with no digits gives "2", 0.125 with two gives "0.12").
/// `grouping` turns on the locale's digit grouping (with its own minimum, so
/// some languages leave four-digit numbers ungrouped). NaN and infinities get
/// the locale's symbols; callers that want "0" must say so themselves.
std::string formatDecimal(double value, int fractionDigits, bool grouping,
                          const std::string& localeId);

/// As formatDecimal, with at most `maxFractionDigits` digits and trailing
/// zeros dropped (1.50 gives "1.5", 2.00 gives "2").
std::string formatDecimalUpTo(double value, int maxFractionDigits, bool grouping,
                              const std::string& localeId);

/// `value` in the locale's digits, padded with zeros to at least
/// `minIntegerDigits` digits (clamped to 1...100): 7 with 2 gives "07".
std::string formatInteger(std::int64_t value, bool grouping, const std::string& localeId,
                          int minIntegerDigits = 1);

/// `value` in the locale's digits, the whole unsigned 64-bit range.
std::string formatUnsigned(std::uint64_t value, bool grouping, const std::string& localeId);

/// `date` in the locale's own format for the given date and time styles, in
/// the locale's calendar and the given zone. Both styles `none` give "".
std::string formatDate(Date date, DateStyle dateStyle, DateStyle timeStyle,
                       const std::string& localeId, const std::string& timeZoneId = {});

/// `date` by an ICU skeleton ("yMMMd", "Hm", "EEEE"): the fields to show,
/// which the locale's data puts into its own order and punctuation.
std::string formatDateSkeleton(Date date, std::string_view skeleton, const std::string& localeId,
                               const std::string& timeZoneId = {});

/// `date` relative to `now` in words, with wide unit names and named forms
/// where the locale has them ("yesterday", "tomorrow", "last week", "now";
/// otherwise "in 3 hours", "5 minutes ago").
///
/// The unit is chosen as the platform's relative formatter chooses it: the
/// calendar difference from `now` to `date` (in the locale's calendar and the
/// given zone) is split into years, months, weeks, days, hours, minutes and
/// seconds, and the largest unit with a nonzero count is shown with that
/// count. So 30 hours ago is "yesterday" (1 day, 6 hours), 13 months ago
/// "last year", and under a second either way "now".
std::string formatRelativeDate(Date date, Date now, const std::string& localeId,
                               const std::string& timeZoneId = {});

/// ICU's default locale id, which an empty locale id stands for.
std::string deviceLocaleId();

/// The locale's "a, b and c" (conjunction, wide); nothing when ICU cannot
/// make a list formatter for the locale.
std::optional<std::string> formatList(const std::vector<std::string>& items, const std::string& localeId);

/// The year of `date` in the Gregorian calendar in the given zone (the
/// default zone for an empty id).
int gregorianYear(Date date, const std::string& timeZoneId = {});

/// A day of the Gregorian calendar: month 1 to 12, day 1 to 31.
struct GregorianDay {
  int year = 1970;
  int month = 1;
  int day = 1;
  bool operator==(const GregorianDay&) const = default;
};

/// The Gregorian year, month and day of `date` in the given zone (the
/// default zone for an empty id), whatever calendar the user's locale uses.
GregorianDay gregorianDay(Date date, const std::string& timeZoneId = {});

/// The IANA id of the zone an empty time zone id stands for.
std::string defaultTimeZoneId();

/// Makes `timeZoneId` the zone an empty id stands for, for the whole process
/// (the application calls it when the system zone changes; tests pin "UTC").
/// An empty id goes back to the zone detected from the host.
void setDefaultTimeZoneId(const std::string& timeZoneId);

}  // namespace rivok
