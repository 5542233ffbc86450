// Month-name tables and the "<month> <day> <year>" reader.
#include "time/calendar_text.h"

#include <bvc/char_class.h>
#include <bvc/number_parse.h>
#include <bvc/text_functions.h>

namespace BVC::detail {

// Supplies the month names and reads dates written as month, day and year. The caller picks the
// name table, and a name's position in it becomes the zero-based month. Day and year are taken as
// read, so their ranges are left to the caller.
const char* const kGermanMonthNames[12] = {"Januar", "Februar",   "M\xE4rz",   "April",   "Mai",      "Juni",
                                           "Juli",   "August",    "September", "Oktober", "November", "Dezember"};
const char* const kGermanMonthAbbreviations[12] = {"Jan", "Feb", "M\x84r", "Apr", "Mai", "Jun",
                                                   "Jul", "Aug", "Sep",    "Okt", "Nov", "Dez"};
const char* const kEnglishMonthAbbreviations[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

namespace {

bool scanNumber(const char*& p, std::int32_t* value) {
  const char* end = nullptr;
  *value = strToNumber(p, &end, 10);
  // An unmoved end means no number was read; p then stays where it was.
  if (end == p) return false;
  p = end;
  return true;
}

}  // namespace

bool scanMonthDayYear(const char* text, const char* const names[12], MonthDayYear* result) {
  if (text == nullptr) return false;
  const char* p = text;
  while (charIsSpace(*p)) ++p;
  const char* word = p;
  while (*p != '\0' && !charIsSpace(*p)) ++p;
  const auto word_length = static_cast<std::size_t>(p - word);
  if (word_length == 0) return false;
  result->month_index = -1;
  for (int i = 0; i < 12; ++i) {
    // Comparing lengths first keeps a mere prefix such as "Ju" from matching "Jun".
    if (strLength(names[i]) == word_length && strCompareN(word, names[i], word_length) == 0) result->month_index = i;
  }
  // Evaluated left to right, each number starting where the last field ended; after a failure the
  // result may be partly filled.
  return result->month_index >= 0 && scanNumber(p, &result->day) && scanNumber(p, &result->year);
}

}  // namespace BVC::detail
