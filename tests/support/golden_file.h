// Comparison of a produced text with its golden file. With the environment
// variable TORVIK_UPDATE_GOLDEN=1 the golden file is (re)written instead.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace torvik_test {

// Empty when `text` equals the file at `goldenPath` byte for byte; otherwise a
// message naming the file and the first line that differs (or that the file
// is missing). Rewrites the file when updating is requested.
std::string CompareWithGolden(const std::filesystem::path& goldenPath, std::string_view text);

}  // namespace torvik_test

// Fails the current test (without ending it) when `text` differs from the golden file.
#define EXPECT_GOLDEN(goldenPath, text)                                              \
  do {                                                                               \
    const std::string goldenDiff_ = ::torvik_test::CompareWithGolden((goldenPath), (text)); \
    EXPECT_TRUE(goldenDiff_.empty()) << goldenDiff_;                                 \
  } while (false)
