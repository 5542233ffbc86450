// Tests of the number parsers: strtol rules, clamping, keys and text ends.
#include <bvc/number_parse.h>

#include <gtest/gtest.h>

#include <cstdint>

namespace BVC {
namespace {

// Runs the parsers over fixed texts and compares the values and, for the signed 32-bit one, also
// where reading ended. The table covers base detection, clamping, rejected bases and texts without
// digits; the tests after it turn to unsigned and 64-bit limits, then to numbers found behind a
// key or at the end of a text. In that last group the final argument is what comes back when no
// number is found.
TEST(BvcNumberParse, SignedThirtyTwoBit) {
  const struct {
    const char* text;
    int base;
    std::int32_t value;
    int consumed;  // characters taken; 0 when no digit was read
  } cases[] = {
      {"  -0x1A", 0, -26, 7},
      {"9999999999", 10, 0x7FFFFFFF, 10},
      {"-9999999999", 10, INT32_MIN, 11},
      {"-2147483648", 10, INT32_MIN, 11},
      {"017", 0, 15, 3},
      {"0x", 0, 0, 1},  // "0" is the number, "x" is not taken
      {"ff", 16, 255, 2},
      {"0XfF", 16, 255, 4},
      {"z", 36, 35, 1},
      {"+12ab", 10, 12, 3},
      {"  ", 10, 0, 0},
      {"-", 10, 0, 0},
      {"12", 1, 0, 0},
      {"12", 37, 0, 0},
      {"99999999999999999999999", 10, 0x7FFFFFFF, 23},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const char* end = nullptr;
    EXPECT_EQ(strToNumber(c.text, &end, c.base), c.value);
    // Leading spaces, sign and prefix count as taken: "  -0x1A" gives 2 + 1 + 2 + 2 = 7. Without a
    // digit, end goes back to the very start, before the spaces.
    EXPECT_EQ(end - c.text, c.consumed);
  }
  EXPECT_EQ(strToNumber(nullptr, nullptr, 10), 0);
}

TEST(BvcNumberParse, UnsignedAndSixtyFourBit) {
  EXPECT_EQ(strToUnsigned("4294967295", nullptr, 10), 0xFFFFFFFFu);
  EXPECT_EQ(strToUnsigned("4294967296", nullptr, 10), 0xFFFFFFFFu);
  EXPECT_EQ(strToUnsigned("-1", nullptr, 10), 0xFFFFFFFFu);  // as strtoul: negated
  // A clamped value is not negated afterwards; that would give 1.
  EXPECT_EQ(strToUnsigned("-99999999999", nullptr, 10), 0xFFFFFFFFu);
  EXPECT_EQ(strToInt64("-9223372036854775808", nullptr, 10), INT64_MIN);
  EXPECT_EQ(strToInt64("9223372036854775808", nullptr, 10), INT64_MAX);
  EXPECT_EQ(strToUnsigned64("0xFFFFFFFFFFFFFFFF", nullptr, 0), UINT64_MAX);
  EXPECT_EQ(strToUnsigned64("0x1FFFFFFFFFFFFFFFF", nullptr, 0), UINT64_MAX);
  EXPECT_EQ(strToUnsigned64("123456789012", nullptr, 10), 123456789012ull);
}

TEST(BvcNumberParse, NumbersAfterKeysAndAtTheEnd) {
  // The key is found whatever its case, and the digits must follow it directly.
  EXPECT_EQ(intAfterText("Port=com3", "COM", 1), 3);
  EXPECT_EQ(intAfterText("Port=COM", "COM", 7), 7);
  EXPECT_EQ(intAfterText("speed -5", "speed ", 7), 7);  // a sign is not a digit
  EXPECT_EQ(intAfterText("abc 42 x", nullptr, 7), 42);
  EXPECT_EQ(intAfterText(nullptr, "x", 7), 7);
  EXPECT_EQ(hexAfterText("IRQ=0a", "irq=", 0), 10u);
  EXPECT_EQ(hexAfterText("base 3F8", nullptr, 0), 0xBAu);  // "ba" are the first hex digits
  EXPECT_EQ(intAtEnd("LPT", -1), -1);
  EXPECT_EQ(intAtEnd("COM12", -1), 12);
  EXPECT_EQ(intAtEnd("", -1), -1);
  EXPECT_EQ(hexAtEnd("PORT378", 0), 0x378u);
  EXPECT_EQ(hexAtEnd("xyz", 5), 5u);
}

}  // namespace
}  // namespace BVC
