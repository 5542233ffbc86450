// Tests of RegExp and String::cutMatch: the matching rules, escapes, classes
// (bytes from 128 up never in a plain class), invalid patterns, and searches
// whose repeats would take forever if every failure were tried again.
#include <bvc/reg_exp.h>
#include <bvc/string.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace BVC {
namespace {

constexpr RegExpMatch kNone{0, 0};

TEST(BvcRegExp, MatchTable) {
  const struct {
    const char* pattern;
    const char* text;
    RegExpMatch expected;
  } cases[] = {
      // The setup program's INF variables.
      {"%[a-zA-Z0-9_]+%", "path=%DEST_DIR%\\x", {5, 10}},
      {"%[a-zA-Z0-9_]+%", "100% sure %", kNone},
      // Repeats: greedy, retried shorter, at least once for "+", at most once for "?".
      {"ab*c", "ac", {0, 2}},
      {"ab*c", "xabc", {1, 3}},
      {"ab*c", "abbbc", {0, 5}},
      {"ab+c", "ac", kNone},
      {"ab+c", "abbc", {0, 4}},
      {"ab?c", "abbc", kNone},
      {"ab?c", "ac", {0, 2}},
      {"a.*b", "a1b2b", {0, 5}},
      {"a*ab", "aaab", {0, 4}},
      {"a.c", "a\nc abc", {4, 3}},
      // Classes.
      {"[^0-9]", "12a", {2, 1}},
      {"[-a]", "x-", {1, 1}},
      {"[a-]", "x-", {1, 1}},
      {"[z-a]+", "09az", {2, 2}},
      {"[\\x41-\\x43]+", "xABCD", {1, 3}},
      {"[\\]x]", "a]", {1, 1}},
      {"[a]", "\xE1", kNone},         // 0xE1 shares its low seven bits with "a"
      {"[\xE9]", "i\xE9", kNone},     // a byte from 128 up in a class sets no bit
      {"[^a]", "a\xE1", {1, 1}},      // but belongs to every inverted class
      {"[^a]+", "\xE9\xE8", {0, 2}},
      // Anchors.
      {"^", "abc", {0, 1}},
      {"$", "abc", kNone},
      {"$", "ab\ncd", {2, 0}},
      {"a$", "xa\nb", {1, 1}},
      {"^b", "ab", kNone},
      {"x^", "ax^", {1, 2}},   // "^" elsewhere is a literal
      {"a$b", "a$b", {0, 3}},  // and so is "$"
      {"x*", "abc", {0, 1}},   // nothing matched at the start still counts one
      // Empty text: only anchors alone match.
      {"^", "", {0, 1}},
      {"$", "", {0, 1}},
      {"^$", "", {0, 1}},
      {"a*", "", kNone},
      // Escapes.
      {"\\x41", "zA", {1, 1}},
      {"\\101", "zA", {1, 1}},
      {"\\^C", "a\x03", {1, 1}},
      {"\\^c", "a\x03", {1, 1}},
      {"\\t\\S", "a\t ", {1, 2}},
      {"\\q\\.", "q.", {0, 2}},
      {"a\\", "xa\\", {1, 2}},  // a backslash at the end is itself
      {"\\x4142", "A\x14" "2", {1, 2}},  // at most three digits, kept in one byte: 0x414 -> 0x14
      // Literal bytes that equal instruction bytes stay literals.
      {"\xAE", "x", kNone},
      {"\xAE", "x\xAE", {1, 1}},
      {"a\xAB", "aa", kNone},
      {"a\xAB", "a\xAB", {0, 2}},
      // The pattern ends at a newline; a NUL from an escape ends the program.
      {"ab\ncd", "xab", {1, 2}},
      {"a\\0b", "xa", {1, 1}},
      // Invalid patterns never match.
      {"*abc", "*abc", kNone},
      {"a**", "aaa", kNone},
      {"^*", "abc", kNone},
      {"", "abc", kNone},
  };
  for (const auto& c : cases) {
    const RegExpMatch match = RegExp(c.pattern).search(c.text);
    EXPECT_EQ(match, c.expected) << "pattern \"" << c.pattern << "\" text \"" << c.text << "\": got (" << match.offset
                                 << ", " << match.length << ")";
  }
}

TEST(BvcRegExp, InvalidPatternsCompileToTheEmptyProgram) {
  for (const char* pattern : {"*a", "+a", "?a", "\nab", "a*+", "^?", ""}) {
    EXPECT_TRUE(RegExp(pattern).isEmpty()) << pattern;
  }
  EXPECT_TRUE(RegExp(nullptr).isEmpty());
  EXPECT_FALSE(RegExp("a*").isEmpty());
}

TEST(BvcRegExp, CopiesAndRecompiles) {
  RegExp pattern("b+");
  const RegExp copy(pattern);
  pattern.compile("c");
  EXPECT_EQ(copy.search("abbc"), (RegExpMatch{1, 2}));
  EXPECT_EQ(pattern.search("abbc"), (RegExpMatch{3, 1}));
  pattern.assign(copy);
  EXPECT_TRUE(std::equal(pattern.program().begin(), pattern.program().end(), copy.program().begin(),
                         copy.program().end()));
}

TEST(BvcRegExp, ManyRepeatsOverAFailingTextEnd) {
  // Trying every split of the text between twelve repeats would take longer
  // than the age of the universe; known failures are never tried again.
  const std::string text(400, 'a');
  EXPECT_EQ(RegExp("a*a*a*a*a*a*a*a*a*a*a*a*b").search(text.c_str()), kNone);
  EXPECT_EQ(RegExp(".*.*.*.*.*.*.*.*a$").search((text + "\nb").c_str()), (RegExpMatch{0, 400}));
}

TEST(BvcString, CutMatch) {
  String line("path=%DEST_DIR%\\x");
  EXPECT_STREQ(line.cutMatch("%[a-zA-Z0-9_]+%", false).text(), "%DEST_DIR%");
  EXPECT_STREQ(line.text(), "path=%DEST_DIR%\\x");
  EXPECT_STREQ(line.cutMatch("%[a-zA-Z0-9_]+%", true).text(), "%DEST_DIR%");
  EXPECT_STREQ(line.text(), "\\x");

  EXPECT_STREQ(line.cutMatch("%", true).text(), "");  // no match: nothing removed
  EXPECT_STREQ(line.text(), "\\x");

  String empty;
  EXPECT_STREQ(empty.cutMatch("^", true).text(), "");
  EXPECT_STREQ(empty.text(), "");
}

}  // namespace
}  // namespace BVC
