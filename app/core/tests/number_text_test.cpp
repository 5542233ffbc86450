// Number reading of the job readers: atof/atol semantics in any locale.
#include <gtest/gtest.h>

#include <clocale>
#include <limits>

#include "core/base/number_text.h"

namespace {

TEST(NumberTextTest, ReadsTheLeadingNumberLikeTheCLibrary) {
  // Reading stops at the first character that no longer fits, so "1-2" gives 1, and text without a
  // leading number gives 0. 4294967296 is exact as a double but clamps to the largest int32_t.
  struct {
    const char* text;
    double real;
    int32_t integer;
  } const cases[] = {
      {"1.5", 1.5, 1},     {"-2.75", -2.75, -2}, {"+.5", 0.5, 0},    {"1-2", 1.0, 1},      {"12.7", 12.7, 12},
      {"--5", 0.0, 0},     {".", 0.0, 0},        {"", 0.0, 0},       {"5.", 5.0, 5},       {"1.2.3", 1.2, 1},
      {"007", 7.0, 7},     {"-0", 0.0, 0},       {"4294967296", 4294967296.0, std::numeric_limits<int32_t>::max()},
      {"-99999999999", -99999999999.0, std::numeric_limits<int32_t>::min()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(ParseReal(c.text), c.real);
    EXPECT_EQ(ParseInteger(c.text), c.integer);
  }
}

TEST(NumberTextTest, AGermanLocaleStillReadsTheDecimalPoint) {
  // setlocale returns null and changes nothing when a name is not installed, hence the second
  // spelling.
  const char* german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  if (german == nullptr) german = std::setlocale(LC_NUMERIC, "de_DE");
  EXPECT_DOUBLE_EQ(ParseReal("1.5"), 1.5);
  // The locale is process-wide, so it is put back before GTEST_SKIP leaves the test.
  std::setlocale(LC_NUMERIC, "C");
  if (german == nullptr) GTEST_SKIP() << "no German locale installed; the reading was checked in C only";
}

// Fractions are cut toward zero. A plain cast of 1e12 or NaN to int32_t would be undefined
// behaviour.
TEST(NumberTextTest, TruncationSaturates) {
  EXPECT_EQ(TruncateToInt32(-2.9), -2);
  EXPECT_EQ(TruncateToInt32(1e12), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(TruncateToInt32(-1e12), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(TruncateToInt32(std::numeric_limits<double>::quiet_NaN()), 0);
}

}  // namespace
