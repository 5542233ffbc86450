// Day numbers from 1 January 1601, and the calendar dates they stand for.
#include <bvc/date.h>

#include <ctime>

#include "time/calendar_text.h"
#include "time/local_time.h"

namespace BVC {
namespace {

// Days before each month in a common year.
constexpr std::int32_t kDaysBeforeMonth[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
// Leap days make up the odd part: 97 in 400 years, so 400 * 365 + 97 = 146097; 24 in the first 100
// and 1 in 4.
constexpr std::int32_t kDaysPer400Years = 146097;
constexpr std::int32_t kDaysPer100Years = 36524;
constexpr std::int32_t kDaysPer4Years = 1461;
constexpr std::int32_t kLastYearOffset = 5865841;  // the last year whose days still fit

}  // namespace

bool isLeapYear(std::int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

std::int32_t dayNumber(const Date& date) {
  const std::int64_t a = static_cast<std::int64_t>(date.year) - 1601;
  if (a < 0 || a > kLastYearOffset || date.month < 0 || date.month > 11) return -1;
  // a is the number of full years before this one, and a / 4 - a / 100 + a / 400 their leap days.
  // 1 March 2000: 145635 + 99 - 3 + 0 + 59 + 1 + 0 = 145791.
  const std::int64_t n = 365 * a + a / 4 - a / 100 + a / 400 + kDaysBeforeMonth[date.month] +
                         (isLeapYear(date.year) && date.month >= 2 ? 1 : 0) + date.day;
  return n >= 0 && n <= INT32_MAX ? static_cast<std::int32_t>(n) : -1;
}

Date dateFromDayNumber(std::int32_t n) {
  Date date;
  if (n < 0) return date;
  while (n >= kDaysPer400Years) {
    date.year += 400;
    n -= kDaysPer400Years;
  }
  // At most three centuries come off, since the fourth has one day more: for n = 146096 a fourth
  // step would turn 31 December 2000 into 1 January 2001. The single years below are capped for
  // the same reason.
  for (int i = 0; i < 3 && n >= kDaysPer100Years; ++i) {
    date.year += 100;
    n -= kDaysPer100Years;
  }
  while (n >= kDaysPer4Years) {
    date.year += 4;
    n -= kDaysPer4Years;
  }
  for (int i = 0; i < 3 && n >= 365; ++i) {
    date.year += 1;
    n -= 365;
  }
  if (isLeapYear(date.year)) {
    if (n == 59) {
      date.month = 1;
      date.day = 28;
      return date;
    }
    // Past 29 February the count drops by one to fit the common-year table.
    if (n >= 60) --n;
  }
  int m = 0;
  while (n >= kDaysBeforeMonth[m + 1]) ++m;
  date.month = m;
  date.day = n - kDaysBeforeMonth[m];
  return date;
}

std::int32_t todayDayNumber() {
  const std::int64_t utc = detail::utcNowFileTime();
  const std::int64_t local = utc + detail::localOffsetSecondsAt(utc) * detail::kFileTimeUnitsPerSecond;
  return static_cast<std::int32_t>(local / (detail::kMsPerDay * detail::kFileTimeUnitsPerMs));
}

std::int32_t parseDayNumber(const char* text) {
  detail::MonthDayYear fields{};
  // An unreadable text gives 0, while a date that dayNumber rejects gives -1.
  if (!detail::scanMonthDayYear(text, detail::kGermanMonthAbbreviations, &fields)) return 0;
  return dayNumber(Date{fields.year, fields.month_index, fields.day - 1});
}

const char* monthName(const Date& date) {
  return date.month >= 0 && date.month <= 11 ? detail::kGermanMonthNames[date.month] : "";
}

bool setSystemDate(const Date& date) {
  const std::int32_t day = dayNumber(date);
  if (day < 0) return false;
  const std::int64_t utc = detail::utcNowFileTime();
  const std::int64_t offset = detail::localOffsetSecondsAt(utc) * detail::kFileTimeUnitsPerSecond;
  const std::int64_t day_units = detail::kMsPerDay * detail::kFileTimeUnitsPerMs;
  const std::int64_t time_of_day = (utc + offset) % day_units;
  // The new day is joined to the present local time of day, then taken back to UTC by the offset.
  const std::int64_t new_utc = static_cast<std::int64_t>(day) * day_units + time_of_day - offset;
  const std::int64_t units = new_utc - detail::kUnixEpochFileTime;
  const timespec when{static_cast<time_t>(units / detail::kFileTimeUnitsPerSecond),
                      static_cast<long>(units % detail::kFileTimeUnitsPerSecond) * 100};
  return clock_settime(CLOCK_REALTIME, &when) == 0;
}

// For n at or after anchor, gives the first day later than n that falls on anchor's weekday: with
// anchor 3, both 10 and 12 give 17.
std::int32_t nextSameWeekday(std::int32_t n, std::int32_t anchor) { return n - ((n - anchor) % 7) + 7; }

}  // namespace BVC
