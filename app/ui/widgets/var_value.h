// The value of a typed edit field and of its on-screen dialogs: one of the
// kinds of the field types (a number, a 32-bit integer, a text, a flag, a
// date), and the conversions between the kinds. No conversion depends on the
// locale.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

// A calendar day, counted from 30 December 1899 (day 0).
struct TDate {
  int32_t day = 0;
  friend bool operator==(TDate, TDate) = default;
};

// std::monostate is the empty value.
using TVariant = std::variant<std::monostate, double, int32_t, std::string, bool, TDate>;

// The number a value stands for: a text is read as a decimal number (0 when
// it holds none), a flag is 1 or 0, a date its day.
double VariantToDouble(const TVariant& value);
// As VariantToDouble, rounded to the nearest integer and held within the
// 32-bit limits.
int32_t VariantToInt32(const TVariant& value);
// A number's text in the fewest digits that read back to it ("1.5", "-3"),
// a flag "1" or "0", a date "dd.mm.yyyy", the empty value "".
std::string VariantToText(const TVariant& value);
bool VariantToBool(const TVariant& value);
// A text "dd.mm.yyyy" read as a date (day 0 when it is none).
TDate VariantToDate(const TVariant& value);

// The day of a calendar date, and the date of a day as "dd.mm.yyyy".
TDate DateOf(int32_t year, int32_t month, int32_t day);
std::string DateText(TDate date);

// The leading decimal number of a text, as the C run time's strtod reads it
// (blanks, a sign, digits, a point, an exponent), but always with a point;
// 0 when the text begins with none.
double ReadDecimalNumber(const std::string& text);
// The leading decimal integer of a text, as strtol reads it, held within the
// 32-bit limits instead of overflowing.
int32_t ReadDecimalInteger(const std::string& text);
