// The Windows C run time's split of a command line into its words.
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"

namespace platform {
namespace {

// Cuts a command line into words in one pass from left to right. The program's name is taken first
// under a rule of its own, without backslash escapes, and the rest is then split at blanks outside
// quotes. An empty line gives no words.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The program's name: quoted up to the next quote, else up to the first blank.
std::size_t TakeProgramWord(std::string_view text, std::vector<std::string>& words) {
  std::size_t at = 0;
  std::string word;
  if (!text.empty() && text[0] == '"') {
    const std::size_t close = text.find('"', 1);
    word = text.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
    at = close == std::string_view::npos ? text.size() : close + 1;
  } else {
    while (at < text.size() && !IsBlank(text[at])) word += text[at++];
  }
  // Pushed even when empty: a line that starts with a blank has an empty program name.
  words.push_back(std::move(word));
  return at;
}

}  // namespace

std::vector<std::string> SplitWindowsCommandLine(std::string_view text) {
  std::vector<std::string> words;
  if (text.empty()) return words;
  std::size_t at = TakeProgramWord(text, words);
  for (;;) {
    while (at < text.size() && IsBlank(text[at])) ++at;
    if (at >= text.size()) break;
    std::string word;
    bool quoted = false;
    while (at < text.size() && (quoted || !IsBlank(text[at]))) {
      std::size_t backslashes = 0;
      while (at < text.size() && text[at] == '\\') {
        ++backslashes;
        ++at;
      }
      // Backslashes escape only before a quote. Three and a quote give one backslash and a literal
      // quote; two and a quote give one backslash, and the quote switches quoting.
      if (at < text.size() && text[at] == '"') {
        word.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          word += '"';
        } else if (quoted && at + 1 < text.size() && text[at + 1] == '"') {
          // A doubled quote inside quotes is one literal quote, and quoting goes on.
          word += '"';
          ++at;
        } else {
          quoted = !quoted;
        }
        ++at;
      } else {
        word.append(backslashes, '\\');
        if (at < text.size() && (quoted || !IsBlank(text[at]))) word += text[at++];
      }
    }
    words.push_back(std::move(word));
  }
  return words;
}

}  // namespace platform
