// Windows wildcard matching of file names.
#include "platform/windows_path.h"

#include "base/ascii_case.h"

namespace platform {
namespace {

// '*' and '?' with backtracking to the last star: linear in practice, never
// exponential.
bool GlobMatch(std::string_view pattern, std::string_view name) {
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t star = std::string_view::npos;
  std::size_t star_name = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || base::AsciiUpper(pattern[p]) == base::AsciiUpper(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_name = n;
    } else if (star != std::string_view::npos) {
      // Lets the last star take one more character and tries again from there: *AB on AAB first
      // matches A, fails on B against A, then restarts at the second A and succeeds.
      p = star + 1;
      n = ++star_name;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  if (pattern == "*" || pattern == "*.*") return true;
  const bool has_dot = name.find('.') != std::string_view::npos;
  // A name without a dot counts as having an empty extension, so SETUP.* also finds SETUP.
  if (pattern.ends_with(".*") && !has_dot && GlobMatch(pattern.substr(0, pattern.size() - 2), name)) return true;
  if (pattern.ends_with('.')) {
    // A closing dot asks for no extension: "*." finds README but not README.TXT.
    return !has_dot && GlobMatch(pattern.substr(0, pattern.size() - 1), name);
  }
  return GlobMatch(pattern, name);
}

}  // namespace platform
