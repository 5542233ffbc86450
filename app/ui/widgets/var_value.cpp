// Conversions between the kinds of a typed edit field's value.
#include "ui/widgets/var_value.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Converts a field value from one kind to another without using the locale. Texts become numbers
// through ReadDecimalNumber, and VariantToDouble is the common path on which the integer, flag and
// date conversions fall back for kinds they do not handle themselves. Dates are day counts:
// CivilDays and CivilFromDays translate between calendar and count, and kDayZero shifts that count
// to the day 0 of TDate.
constexpr int32_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();

size_t SkipBlanks(const std::string& text) {
  size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r' ||
                              text[at] == '\v' || text[at] == '\f')) {
    ++at;
  }
  return at;
}

// Days from 1 March 0000 of the proleptic Gregorian calendar, and back.
int64_t CivilDays(int64_t year, int64_t month, int64_t day) {
  // The year is taken to start in March, so January and February belong to the year before and the
  // leap day falls at its very end.
  year -= month <= 2 ? 1 : 0;
  // Division truncates toward zero, so negative years are shifted by 399 to round down. An era is
  // 400 years, or 146097 days.
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  // (153 * m + 2) / 5 gives the days before month m counted from March: 0 for March, 31 for April,
  // 61 for May.
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra;
}

struct TCivil {
  int64_t year, month, day;
};

TCivil CivilFromDays(int64_t days) {
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  // Leap days are taken out before dividing by 365. On the era's last day, 146096, this is 146096
  // - 100 + 4 - 1 = 145999, which gives year 399; a plain division would give 400.
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Reverses the month formula of CivilDays: day 31 gives index 1 and day 1, which is 1 April.
  const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  const int64_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
  const int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
  return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// Comes to 693899, the distance from 1 March 0000 to 30 December 1899.
const int64_t kDayZero = CivilDays(1899, 12, 30);

}  // namespace

double ReadDecimalNumber(const std::string& text) {
  size_t at = SkipBlanks(text);
  bool negative = false;
  // The sign is taken here because from_chars accepts no leading plus.
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  // from_chars takes no sign of its own and never a locale's separator.
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) return 0.0;
  double value = 0.0;
  // Parsing stops at the first character that does not fit, so "12abc" gives 12, while a text
  // without a number ends in the error branch as 0.
  const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
  if (error == std::errc::result_out_of_range) {
    // Too large: the largest value of its sign, as strtod gives HUGE_VAL.
    value = std::numeric_limits<double>::infinity();
  } else if (error != std::errc()) {
    return 0.0;
  }
  (void)end;
  return negative ? -value : value;
}

int32_t ReadDecimalInteger(const std::string& text) {
  size_t at = SkipBlanks(text);
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  int64_t magnitude = 0;
  // The negative range reaches one further, to 2147483648, which needs 64 bits as a magnitude.
  const int64_t limit = negative ? -static_cast<int64_t>(kInt32Min) : kInt32Max;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    // Held at the limit on every digit, so a long run of digits cannot overflow the 64-bit product
    // either.
    magnitude = std::min(limit, magnitude * 10 + (text[at] - '0'));
  }
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

TDate DateOf(int32_t year, int32_t month, int32_t day) {
  // 1 January 1900 gives day 2. The day is simply added, so one past the month's end runs into the
  // next month.
  return {static_cast<int32_t>(CivilDays(year, month, day) - kDayZero)};
}

std::string DateText(TDate date) {
  const TCivil civil = CivilFromDays(kDayZero + date.day);
  std::array<char, 32> buffer{};
  // The fields of TCivil are 64-bit, so the casts are needed to match %d.
  std::snprintf(buffer.data(), buffer.size(), "%02d.%02d.%04d", static_cast<int>(civil.day),
                static_cast<int>(civil.month), static_cast<int>(civil.year));
  return buffer.data();
}

double VariantToDouble(const TVariant& value) {
  if (const auto* number = std::get_if<double>(&value)) return *number;
  if (const auto* integer = std::get_if<int32_t>(&value)) return *integer;
  if (const auto* text = std::get_if<std::string>(&value)) return ReadDecimalNumber(*text);
  if (const auto* flag = std::get_if<bool>(&value)) return *flag ? 1.0 : 0.0;
  if (const auto* date = std::get_if<TDate>(&value)) return date->day;
  return 0.0;
}

int32_t VariantToInt32(const TVariant& value) {
  if (const auto* integer = std::get_if<int32_t>(&value)) return *integer;
  const double number = VariantToDouble(value);
  // NaN fails both comparisons below and would reach lround, whose result is then unspecified.
  if (std::isnan(number)) return 0;
  // The limits are tested before lround, because long has only 32 bits on some platforms;
  // infinities end here too. Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
  if (number >= static_cast<double>(kInt32Max)) return kInt32Max;
  if (number <= static_cast<double>(kInt32Min)) return kInt32Min;
  return static_cast<int32_t>(std::lround(number));
}

std::string VariantToText(const TVariant& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* integer = std::get_if<int32_t>(&value)) return std::to_string(*integer);
  if (const auto* number = std::get_if<double>(&value)) {
    std::array<char, 64> buffer{};
    // Without a format or precision, to_chars writes the shortest text that reads back to the same
    // double, at most 24 characters, so 64 are enough.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), *number);
    return std::string(buffer.data(), result.ptr);
  }
  if (const auto* flag = std::get_if<bool>(&value)) return *flag ? "1" : "0";
  if (const auto* date = std::get_if<TDate>(&value)) return DateText(*date);
  return "";
}

bool VariantToBool(const TVariant& value) {
  if (const auto* flag = std::get_if<bool>(&value)) return *flag;
  if (const auto* text = std::get_if<std::string>(&value)) {
    // Apart from the listed words, the leading number decides: "2" is true, while "0.0" and "" are
    // false.
    return *text == "1" || *text == "true" || *text == "True" || *text == "TRUE" || ReadDecimalNumber(*text) != 0.0;
  }
  return VariantToDouble(value) != 0.0;
}

TDate VariantToDate(const TVariant& value) {
  if (const auto* date = std::get_if<TDate>(&value)) return *date;
  if (const auto* text = std::get_if<std::string>(&value)) {
    int day = 0;
    int month = 0;
    int year = 0;
    // One-digit days and months are read too, as in "5.3.2024". The day is checked only against
    // 31, so DateOf turns 31.02.2023 into 03.03.2023.
    if (std::sscanf(text->c_str(), "%2d.%2d.%4d", &day, &month, &year) == 3 && month >= 1 && month <= 12 &&
        day >= 1 && day <= 31) {
      return DateOf(year, month, day);
    }
    return {};
  }
  // A number is taken as the day count itself, and the empty value gives day 0.
  return {VariantToInt32(value)};
}
