// Placeholder filling for UI texts.
#include "core/base/text_template.h"

#include <vector>

// Walks the pattern once and appends to a separate string, so a '%' inside an inserted value is
// never taken for a placeholder.
std::string FillPlaceholders(std::string_view pattern, std::initializer_list<std::string_view> values) {
  std::vector<std::string_view> pending(values);
  std::size_t next = 0;
  std::string out;
  out.reserve(pattern.size() + 16);
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%' || i + 1 == pattern.size()) {
      out += pattern[i];
      continue;
    }
    std::size_t conversion = i + 1;
    if (pattern[conversion] == '%') {
      out += '%';
      i = conversion;
      continue;
    }
    if (pattern[conversion] == 'l' && conversion + 1 < pattern.size()) ++conversion;
    const char c = pattern[conversion];
    if (c == 's' || c == 'd' || c == 'i') {
      if (next < pending.size()) out += pending[next];
      ++next;
      i = conversion;
    } else {
      // Only the '%' is written and i stays on it, so the loop copies what follows as plain text:
      // "%lx" comes out unchanged.
      out += '%';
    }
  }
  return out;
}
