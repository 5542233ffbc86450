// Tests of day numbers across the 1601 base, German month names and
// abbreviations, times of day, and FileTime fields, texts and zones.
#include <bvc/date.h>
#include <bvc/file_time.h>
#include <bvc/time_of_day.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace BVC {
namespace {

// Checks the date, time-of-day and FileTime functions against fixed values. Day numbers count from
// 1 January 1601 as 0, and Date holds month and day from 0, so {1990, 9, 2} is 3 October 1990.
// FileTime takes both from 1 and counts 100-nanosecond ticks from the same base day. For both, 0
// is a real value as well as the answer to text that cannot be parsed. The only state the tests
// change outside themselves is the process's time zone, which the last one sets and puts back.
TEST(BvcDate, DayNumbersAroundTheBase) {
  const struct {
    Date date;
    std::int32_t day_number;
  } cases[] = {
      {{1601, 0, 0}, 0},
      {{1601, 11, 30}, 364},
      {{1602, 0, 0}, 365},
      {{1604, 1, 28}, 1154},  // 29 February of a leap year
      {{1604, 2, 0}, 1155},
      {{1700, 2, 0}, 36218},  // 1700 is no leap year
      {{2000, 0, 0}, 145731},
      {{2000, 2, 0}, 145791},  // 2000 is one
      {{1990, 9, 2}, 142354},
      {{1600, 11, 30}, -1},
      {{2000, 12, 0}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.day_number);
    EXPECT_EQ(dayNumber(c.date), c.day_number);
    // The two -1 cases have no date to convert back: one lies before the base, the other has month
    // 12, one past December.
    if (c.day_number < 0) continue;
    const Date back = dateFromDayNumber(c.day_number);
    EXPECT_EQ(back.year, c.date.year);
    EXPECT_EQ(back.month, c.date.month);
    EXPECT_EQ(back.day, c.date.day);
  }
}

TEST(BvcDate, EveryDayOfFourHundredYearsRoundTrips) {
  // 400 Gregorian years hold 400 * 365 + 97 = 146097 days, so the loop covers two whole cycles,
  // 1601 to the end of 2400. ASSERT stops at the first mismatch instead of reporting each one.
  for (std::int32_t n = 0; n < 146097 * 2; n += 1) {
    const Date date = dateFromDayNumber(n);
    ASSERT_EQ(dayNumber(date), n);
  }
}

// The two directions differ in encoding: monthName gives the a-umlaut as 0xE4, while
// parseDayNumber wants 0x84 and answers 0 to 0xE4.
TEST(BvcDate, GermanMonthTexts) {
  EXPECT_STREQ(monthName(Date{2024, 2, 0}), "M\xE4rz");
  EXPECT_STREQ(monthName(Date{2024, 11, 0}), "Dezember");
  EXPECT_STREQ(monthName(Date{2024, 12, 0}), "");
  const struct {
    const char* text;
    std::int32_t day_number;
  } cases[] = {
      {"Okt 3 1990", 142354},
      {"Oct 3 1990", 0},  // English names are not German ones
      {"okt 3 1990", 0},  // case-sensitive
      {"M\x84r 1 1604", 1155},  // the DOS code page's a-umlaut
      {"M\xE4r 1 1604", 0},
      {"  Jan   1  1601 ", 0},  // day 0 itself, which reads like a failure
      {"Jan 2 1601", 1},
      {"Okt 3", 0},
      {"", 0},
      {"Okt x 1990", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(parseDayNumber(c.text), c.day_number) << c.text;
  EXPECT_EQ(parseDayNumber(nullptr), 0);
}

// The result is the first day strictly after the first argument that lies a multiple of 7 from the
// second: 12 with 3 gives 3 + 14 = 17, and 10, which already matches 3, still moves on to 17.
TEST(BvcDate, NextSameWeekday) {
  EXPECT_EQ(nextSameWeekday(10, 3), 17);
  EXPECT_EQ(nextSameWeekday(12, 3), 17);
  EXPECT_EQ(nextSameWeekday(3, 3), 10);
  EXPECT_GT(todayDayNumber(), dayNumber(Date{2020, 0, 0}));
}

TEST(BvcTimeOfDay, MillisecondsAndFields) {
  const TimeOfDay t = msToTime(90061001);  // one day is removed first
  EXPECT_EQ(t.hours, 1);
  EXPECT_EQ(t.minutes, 1);
  EXPECT_EQ(t.seconds, 1);
  EXPECT_EQ(t.milliseconds, 1);
  EXPECT_EQ(timeToMs(TimeOfDay{23, 59, 59, 999}), 86399999);
  EXPECT_EQ(msToTime(86399999).hours, 23);
  // The current time comes in steps of 10 ms, so the last digit of the milliseconds is 0.
  EXPECT_EQ(currentTimeOfDay().milliseconds % 10, 0);
}

TEST(BvcFileTime, FieldsOfAFileTime) {
  const FileTime time(2024, 3, 31, 13, 14, 15, 678);  // a Sunday
  EXPECT_EQ(time.year(), 2024);
  EXPECT_EQ(time.month(), 3);
  EXPECT_EQ(time.day(), 31);
  EXPECT_EQ(time.hour(), 13);
  EXPECT_EQ(time.minute(), 14);
  EXPECT_EQ(time.second(), 15);
  EXPECT_EQ(time.millisecond(), 678);
  EXPECT_EQ(time.dayOfWeek(), 6);
  EXPECT_EQ(FileTime(1601, 1, 1).value(), 0u);
  EXPECT_EQ(FileTime(1601, 1, 1).dayOfWeek(), 0);  // a Monday
  // 1601 to 1970 is 134774 days of 864000000000 ticks each.
  EXPECT_EQ(FileTime(1970, 1, 1).value(), 116444736000000000u);
  EXPECT_EQ(FileTime(0x8000000000000000ull).month(), 0);
}

TEST(BvcFileTime, RejectedFieldsGiveZero) {
  const FileTime rejected[] = {FileTime(2023, 2, 29), FileTime(2024, 13, 1), FileTime(1600, 12, 31),
                               FileTime(2024, 1, 1, 24),  FileTime(2024, 1, 0),  FileTime(2024, 1, 1, 0, 0, 0, 1000)};
  for (const FileTime& time : rejected) EXPECT_EQ(time.value(), 0u);
  EXPECT_NE(FileTime(2024, 2, 29).value(), 0u);
}

TEST(BvcFileTime, ParsesEnglishDates) {
  const FileTime time = FileTime::parse("Oct 3 1990");
  EXPECT_EQ(time.value(), FileTime(1990, 10, 3).value());
  EXPECT_EQ(time.hour(), 0);
  EXPECT_EQ(FileTime::parse("Okt 3 1990").value(), 0u);
  EXPECT_EQ(FileTime::parse("Feb 30 1990").value(), 0u);
}

// The low halves must compare unsigned: 0xFFFFFFFF read as signed would be -1 and put larger
// before small.
TEST(BvcFileTime, OrderComparesHighHalvesSigned) {
  const FileTime small(0x0000000100000000ull), larger(0x00000001FFFFFFFFull), top(0x8000000000000000ull);
  EXPECT_TRUE(small.less(larger));
  EXPECT_FALSE(larger.less(small));
  EXPECT_TRUE(top.less(small));  // a negative high half sorts first
  EXPECT_TRUE(small.equals(FileTime(0x0000000100000000ull)));
}

TEST(BvcFileTime, LocalAndUtcUseTheOffsetOfTheirInstant) {
  const char* old_zone = std::getenv("TZ");
  // The text is copied because setenv may invalidate what getenv returned; after that old_zone
  // serves only to tell an unset TZ from an empty one.
  const std::string saved = old_zone != nullptr ? old_zone : "";
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  const FileTime winter(2024, 1, 15, 12, 0, 0);
  const FileTime summer(2024, 7, 15, 12, 0, 0);
  EXPECT_EQ(winter.toLocal().hour(), 13);
  EXPECT_EQ(summer.toLocal().hour(), 14);
  EXPECT_EQ(winter.toLocal().toUtc().value(), winter.value());
  EXPECT_EQ(summer.toLocal().toUtc().value(), summer.value());
  // The unsigned difference wraps if local time is behind UTC, and the signed cast turns it back
  // into a negative number. Dividing by 1e7 makes seconds; the two clock readings are not
  // simultaneous, hence the ten seconds of slack in the check.
  const double ahead_s =
      static_cast<double>(static_cast<std::int64_t>(FileTime::now().value() - FileTime::nowUtc().value())) / 1e7;
  EXPECT_TRUE(ahead_s > 3590 && ahead_s < 7210) << ahead_s;  // one or two hours, by season
  if (old_zone != nullptr) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace
}  // namespace BVC
