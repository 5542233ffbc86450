// Comparison of a produced text with its golden file.
#include "support/golden_file.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace torvik_test {
namespace {

bool UpdateRequested() {
  const char* update = std::getenv("TORVIK_UPDATE_GOLDEN");
  return update != nullptr && std::string_view(update) == "1";
}

// Splits at LF; a CR before the LF stays part of the line, so a line-end
// difference shows as a difference.
std::string LineAt(std::string_view text, size_t& pos, bool& present) {
  // Tells an empty line from the end of the text, as both return an empty string.
  present = pos < text.size();
  if (!present) return {};
  const size_t end = text.find('\n', pos);
  std::string line(text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
  // Steps past the LF: "a\nb" gives "a" and pos 2, then "b" and pos 3, and the next call finds
  // nothing.
  pos = end == std::string_view::npos ? text.size() : end + 1;
  return line;
}

}  // namespace

std::string CompareWithGolden(const std::filesystem::path& goldenPath, std::string_view text) {
  // An update returns before any comparison, so the test passes with whatever text it produced.
  if (UpdateRequested()) {
    std::filesystem::create_directories(goldenPath.parent_path());
    std::ofstream(goldenPath, std::ios::binary) << text;
    return {};
  }
  std::ifstream file(goldenPath, std::ios::binary);
  if (!file) return "golden file missing: " + goldenPath.string() + " (TORVIK_UPDATE_GOLDEN=1 writes it)";
  std::ostringstream stored;
  stored << file.rdbuf();
  const std::string golden = stored.str();
  if (golden == text) return {};

  size_t expectedPos = 0;
  size_t actualPos = 0;
  for (int line = 1;; ++line) {
    bool moreExpected = false;
    bool moreActual = false;
    const std::string expected = LineAt(golden, expectedPos, moreExpected);
    const std::string actual = LineAt(text, actualPos, moreActual);
    if (!moreExpected && !moreActual) break;
    if (expected != actual || moreExpected != moreActual) {
      return goldenPath.string() + " line " + std::to_string(line) + ":\n  expected: " +
             (moreExpected ? expected : "<end of file>") + "\n  actual:   " + (moreActual ? actual : "<end of text>");
    }
  }
  // Reached for texts such as "a\n" and "a": the bytes differ, yet both split into the same lines,
  // as the last LF is not part of one.
  return goldenPath.string() + ": differs only after the last line end";
}

}  // namespace torvik_test
