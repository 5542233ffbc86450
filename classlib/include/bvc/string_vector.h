// Vectors of Strings: splitting at a delimiter set, joining with a
// separator, and sorting by the library's String order.
#pragma once

#include <bvc/string.h>
#include <bvc/vector.h>

namespace BVC {

// Every delimiter ends one part, so adjacent delimiters and delimiters at
// either end give empty parts; an empty String gives no parts; a null or
// empty delimiter set gives the whole String as one part.
_Vector<String> splitString(const String& string, const char* delimiters);
// The separator goes between elements once the result is not empty, so
// leading empty elements leave no separator behind.
String joinStrings(const _Vector<String>& strings, const char* separator);
// Ascending by String::less; equal Strings end up next to each other.
void sortStrings(_Vector<String>::iterator first, _Vector<String>::iterator last);

}  // namespace BVC
