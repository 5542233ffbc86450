// libFuzzer target for RegExp: the input is a pattern, a NUL and a text. The
// search must stay inside the text, agree with a plain backtracking search
// where that one finishes quickly, and String::cutMatch must cut consistently.
#include <bvc/reg_exp.h>
#include <bvc/string.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using BVC::RegExp;

// The search as first written down: every repetition count tried again on
// every path, which takes exponential time but is plainly right.
class PlainSearch {
 public:
  PlainSearch(const unsigned char* text, std::size_t length) : text_(text), length_(length) {}

  // The position reached at the end of the program, or -1.
  long matchFrom(const unsigned char* code, std::size_t position) const {
    if (*code == RegExp::kEndOfProgram) return static_cast<long>(position);
    unsigned char repeat = 0;
    // A repeat byte stands before the item it applies to, so it is taken off first and code then
    // points at the item itself.
    if (*code == RegExp::kZeroOrMore || *code == RegExp::kOneOrMore || *code == RegExp::kZeroOrOne) repeat = *code++;
    const unsigned char* item = code;
    const unsigned char* rest = item + itemBytes(item);
    if (repeat == 0) {
      if (!matchesAt(item, position)) return -1;
      // Anchors test a position without consuming a character, so the rest of the program goes on
      // from the same place.
      return matchFrom(rest, position + (isAnchor(item) ? 0 : 1));
    }
    const std::size_t most = repeat == RegExp::kZeroOrOne ? 1 : length_;
    std::size_t count = 0;
    while (count < most && position + count < length_ && matchesAt(item, position + count)) ++count;
    const std::size_t least = repeat == RegExp::kOneOrMore ? 1 : 0;
    // Greedy: the longest run is tried first, then one repetition less each time. With count 3 and
    // least 1 it tries 3, 2, 1; with count 0 and least 1 the body never runs and the match fails.
    // Comparing before decrementing lets the unsigned counter reach 0 safely as a tried value.
    for (std::size_t tried = count + 1; tried-- > least;) {
      const long reached = matchFrom(rest, position + tried);
      if (reached >= 0) return reached;
    }
    return -1;
  }

 private:
  static std::size_t itemBytes(const unsigned char* item) {
    if (*item == RegExp::kClass || *item == RegExp::kInvertedClass) return 1 + RegExp::kClassBitmapBytes;
    return *item == RegExp::kLiteral ? 2 : 1;
  }
  static bool isAnchor(const unsigned char* item) {
    return *item == RegExp::kStartAnchor || *item == RegExp::kEndAnchor;
  }
  bool matchesAt(const unsigned char* item, std::size_t position) const {
    const bool in_text = position < length_;
    const unsigned char c = in_text ? text_[position] : 0;
    switch (*item) {
      case RegExp::kAny: return in_text && c != '\n';
      case RegExp::kClass:
      case RegExp::kInvertedClass:
        if (!in_text) return false;
        if (c >= 128) return *item == RegExp::kInvertedClass;
        // One bit per character below 128: 'A' (65) is bit 1 of item[9]. Both class kinds read the
        // bitmap alike, so that of an inverted class must already hold the inverted set.
        return (item[1 + c / 8] >> (c % 8) & 1) != 0;
      case RegExp::kStartAnchor: return position == 0;
      case RegExp::kEndAnchor: return !in_text || c == '\n';
      case RegExp::kLiteral: return in_text && c == item[1];
      default: return in_text && c == *item;
    }
  }

  // Borrowed: the text must outlive this object.
  const unsigned char* text_;
  std::size_t length_;
};

// Steps item by item, so that a bitmap or literal byte that happens to equal a repeat code is not
// counted.
std::size_t repeatsIn(const BVC::_Vector<unsigned char>& program) {
  std::size_t repeats = 0;
  for (std::size_t i = 0; program[i] != RegExp::kEndOfProgram;) {
    const unsigned char byte = program[i];
    if (byte == RegExp::kZeroOrMore || byte == RegExp::kOneOrMore || byte == RegExp::kZeroOrOne) {
      ++repeats;
      ++i;
    } else if (byte == RegExp::kClass || byte == RegExp::kInvertedClass) {
      i += 1 + RegExp::kClassBitmapBytes;
    } else {
      i += byte == RegExp::kLiteral ? 2 : 1;
    }
  }
  return repeats;
}

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  // Without a NUL the whole input is the pattern and the text is empty.
  const std::size_t split = input.find('\0');
  const std::string pattern = input.substr(0, split);
  const std::string text = split == std::string::npos ? std::string() : input.substr(split + 1);

  const RegExp reg_exp(pattern.c_str());
  // The text may hold further NULs; the search sees only what comes before the first.
  const std::size_t length = std::strlen(text.c_str());
  const BVC::RegExpMatch match = reg_exp.search(text.c_str());
  if (match.found()) check(match.offset + match.length <= (length == 0 ? 1 : length) && match.offset < length + 1);

  // Each repeat can try up to 49 counts on 48 characters, so three give at most 49^3 = 117649
  // combinations per start; more would stall the fuzzer.
  if (length > 0 && length <= 48 && repeatsIn(reg_exp.program()) <= 3 && !reg_exp.isEmpty()) {
    const PlainSearch plain(reinterpret_cast<const unsigned char*>(text.c_str()), length);
    BVC::RegExpMatch expected;
    // The first start that matches wins, so the leftmost match is expected; if none does, expected
    // keeps its default value.
    for (std::size_t start = 0; start < length; ++start) {
      const long reached = plain.matchFrom(&reg_exp.program()[0], start);
      if (reached < 0) continue;
      // An empty match at offset 0 is expected with length 1, but at offset 3 (reached 3, last 2)
      // with length 0. This is also why the bound above allows 1 for an empty text.
      const std::size_t last = reached == 0 ? 0 : static_cast<std::size_t>(reached) - 1;
      expected = {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(last + 1 - start)};
      break;
    }
    check(match == expected);
  }

  BVC::String cut(text.c_str());
  const BVC::String matched = cut.cutMatch(pattern.c_str(), true);
  // The part cut out and what remains may together lose characters, but never gain any.
  check(matched.length() + cut.length() <= length);
  return 0;
}
