// In-place string editing and number-text checks.
#include <gtest/gtest.h>

#include <cstring>

#include "core/base/text_edit.h"

namespace {

// One input and the text wanted after the edit. ExpectEdits takes arrays of these for functions
// whose only argument is the string; DeleteCharAt and OverwriteSubstring need more arguments and
// run their own loops.
struct TEditCase {
  const char* input;
  const char* expected;
};

// Runs edit on a copy in a buffer with a guard byte behind the terminator.
template <typename Edit>
void ExpectEdits(const TEditCase* cases, size_t count, Edit edit) {
  for (size_t i = 0; i < count; ++i) {
    // Inputs may have at most 62 characters: the terminator and the guard byte must fit too.
    char buffer[64];
    std::memset(buffer, '#', sizeof buffer);
    std::strcpy(buffer, cases[i].input);
    // Measured on the input, since the edit may shorten the buffer's text. For "abc" the guard is
    // byte 4, still '#' from the memset unless the edit wrote past the terminator.
    const size_t guard = std::strlen(cases[i].input) + 1;
    EXPECT_EQ(edit(buffer), buffer);
    EXPECT_STREQ(buffer, cases[i].expected) << '"' << cases[i].input << '"';
    EXPECT_EQ(buffer[guard], '#') << '"' << cases[i].input << '"';
  }
}

TEST(TextEditTest, CutLastChar) {
  const TEditCase cases[] = {{"abc", "ab"}, {"a", ""}, {"", ""}, {"ab\r", "ab"}};
  ExpectEdits(cases, std::size(cases), CutLastChar);
}

// One call takes one character, so "abc\r\n" keeps its CR and a line end inside the text stays.
TEST(TextEditTest, StripLineEndRemovesOneCrOrLf) {
  const TEditCase cases[] = {
      {"abc\n", "abc"}, {"abc\r", "abc"}, {"abc\r\n", "abc\r"}, {"abc", "abc"},
      {"\n", ""},       {"", ""},         {"a\nb", "a\nb"},
  };
  ExpectEdits(cases, std::size(cases), StripLineEnd);
}

// An index equal to the length, 4 in "abcd", points at the terminator and deletes nothing, as do
// larger and negative ones.
TEST(TextEditTest, DeleteCharAt) {
  const struct {
    const char* input;
    int32_t index;
    const char* expected;
  } cases[] = {
      {"abcd", 0, "bcd"}, {"abcd", 2, "abd"}, {"abcd", 3, "abc"}, {"abcd", 4, "abcd"},
      {"abcd", 99, "abcd"}, {"abcd", -1, "abcd"}, {"", 0, ""},
  };
  for (const auto& c : cases) {
    char buffer[16];
    std::strcpy(buffer, c.input);
    EXPECT_EQ(DeleteCharAt(buffer, c.index), buffer);
    EXPECT_STREQ(buffer, c.expected) << c.input << " at " << c.index;
  }
}

TEST(TextEditTest, RemoveBlanksTakesBlanksAndTabsEverywhere) {
  const TEditCase cases[] = {
      {" a b\tc ", "abc"}, {"\t\t", ""}, {"", ""}, {"abc", "abc"}, {"a\r\n", "a\r\n"},
  };
  ExpectEdits(cases, std::size(cases), RemoveBlanks);
}

TEST(TextEditTest, TrimRightTakesTrailingBlanksAndTabsOnly) {
  const TEditCase cases[] = {
      {"abc \t ", "abc"}, {" a b ", " a b"}, {"   ", ""}, {"", ""}, {"abc\n", "abc\n"},
  };
  ExpectEdits(cases, std::size(cases), TrimRight);
}

// The checks look at the characters, not at the form: "+-" and the empty text pass both, and ".."
// passes as real. A pass therefore doesn't prove that the text holds a number, while null fails
// both.
TEST(TextEditTest, NumberChecksAllowSignsDigitsAndForRealsTheDot) {
  const struct {
    const char* text;
    bool real, integer;
  } cases[] = {
      {"123", true, true},  {"-12.5", true, false}, {"+-", true, true}, {"", true, true},
      {"1e5", false, false}, {"1,5", false, false}, {" 1", false, false}, {"..", true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsRealNumber(c.text), c.real) << '"' << c.text << '"';
    EXPECT_EQ(IsIntNumber(c.text), c.integer) << '"' << c.text << '"';
  }
  EXPECT_FALSE(IsRealNumber(nullptr));
  EXPECT_FALSE(IsIntNumber(nullptr));
}

// The replacement is laid over the text from the start of the match, whatever the pattern's
// length. With "..AB", "wxyz" writes 'w' and 'x' at 2 and 3 and stops at the terminator; in
// "ABAB", "x" changes the first 'A' alone and the 'B' behind it stays.
TEST(TextEditTest, OverwriteSubstringKeepsTheTextsLength) {
  const struct {
    const char* pattern;
    const char* replacement;
    const char* text;
    const char* expected;
  } cases[] = {
      {"TORVIK", "MILLER", "About TORVIK 1.0", "About MILLER 1.0"},
      {"AB", "xy", "ABAB", "xyAB"},         // first occurrence only
      {"AB", "x", "ABAB", "xBAB"},          // no terminator copied
      {"ZZ", "xy", "ABAB", "ABAB"},         // no occurrence
      {"", "xy", "ABAB", "ABAB"},           // empty pattern
      {"AB", "wxyz", "..AB", "..wx"},       // cut at the end of the text
  };
  for (const auto& c : cases) {
    char buffer[32];
    std::memset(buffer, '#', sizeof buffer);
    std::strcpy(buffer, c.text);
    const size_t guard = std::strlen(c.text) + 1;
    EXPECT_EQ(OverwriteSubstring(c.pattern, c.replacement, buffer), buffer);
    EXPECT_STREQ(buffer, c.expected) << c.pattern << " in " << c.text;
    EXPECT_EQ(buffer[guard], '#') << c.pattern << " in " << c.text;
  }
}

TEST(TextEditTest, NullStringsAreReturnedUnchanged) {
  EXPECT_EQ(CutLastChar(nullptr), nullptr);
  EXPECT_EQ(StripLineEnd(nullptr), nullptr);
  EXPECT_EQ(DeleteCharAt(nullptr, 0), nullptr);
  EXPECT_EQ(RemoveBlanks(nullptr), nullptr);
  EXPECT_EQ(TrimRight(nullptr), nullptr);
  EXPECT_EQ(OverwriteSubstring("a", "b", nullptr), nullptr);
}

}  // namespace
