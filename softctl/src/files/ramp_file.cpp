// Reading ramp shape 4 from RAMPE.DAT.
#include "files/ramp_file.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

#include "base/command_line.h"
#include "files/library_files.h"
#include "planning/ramp_shapes.h"

namespace tvlink {
namespace {

constexpr int32_t kValuesPerLine = 8;
constexpr int32_t kLines = kRampShapeEntries / kValuesPerLine;

constexpr std::string_view kBlanks = " \t\r";

// The whole numbers at the start of a line, separated by blanks and tabs, up
// to the first token that is no number.
int32_t read_line_numbers(std::string_view line, std::array<int32_t, kValuesPerLine>& values) {
  int32_t count = 0;
  while (count < kValuesPerLine) {
    const std::size_t start = line.find_first_not_of(kBlanks);
    if (start == std::string_view::npos) break;
    line.remove_prefix(start);
    const std::size_t end = std::min(line.find_first_of(kBlanks), line.size());
    if (!parse_whole_decimal(line.substr(0, end), &values[count])) break;
    ++count;
    line.remove_prefix(end);
  }
  return count;
}

// The text without the blank lines at its end.
std::string_view without_trailing_blank_lines(std::string_view text) {
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

int16_t shape_value(int32_t value) {
  return static_cast<int16_t>(std::clamp<int32_t>(value, std::numeric_limits<int16_t>::min(),
                                                  std::numeric_limits<int16_t>::max()));
}

}  // namespace

bool read_ramp_shape(std::string_view text) {
  RampShape& shape = loaded_ramp_shape();
  shape.fill(0);
  std::string_view rest = without_trailing_blank_lines(text);
  int32_t complete_lines = 0;
  bool broken_line = false;
  while (!rest.empty() && complete_lines < kLines) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    std::array<int32_t, kValuesPerLine> values{};
    const int32_t count = read_line_numbers(rest.substr(0, end), values);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    for (int32_t i = 0; i < count; ++i) shape[complete_lines * kValuesPerLine + i] = shape_value(values[i]);
    if (count < kValuesPerLine) {
      broken_line = true;
      break;
    }
    ++complete_lines;
  }
  // A file that ends after whole lines repeats its last line up to the 128th;
  // a short line ends the shape.
  if (!broken_line && complete_lines > 0) {
    for (int32_t row = complete_lines; row < kLines; ++row) {
      std::copy_n(shape.begin() + (complete_lines - 1) * kValuesPerLine, kValuesPerLine,
                  shape.begin() + row * kValuesPerLine);
    }
  }
  const bool usable = shape.front() != 0 || shape.back() != 0;
  std::replace(shape.begin(), shape.end(), int16_t{0}, int16_t{1});
  return usable;
}

bool read_ramp_file(const std::string& folder) {
  const std::optional<std::string> text = read_library_file(library_file_path(folder, kRampFileName));
  if (!text) {
    loaded_ramp_shape().fill(0);
    return false;
  }
  return read_ramp_shape(*text);
}

}  // namespace tvlink
