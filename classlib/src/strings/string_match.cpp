// String::cutMatch: cutting a String at the first match of a pattern.
#include <bvc/reg_exp.h>
#include <bvc/string.h>

#include <algorithm>

namespace BVC {

String String::cutMatch(const char* pattern, bool remove) {
  const RegExpMatch match = RegExp(pattern).search(text());
  if (!match.found()) return String();
  // A match at the start of an empty text reports one character that is not there.
  const std::uint32_t end = std::min(match.offset + match.length, length());
  String matched(text() + match.offset, text() + end);
  if (remove) assignText(text() + end);
  return matched;
}

}  // namespace BVC
