// Golden-file comparison of the job tests.
#include "job/tests/golden_file.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "job/tests/job_fixture.h"

// Compares whole texts in binary, so line ends count too, and searches for the differing line only
// when they are unequal; TORVIK_UPDATE_GOLDEN set to any value, even 0, writes the file instead.
std::string CompareWithGolden(const std::string& goldenName, const std::string& text) {
  const std::string path = JobTestDataDir() + "golden/" + goldenName;
  if (std::getenv("TORVIK_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(path, std::ios::binary) << text;
    return {};
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) return "golden file missing: " + path;
  std::ostringstream golden;
  golden << file.rdbuf();
  if (golden.str() == text) return {};
  // Name the first line that differs.
  std::istringstream expected(golden.str());
  std::istringstream actual(text);
  std::string expectedLine;
  std::string actualLine;
  for (int line = 1;; ++line) {
    const bool moreExpected = static_cast<bool>(std::getline(expected, expectedLine));
    const bool moreActual = static_cast<bool>(std::getline(actual, actualLine));
    if (!moreExpected && !moreActual) break;
    if (expectedLine != actualLine || moreExpected != moreActual) {
      return path + " line " + std::to_string(line) + ":\n  expected: " + expectedLine + "\n  actual:   " + actualLine;
    }
  }
  // Reached when only the last line feed differs: "a" and "a\n" both read as the one line "a".
  return path + ": differs";
}
