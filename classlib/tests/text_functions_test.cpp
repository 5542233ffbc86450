// Tests of the C-text and memory functions: null handling, signed ordering,
// tokens without skipping, in-place edits.
#include <bvc/memory_functions.h>
#include <bvc/number_text.h>
#include <bvc/text_functions.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace BVC {
namespace {

// The comparisons are tested only for the sign of their result, so this reduces any value to -1, 0
// or 1.
int sign(int value) { return (value > 0) - (value < 0); }

TEST(BvcTextCompare, SignedCaseAndNullRules) {
  // "B" against "a" shows the two orders apart: 66 is below 97 by byte value, but b comes after a
  // once case is ignored. Null compares as an empty text.
  const struct {
    const char* a;
    const char* b;
    int strcompare_sign;
    int nocase_sign;
  } cases[] = {
      {"abc", "ABC", 1, 0},
      {"abc", "abc", 0, 0},
      {"B", "a", -1, 1},
      {"\xE4", "A", -1, -1},  // bytes above 127 sort before ASCII
      {nullptr, "", 0, 0},
      {nullptr, "a", -1, -1},
      {"ab", "abc", -1, -1},
  };
  for (const auto& c : cases) {
    // A std::string cannot be built from null, so null rows get a name of their own.
    SCOPED_TRACE(std::string(c.a ? c.a : "(null)") + " vs " + (c.b ? c.b : "(null)"));
    EXPECT_EQ(sign(strCompare(c.a, c.b)), c.strcompare_sign);
    EXPECT_EQ(sign(strCompareNoCase(c.a, c.b)), c.nocase_sign);
  }
  // The texts first differ at the fourth character, beyond the limit of 3. A limit of 0 makes any
  // two texts equal.
  EXPECT_EQ(strCompareN("abcX", "abcY", 3), 0);
  EXPECT_EQ(strCompareN("a", "b", 0), 0);
  EXPECT_EQ(strCompareNoCaseN("x", "y", 0), 0);
  const char* text = "a";
  EXPECT_LT(strCompareNoCaseN(nullptr, text, 1), 0);
  EXPECT_GT(strCompareNoCaseN(text, nullptr, 1), 0);
  EXPECT_EQ(strLength(nullptr), 0u);
  EXPECT_EQ(strLengthN("abcdef", 3), 3u);
  EXPECT_EQ(strLengthN("ab", 5), 2u);
}

TEST(BvcTextCopy, CopiesAppendsAndPads) {
  char buffer[16];
  EXPECT_EQ(strCopy(nullptr, "x"), nullptr);
  EXPECT_STREQ(strCopy(buffer, nullptr), "");
  // Returns the position of the terminator, not the start, so that a caller can go on writing
  // there.
  EXPECT_EQ(strCopyEnd(buffer, "abc"), buffer + 3);
  EXPECT_STREQ(strAppend(buffer, "de"), "abcde");
  // The limit counts the characters added, not the size of the buffer; the terminator comes on
  // top.
  EXPECT_STREQ(strAppendN(buffer, "fghij", 2), "abcdefg");
  EXPECT_STREQ(strAppendN(buffer, nullptr, 2), "abcdefg");

  // Filling with Z first makes visible which bytes a call leaves alone.
  std::memset(buffer, 'Z', sizeof buffer);
  // A short text is padded with NULs up to n: two letters, three NULs, and the sixth byte is still
  // Z.
  strCopyN(buffer, "ab", 5);
  EXPECT_EQ(std::memcmp(buffer, "ab\0\0\0Z", 6), 0);
  strCopyN(buffer, "abcdef", 3);  // no terminator when the text is as long as n
  EXPECT_EQ(buffer[3], '\0');     // left from the previous padding
  std::memset(buffer, 'Z', sizeof buffer);
  strCopyN(buffer, "abcdef", 3);
  EXPECT_EQ(buffer[3], 'Z');

  std::memset(buffer, 'Z', sizeof buffer);
  // With four bytes, "abc" fits together with its terminator and gives 3. "abcd" gives 4, the size
  // itself, and the byte after the four stays Z.
  EXPECT_EQ(strCopyToBuffer(buffer, "abc", 4), 3u);
  EXPECT_STREQ(buffer, "abc");
  std::memset(buffer, 'Z', sizeof buffer);
  EXPECT_EQ(strCopyToBuffer(buffer, "abcd", 4), 4u);
  EXPECT_EQ(buffer[4], 'Z');
  EXPECT_EQ(strCopyToBuffer(buffer, nullptr, 4), 0u);
}

TEST(BvcTextCopy, OverlappingMoveKeepsTheText) {
  char text[16] = "abcdef";
  // A plain forward copy would overwrite the source's terminator before reading it and find no
  // end. The result takes 8 characters and a NUL, well within the 16 bytes.
  strCopyOverlap(text + 2, text);  // destination inside the source's text
  EXPECT_STREQ(text, "ababcdef");
  strCopyOverlap(text, text + 3);
  EXPECT_STREQ(text, "bcdef");
}

TEST(BvcTextCopy, Duplicates) {
  // Null gives an allocated empty text that must be freed, whereas strDuplicateN gives null for
  // null.
  char* copy = strDuplicate(nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "");
  // The old copy is handed over to the call; from here on only the returned pointer is used and
  // freed.
  copy = strReplaceDuplicate(copy, "hello");
  EXPECT_STREQ(copy, "hello");
  std::free(copy);
  copy = strDuplicateN("hello", 2);
  EXPECT_STREQ(copy, "he");
  std::free(copy);
  EXPECT_EQ(strDuplicateN(nullptr, 2), nullptr);
}

TEST(BvcTextSearch, FindsWithinLimits) {
  const char* text = "a.b.c";
  EXPECT_EQ(strFindChar(text, '.'), text + 1);
  // The forward search can find the terminator itself; the backward one does not report it.
  EXPECT_EQ(strFindChar(text, '\0'), text + 5);
  EXPECT_EQ(strFindChar(nullptr, 'a'), nullptr);
  EXPECT_EQ(strFindLastChar(text, '.'), text + 3);
  EXPECT_EQ(strFindLastChar(text, '\0'), nullptr);
  // The c is at index 4, so a limit of 4 covers only "a.b." and misses it, while 5 reaches it.
  EXPECT_EQ(strFindCharN(text, 'c', 4), nullptr);  // n smaller than the position
  EXPECT_EQ(strFindCharN(text, 'c', 5), text + 4);
  EXPECT_EQ(strFindCharN("ab", 'x', 100), nullptr);
  EXPECT_EQ(strFindLastCharN(text, '.', 3), text + 1);
  EXPECT_EQ(strFindLastCharN(text, '.', 100), text + 3);
  // The earliest match in the text counts, not the order of the set: b at 2 comes before c at 4.
  EXPECT_EQ(strFindAnyChar(text, "cb"), text + 2);
  EXPECT_EQ(strFindAnyChar(text, nullptr), nullptr);
  EXPECT_EQ(strFindText(text, ""), text);
  EXPECT_EQ(strFindText(text, nullptr), text);
  EXPECT_EQ(strFindText("", "a"), nullptr);
  EXPECT_EQ(strFindText(text, "b.c"), text + 2);
  EXPECT_EQ(strFindTextNoCase("Port=COM2", "com"), strFindText("Port=COM2", "COM"));
  EXPECT_EQ(strSpan("  x", " "), 2u);
  EXPECT_EQ(strSpan(nullptr, " "), 0u);
  EXPECT_EQ(strSpanNot("ab,c", ","), 2u);
  // With no set to stop at, the span is the whole text.
  EXPECT_EQ(strSpanNot("abc", nullptr), 3u);
}

TEST(BvcTextToken, AdjacentDelimitersGiveEmptyTokens) {
  char text[] = "a,,b";
  const char* expected[] = {"a", "", "b"};
  // The first call gives the text; later calls pass null and go on from the position strToken
  // keeps. Two delimiters give three tokens, the middle one empty, and only then null.
  const char* token = strToken(text, ",");
  for (const char* e : expected) {
    ASSERT_NE(token, nullptr);
    EXPECT_STREQ(token, e);
    token = strToken(nullptr, ",");
  }
  EXPECT_EQ(token, nullptr);
}

TEST(BvcTextToken, NullDelimitersLeaveThePosition) {
  char text[] = "x;y";
  EXPECT_STREQ(strToken(text, ";"), "x");
  char other[] = "other";
  // Without delimiters the argument comes back whole and the kept position stays in the first
  // text, so the next call still finds "y".
  EXPECT_EQ(strToken(other, nullptr), other);
  EXPECT_STREQ(strToken(nullptr, ";"), "y");
  EXPECT_EQ(strToken(nullptr, ";"), nullptr);
}

TEST(BvcTextEdit, InPlaceEdits) {
  // Capitalizing raises a letter at the start of a word and leaves the others as they are, so
  // "wORLD" becomes "WORLD". A digit or hyphen starts a new word but an underscore does not, hence
  // "2Nd_x". Bytes above 127 keep their value, and a fill longer than the text stops at its end.
  const struct {
    const char* input;
    // A plain function pointer is enough: the lambdas capture nothing, so they convert to it and
    // can stand beside strToUpper.
    char* (*edit)(char*);
    const char* expected;
  } cases[] = {
      {"   ", [](char* t) { return strTrimRight(t, " "); }, ""},
      {"  ab  ", [](char* t) { return strTrimRight(t, " "); }, "  ab"},
      {" \tab ", [](char* t) { return strTrimLeft(t, " \t"); }, "ab "},
      {"a-b_c-", [](char* t) { return strRemoveChars(t, "-_"); }, "abc"},
      {"Hello \xC4Welt", strToUpper, "HELLO \xC4WELT"},
      {"Hello \xC4Welt", strToLower, "hello \xC4welt"},
      {"hello wORLD 2nd_x y-z", strCapitalize, "Hello WORLD 2Nd_x Y-Z"},
      {"abc", strReverse, "cba"},
      {"abcd", [](char* t) { return strFillN(t, '*', 2); }, "**cd"},
      {"abc", [](char* t) { return strFillN(t, '*', 10); }, "***"},
      {"abc", [](char* t) { return strFill(t, '-'); }, "---"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    // The edits write into their argument, which a literal does not allow. Each input must fit in
    // 32 bytes with its terminator.
    char text[32];
    std::strcpy(text, c.input);
    EXPECT_STREQ(c.edit(text), c.expected);
  }
  EXPECT_EQ(strToUpper(nullptr), nullptr);
  EXPECT_EQ(strTrimRight(nullptr, " "), nullptr);
}

TEST(BvcTextEdit, CaseOfSingleCharacters) {
  // A value of -1 passes through unchanged.
  EXPECT_EQ(charToUpper(-1), -1);
  EXPECT_EQ(charToUpper('a'), 'A');
  EXPECT_EQ(charToUpper(0xE4), 0xE4);
  EXPECT_EQ(charToLower(static_cast<char>(0xC4)), 0xC4);  // negative char taken as a byte
  EXPECT_EQ(charToLower('Q'), 'q');
}

TEST(BvcMemoryFunctions, NullRulesAndSearches) {
  // The block has a NUL inside and none at its end, so the functions must rely on the given length
  // alone.
  const char block[] = {'a', 'B', 0, 'c', 'd'};
  EXPECT_EQ(memCompare("ab", "ab", 2), 0);
  EXPECT_LT(memCompare(nullptr, block, 2), 0);
  EXPECT_EQ(memCompareNoCase("aBc", "AbC", 3), 0);
  char dest[8] = "xxxxxxx";
  EXPECT_EQ(memMove(nullptr, block, 2), nullptr);
  // With a null source memMove returns the destination, but memCopy returns null.
  EXPECT_EQ(memMove(dest, nullptr, 2), dest);
  EXPECT_EQ(memCopy(dest, nullptr, 2), nullptr);
  // The stop character is copied too, and the result points just past it. If it does not occur,
  // the result is null.
  EXPECT_EQ(memCopyUntil(dest, "ab;cd", ';', 5), dest + 3);
  EXPECT_EQ(std::memcmp(dest, "ab;x", 4), 0);
  EXPECT_EQ(memCopyUntil(dest, "abcd", ';', 4), nullptr);
  EXPECT_EQ(memFindChar(block, 'c', 5), block + 3);
  EXPECT_EQ(memFindChar(nullptr, 'c', 5), nullptr);
  EXPECT_EQ(memFindText(block, 5, "cd"), block + 3);  // past an embedded NUL
  // Four bytes end at the c, so the match would need a d outside the block.
  EXPECT_EQ(memFindText(block, 4, "cd"), nullptr);
  EXPECT_EQ(memFindText(block, 5, ""), block);
  EXPECT_EQ(memFindTextNoCase(block, 5, "Ab"), block);
  EXPECT_EQ(memFill(nullptr, 0, 3), nullptr);
  EXPECT_EQ(memDuplicate(block, 0), nullptr);
  void* copy = memDuplicate(block, 5);
  EXPECT_EQ(std::memcmp(copy, block, 5), 0);
  copy = memReplaceDuplicate(copy, "xy", 2);
  EXPECT_EQ(std::memcmp(copy, "xy", 2), 0);
  std::free(copy);
}

TEST(BvcNumberText, DigitsBackward) {
  char buffer[32];
  // Digits are written from the last byte towards the front, and the result points to the first of
  // them: 42 starts at end - 2. The longest number here has 20 digits, so 32 bytes are ample.
  char* end = buffer + sizeof buffer - 1;
  EXPECT_STREQ(decimalTextBackward(end, 0), "0");
  EXPECT_STREQ(decimalTextBackward(end, 4294967295u), "4294967295");
  EXPECT_STREQ(hexTextBackward(end, 0xBEEFu, false), "beef");
  EXPECT_STREQ(hexTextBackward(end, 0xBEEFu, true), "BEEF");
  EXPECT_STREQ(decimalTextBackward64(end, 18446744073709551615ull), "18446744073709551615");
  EXPECT_STREQ(hexTextBackward64(end, 0x123456789ABCDEFull, true), "123456789ABCDEF");
  EXPECT_EQ(decimalTextBackward(end, 42), end - 2);
}

// A minimal input stream over a text: peek/get/setState as the text streams offer.
struct TextInput {
  const char* p;
  int state = 0;
  // Going through unsigned char keeps a byte such as 0xFF apart from the -1 that marks the end.
  int peek() const { return *p != '\0' ? static_cast<unsigned char>(*p) : -1; }
  int get() { return *p != '\0' ? static_cast<unsigned char>(*p++) : -1; }
  void setState(int s) { state = s; }
};

TEST(BvcNumberText, ReadsDigitsAfterTheFirst) {
  TextInput in{"234x"};
  // The caller has already taken the first digit and passes it in; the reader appends 234 and
  // leaves the x in the stream.
  EXPECT_EQ(readDecimalDigits(in, '1'), 1234u);
  EXPECT_EQ(in.peek(), 'x');
  EXPECT_EQ(in.state, 0);

  TextInput hex{"fZ"};
  EXPECT_EQ(readHexDigits(hex, 'A'), 0xAFu);
  TextInput big{"FFFFFFFFF"};
  // One digit and nine F's make 37 bits, so a 32-bit sum on the way would lose the top.
  EXPECT_EQ(readHexDigits64(big, '1'), 0x1FFFFFFFFFull);
  TextInput dec{"0000000000"};
  EXPECT_EQ(readDecimalDigits64(dec, '1'), 10000000000ull);

  TextInput bad{"12"};
  // A first character that is no digit fails at once, even though digits follow.
  EXPECT_EQ(readDecimalDigits(bad, 'x'), 0u);
  EXPECT_EQ(bad.state, kDigitsFailState);
  TextInput ended{""};
  // A first character of -1 means the input had ended, which sets a different state from a wrong
  // character.
  EXPECT_EQ(readHexDigits(ended, -1), 0u);
  EXPECT_EQ(ended.state, kDigitsEndState);
}

}  // namespace
}  // namespace BVC
