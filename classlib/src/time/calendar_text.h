// Month names of the system's texts and the reader of "<month> <day> <year>"
// shared by the day-number and file-time parsers.
#pragma once

#include <cstdint>

namespace BVC::detail {

// German, Windows-1252 ("M\xE4rz").
extern const char* const kGermanMonthNames[12];
// German, with the DOS code page's \x84 in "M\x84r", as the texts have always been written.
extern const char* const kGermanMonthAbbreviations[12];
extern const char* const kEnglishMonthAbbreviations[12];

struct MonthDayYear {
  std::int32_t month_index;  // 0..11
  std::int32_t day;
  std::int32_t year;
};

// Reads a word, then two decimal numbers, each after optional space; the
// word must be one of the names exactly. False when any field is missing.
bool scanMonthDayYear(const char* text, const char* const names[12], MonthDayYear* result);

}  // namespace BVC::detail
