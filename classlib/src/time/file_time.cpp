// FileTime: calendar fields through a per-thread cache, local and UTC
// conversions, and the English date text.
#include <bvc/date.h>
#include <bvc/file_time.h>
#include <bvc/time_of_day.h>

#include "time/calendar_text.h"
#include "time/local_time.h"

namespace BVC {
namespace {

// Turns a count of 100-ns units since 1601 into calendar fields and back. The field getters go
// through one per-thread cache, so reading several fields of the same value in a row converts it
// once. Building from fields checks them before computing, and the date parser relies on that
// check. Zone conversion moves the count by the offset that the C library reports for an instant.
constexpr std::int32_t kLastYear = 30827;  // the last year a file time's fields may name
constexpr std::int32_t kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

struct Fields {
  Date date;
  TimeOfDay time;
  std::int32_t day_of_week = 0;
};

// The last converted value and its fields, kept per thread so that the
// getters may run in any thread.
struct FieldCache {
  bool valid = false;
  std::uint64_t value = 0;
  Fields fields;
};
thread_local FieldCache field_cache;

// The reference stays good only until the next call in this thread with another value, which
// overwrites the same cache.
const Fields& fieldsOf(std::uint64_t value) {
  FieldCache& cache = field_cache;
  if (cache.valid && cache.value == value) return cache.fields;
  cache.valid = true;
  cache.value = value;
  cache.fields = Fields{Date{0, -1, -1}, TimeOfDay{}, 0};
  if (value >= 0x8000000000000000ull) return cache.fields;  // month() and day() then give 0 too
  const std::uint64_t ms = value / detail::kFileTimeUnitsPerMs;
  // Values below 2^63 give at most 10675199 days, so the cast cannot overflow.
  const auto days = static_cast<std::int32_t>(ms / detail::kMsPerDay);
  cache.fields.date = dateFromDayNumber(days);
  cache.fields.time = msToTime(static_cast<std::uint32_t>(ms % detail::kMsPerDay));
  // 0 is Monday and 6 Sunday: 1 January 1970 is day 134774, and 134774 % 7 = 3, a Thursday.
  cache.fields.day_of_week = days % 7;  // 1 January 1601 was a Monday
  return cache.fields;
}

// Month and day count from 1 here. Bounding the year at 30827 also keeps the constructor's result
// below 2^63.
bool fieldsAreValid(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour, std::int32_t minute,
                    std::int32_t second, std::int32_t millisecond) {
  if (year < 1601 || year > kLastYear || month < 1 || month > 12) return false;
  const std::int32_t days = kDaysInMonth[month - 1] + (month == 2 && isLeapYear(year) ? 1 : 0);
  return day >= 1 && day <= days && hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 &&
         second < 60 && millisecond >= 0 && millisecond < 1000;
}

std::uint64_t shifted(std::uint64_t value, std::int64_t seconds) {
  const std::int64_t result = static_cast<std::int64_t>(value) + seconds * detail::kFileTimeUnitsPerSecond;
  // Results below 0 are held at 0, since the cast would wrap them to huge unsigned values.
  return result > 0 ? static_cast<std::uint64_t>(result) : 0;
}

}  // namespace

FileTime::FileTime(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour, std::int32_t minute,
                   std::int32_t second, std::int32_t millisecond) {
  if (!fieldsAreValid(year, month, day, hour, minute, second, millisecond)) return;
  // dayNumber counts month and day from 0, hence both - 1.
  const std::int64_t days = dayNumber(Date{year, month - 1, day - 1});
  const std::int64_t ms = days * detail::kMsPerDay + timeToMs(TimeOfDay{hour, minute, second, millisecond});
  value_ = static_cast<std::uint64_t>(ms * detail::kFileTimeUnitsPerMs);
}

FileTime FileTime::nowUtc() { return FileTime(static_cast<std::uint64_t>(detail::utcNowFileTime())); }

FileTime FileTime::now() { return nowUtc().toLocal(); }

FileTime FileTime::parse(const char* text) {
  detail::MonthDayYear fields{};
  if (!detail::scanMonthDayYear(text, detail::kEnglishMonthAbbreviations, &fields)) return FileTime();
  // The numbers arrive unchecked; the constructor refuses a date such as "Feb 30 2024".
  return FileTime(fields.year, fields.month_index + 1, fields.day);
}

std::int32_t FileTime::year() const { return fieldsOf(value_).date.year; }
std::int32_t FileTime::month() const { return fieldsOf(value_).date.month + 1; }
std::int32_t FileTime::day() const { return fieldsOf(value_).date.day + 1; }
std::int32_t FileTime::hour() const { return fieldsOf(value_).time.hours; }
std::int32_t FileTime::minute() const { return fieldsOf(value_).time.minutes; }
std::int32_t FileTime::second() const { return fieldsOf(value_).time.seconds; }
std::int32_t FileTime::millisecond() const { return fieldsOf(value_).time.milliseconds; }
std::int32_t FileTime::dayOfWeek() const { return fieldsOf(value_).day_of_week; }

FileTime FileTime::toLocal() const {
  return FileTime(shifted(value_, detail::localOffsetSecondsAt(static_cast<std::int64_t>(value_))));
}

// The offset that applies at the UTC instant itself, found from a first
// guess made with the offset at the local reading.
FileTime FileTime::toUtc() const {
  const auto local = static_cast<std::int64_t>(value_);
  // In a zone going from +1 to +2 hours at 01:00 UTC, the reading 01:30 looks up +2 and guesses
  // 23:30 the day before; the offset there is +1, so the result is 00:30 UTC.
  const std::int64_t guess = local - detail::localOffsetSecondsAt(local) * detail::kFileTimeUnitsPerSecond;
  return FileTime(shifted(value_, -detail::localOffsetSecondsAt(guess)));
}

bool FileTime::less(const FileTime& other) const {
  // The high halves compare as signed, so a value with the top bit set sorts before those without
  // it.
  const auto high_a = static_cast<std::int32_t>(high());
  const auto high_b = static_cast<std::int32_t>(other.high());
  return high_a != high_b ? high_a < high_b : low() < other.low();
}

}  // namespace BVC
