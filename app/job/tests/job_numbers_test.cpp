// The readers' number reading gives exactly what ParseReal gives, and a DIN/ISO
// word read in one scan what it gives read in full.
#include "job/readers/job_numbers.h"

#include "job/readers/din_line_decode.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>

namespace {

void ExpectSameAsParseReal(const std::string& text) {
  // Bits, not values: -0.0 must stay -0.0 and 0.0 stay 0.0.
  EXPECT_EQ(std::bit_cast<uint64_t>(ParseJobReal(text)), std::bit_cast<uint64_t>(ParseReal(text))) << '"' << text << '"';
}

TEST(JobNumbersTest, EdgeCasesReadAsParseRealReadsThem) {
  for (const char* text : {"", "-", "+", ".", "-.", "..5", "5.", ".5", "-0", "+0.0", "1-2", "12.34.5", "+7", "-12.5",
                           "0.1", "0.3", "123456789012345", "1234567890123456", "12345678901234.56",
                           "9007199254740993", "000000000000000001", "3.141592653589793", "-0.000000000000001",
                           "99999999999999.9", "1e5", "2,5"}) {
    ExpectSameAsParseReal(text);
  }
}

TEST(JobNumbersTest, RandomNumberTokensReadAsParseRealReadsThem) {
  std::mt19937 random(38);
  const std::string alphabet = "0123456789012345678901234567890123456789.-+";
  for (int i = 0; i < 200000; ++i) {
    std::string text;
    const int length = static_cast<int>(random() % 20);
    for (int n = 0; n < length; ++n) text += alphabet[random() % alphabet.size()];
    ExpectSameAsParseReal(text);
  }
}

// A word read in one scan has the values of one read in full: the DIN/ISO
// program line decoded either way is the same.
void ExpectDinWordAsInFull(const std::string& line) {
  TDinWordValue fast{};
  TDinWordValue full{};
  DecodeDinWord(line, 0, fast);
  DecodeDinWordInFull(line, 0, full);
  EXPECT_EQ(fast.letter, full.letter) << line;
  EXPECT_EQ(fast.digit, full.digit) << line;
  EXPECT_EQ(fast.intValue, full.intValue) << line;
  EXPECT_EQ(std::bit_cast<uint64_t>(fast.realValue), std::bit_cast<uint64_t>(full.realValue)) << line;
}

TEST(JobNumbersTest, DinWordsReadInOneScanAsInFull) {
  for (const char* line : {"X", "X-", "X+", "X.", "X-0", "X+0.0", "X5.", "X-.5", "M70.1", "M-70.1", "M70.15", "X1.1.1",
                           "X1,5", "X1.5,3", "X123456789", "X1234567890", "X-123456789.123456", "X12345.6789012345",
                           "X0.1234567890123456", "X1234567890123456789", "X12345678901234567890", "X1-2", "X1 Y2",
                           "X1Y2", "M2147483647", "M-2147483648.1", "X007.5", "X0.30000000000000004"}) {
    ExpectDinWordAsInFull(line);
  }
  std::mt19937 random(45);
  const std::string alphabet = "0123456789012345678901234567890123456789.-+, Y1";
  for (int i = 0; i < 200000; ++i) {
    std::string line = "X";
    const int length = static_cast<int>(random() % 24);
    for (int n = 0; n < length; ++n) line += alphabet[random() % alphabet.size()];
    ExpectDinWordAsInFull(line);
  }
}

}  // namespace
