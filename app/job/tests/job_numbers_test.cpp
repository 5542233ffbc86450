// The readers' number reading gives exactly what ParseReal gives.
#include "job/readers/job_numbers.h"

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

}  // namespace
