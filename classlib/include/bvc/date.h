// Calendar arithmetic on day numbers counted from 1 January 1601 (day 0),
// and the German month names of the system's texts.
#pragma once

#include <cstdint>

namespace BVC {

struct Date {
  std::int32_t year = 1601;
  std::int32_t month = 0;  // 0 = January .. 11
  std::int32_t day = 0;    // 0 = the first of the month
};

bool isLeapYear(std::int32_t year);
// -1 when the year lies before 1601 or too far ahead, or the month is no month.
std::int32_t dayNumber(const Date& date);
// Negative day numbers give 1 January 1601.
Date dateFromDayNumber(std::int32_t day_number);
std::int32_t todayDayNumber();  // of the local date
// Reads "<month> <day> <year>" with the German abbreviations ("Okt 3 1990");
// 0 when the text does not give the three fields or names no month.
std::int32_t parseDayNumber(const char* text);
// The full German name in Windows-1252 ("M\xE4rz"); "" for no month.
const char* monthName(const Date& date);
// Sets the computer's date, keeping the time of day; false when not allowed.
bool setSystemDate(const Date& date);
// The first day after n that lies a multiple of seven days from anchor.
std::int32_t nextSameWeekday(std::int32_t n, std::int32_t anchor);

}  // namespace BVC
