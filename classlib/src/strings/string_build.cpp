// Building new Strings from others: sub-texts, case copies and concatenation.
#include <bvc/string.h>
#include <bvc/text_functions.h>

namespace BVC {

// Builds new Strings and leaves the arguments unchanged. Sub-texts are copied out of the source,
// case copies are changed in a block of their own, and the concatenations share one helper that
// takes both lengths.
String subString(const String& string, std::uint32_t position, std::int32_t count) {
  if (position > string.length()) return String();
  const std::uint32_t rest = string.length() - position;
  // A negative count, or one past the end, takes the rest: "hello" from position 3 with count 10
  // gives "lo".
  const std::uint32_t taken = count < 0 || static_cast<std::uint32_t>(count) > rest ? rest
                                                                                    : static_cast<std::uint32_t>(count);
  return String(string.text() + position, static_cast<std::int32_t>(taken));
}

String toLowerString(const String& string) {
  String copy = string.uniqueCopy();
  // The copy took over the source's cached hash; detach makes it forget that before the letters
  // change.
  strToLower(copy.detach().writableText());
  return copy;
}

String toUpperString(const String& string) {
  String copy = string.uniqueCopy();
  strToUpper(copy.detach().writableText());
  return copy;
}

static String concatenate(const char* a, std::uint32_t a_length, const char* b, std::uint32_t b_length) {
  String result;
  // Reserving the sum once spares both appends a reallocation.
  result.reserve(a_length + b_length);
  result.appendText(a, static_cast<std::int32_t>(a_length));
  result.appendText(b, static_cast<std::int32_t>(b_length));
  return result;
}

String concatStrings(const String& a, const String& b) {
  return concatenate(a.text(), a.length(), b.text(), b.length());
}

String concatStringText(const String& a, const char* b) {
  return concatenate(a.text(), a.length(), b, static_cast<std::uint32_t>(strLength(b)));
}

String concatTextString(const char* a, const String& b) {
  return concatenate(a, static_cast<std::uint32_t>(strLength(a)), b.text(), b.length());
}

}  // namespace BVC
