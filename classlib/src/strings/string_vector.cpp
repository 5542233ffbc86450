// Splitting, joining, cutting and sorting Strings.
#include <bvc/char_set.h>
#include <bvc/string_vector.h>
#include <bvc/text_functions.h>

#include <algorithm>

namespace BVC {

// Cuts Strings into pieces at delimiter characters and joins pieces into one String. Delimiters
// are a set of single characters, so ", " cuts at a comma or at a space, not at the pair.
// Splitting keeps empty pieces: "a,,b" at "," gives "a", "" and "b". The two cutting methods take
// one piece from the front or the back and, on request, leave the rest in the String without the
// delimiter between them.
_Vector<String> splitString(const String& string, const char* delimiters) {
  _Vector<String> parts;
  if (string.isEmpty()) return parts;
  const CharSet set = makeCharSet(delimiters);
  if (set.isEmpty()) {
    parts.pushBack(string);
    return parts;
  }
  const char* part = string.text();
  const char* end = part + string.length();
  for (const char* p = part; p != end; ++p) {
    if (!set.contains(*p)) continue;
    parts.pushBack(String(part, p));
    part = p + 1;
  }
  parts.pushBack(String(part, end));
  return parts;
}

_Vector<String> String::split(const char* delimiters) const { return splitString(uniqueCopy(), delimiters); }

String joinStrings(const _Vector<String>& strings, const char* separator) {
  // Reserving the final size up front gives the exact capacity in one step.
  const std::uint32_t separator_length = static_cast<std::uint32_t>(strLength(separator));
  std::uint32_t total = 0;
  for (const String& s : strings) total += s.length() + separator_length;
  String result;
  result.reserve(total);
  for (const String& s : strings) {
    // The test is on the result, not on the position: {"", "a"} joined with "," gives "a", while
    // {"a", "", "b"} gives "a,,b".
    if (!result.isEmpty()) result.appendText(separator);
    result.append(s);
  }
  // The total counted one separator for each string, so at least one separator's length is left
  // over.
  result.shrink();
  return result;
}

void sortStrings(_Vector<String>::iterator first, _Vector<String>::iterator last) {
  std::sort(first, last, [](const String& a, const String& b) { return a.less(b); });
}

String String::cutHead(const char* delimiters, bool remove) {
  detach();
  const CharSet set = makeCharSet(delimiters);
  const char* begin = text();
  const char* end = begin + length();
  const char* at = std::find_if(begin, end, [&set](char c) { return set.contains(c); });
  if (at == end) {
    String whole = uniqueCopy();
    if (remove) clear();
    return whole;
  }
  String head(begin, at);
  if (remove) assignText(at + 1);
  return head;
}

String String::cutTail(const char* delimiters, bool remove) {
  detach();
  const CharSet set = makeCharSet(delimiters);
  const char* begin = text();
  const char* at = begin + length();
  while (at != begin && !set.contains(at[-1])) --at;
  // Reached only when no character is a delimiter; ",a" stops one step earlier and gives "a".
  if (at == begin) {
    String whole = uniqueCopy();
    if (remove) clear();
    return whole;
  }
  String tail(at, begin + length());
  // Also drops the delimiter: for "a,b,c" at is 4, so the length becomes 3 and "a,b" stays.
  if (remove) setLength(static_cast<std::int32_t>(at - 1 - begin));
  return tail;
}

}  // namespace BVC
