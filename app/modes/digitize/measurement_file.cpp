// Writing and reading measurement files.
#include "modes/digitize/measurement_file.h"

#include <charconv>
#include <cstdio>
#include <limits>

#include "core/base/file_name_utils.h"
#include "core/base/text_file_io.h"

namespace {

// The longest a file of kMaxGridPoints points can reasonably be: three
// 11-character numbers with their labels and blanks per line, and the header.
constexpr std::size_t kMaxFileSize = static_cast<std::size_t>(kMaxGridPoints) * 48 + 256;

// Reads whitespace-separated tokens the way the file's numbers are laid out.
class TTokens {
 public:
  // Only a view is kept, so the text must outlive the tokens.
  explicit TTokens(std::string_view text) : text_(text) {}

  // The next whole number in the 32-bit range, optionally after a prefix
  // ("X:"); false when there is none.
  bool Number(int32_t& value, std::string_view prefix = {}) {
    SkipBlanks();
    if (text_.substr(pos_, prefix.size()) != prefix) return false;
    // A local position is used so that a failed read consumes nothing but the blanks before the
    // token.
    std::size_t at = pos_ + prefix.size();
    // std::from_chars accepts a minus sign but no plus sign, so a plus is stepped over here. It
    // skips no blanks either, so "X: 5" is refused.
    if (at < text_.size() && text_[at] == '+') ++at;
    int64_t parsed = 0;
    const char* begin = text_.data() + at;
    const char* end = text_.data() + text_.size();
    const auto [next, error] = std::from_chars(begin, end, parsed);
    if (error != std::errc() || parsed < std::numeric_limits<int32_t>::min() ||
        parsed > std::numeric_limits<int32_t>::max()) {
      return false;
    }
    // The number must end at a blank or at the end of the text; "1.5" and "X:5Y:6" both fail here
    // instead of being read in part.
    if (next != end && !IsBlank(*next)) return false;
    value = static_cast<int32_t>(parsed);
    pos_ = static_cast<std::size_t>(next - text_.data());
    return true;
  }

  bool AtEnd() {
    SkipBlanks();
    return pos_ == text_.size();
  }

 private:
  // Counting CR as a blank is what lets LF and CR LF files read alike.
  static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
  void SkipBlanks() {
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::string FormatMeasurementFile(const TMeasurementGrid& grid) {
  std::string text;
  // The longest line is the header: nine numbers of up to 11 characters, eight blanks and the LF
  // make 108 characters, which fits with the terminating zero.
  char line[128];
  std::snprintf(line, sizeof line, "%d %d %d %d %d %d %d %d %d\n", grid.nx, grid.ny, grid.minX, grid.maxX, grid.minY,
                grid.maxY, grid.diffX, grid.diffY, grid.startZ);
  text += line;
  for (int32_t row = 0; row < grid.ny; ++row) {
    // Widened before multiplying, because row times spacing can exceed 32 bits in a grid that was
    // never checked.
    const int64_t y = grid.minY + static_cast<int64_t>(row) * grid.diffY;
    for (int32_t col = 0; col < grid.nx; ++col) {
      const int64_t x = grid.minX + static_cast<int64_t>(col) * grid.diffX;
      std::snprintf(line, sizeof line, "X:%lld Y:%lld Z:%d\n", static_cast<long long>(x), static_cast<long long>(y),
                    grid.At(col, row));
      text += line;
    }
  }
  return text;
}

bool ParseMeasurementFile(std::string_view text, TMeasurementGrid& grid, std::string& problem) {
  TTokens tokens(text);
  TMeasurementGrid read;
  // The order must match the header that FormatMeasurementFile writes, as the numbers carry no
  // labels.
  int32_t* header[] = {&read.nx,   &read.ny,    &read.minX,  &read.maxX,  &read.minY,
                       &read.maxY, &read.diffX, &read.diffY, &read.startZ};
  for (int32_t* value : header) {
    if (!tokens.Number(*value)) {
      problem = "header incomplete";
      return false;
    }
  }
  // Checked before the points are read, so that no count reserves memory.
  problem = GridShapeProblem(read);
  if (!problem.empty()) return false;
  // The shape check has capped nx * ny at kMaxGridPoints, which bounds this allocation whatever
  // the header says.
  read.z.resize(static_cast<std::size_t>(read.nx) * static_cast<std::size_t>(read.ny));
  for (int32_t& z : read.z) {
    // Both are read only to check the line's form; a point's place follows from its position in
    // the file, so the order of the lines matters.
    int32_t x = 0;
    int32_t y = 0;
    if (!tokens.Number(x, "X:") || !tokens.Number(y, "Y:") || !tokens.Number(z, "Z:")) {
      problem = "fewer points than announced, or a malformed point";
      return false;
    }
  }
  // A 2 x 2 header takes exactly four point lines; a fifth, or any other trailing text, ends up
  // here.
  if (!tokens.AtEnd()) {
    problem = "more points than announced";
    return false;
  }
  problem.clear();
  // The caller's grid is first touched here, after every check has passed.
  grid = std::move(read);
  return true;
}

bool SaveMeasurementFile(const std::string& path, const TMeasurementGrid& grid) {
  return SaveTextFile(path, ChangeExt(path, "$$$"), FormatMeasurementFile(grid));
}

bool LoadMeasurementFile(const std::string& path, TMeasurementGrid& grid, std::string& problem) {
  std::FILE* file = OpenForReading(path);
  if (file == nullptr) {
    problem = "cannot open the file";
    return false;
  }
  std::string text;
  char buffer[65536];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    text.append(buffer, got);
    // Tested after each block, so the text held in memory exceeds the cap by at most one buffer
    // before the file is refused.
    if (text.size() > kMaxFileSize) {
      std::fclose(file);
      problem = "too many points";
      return false;
    }
  }
  std::fclose(file);
  return ParseMeasurementFile(text, grid, problem);
}
