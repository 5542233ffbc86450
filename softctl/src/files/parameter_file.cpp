// Reading and writing the parameter file's text.
#include "files/parameter_file.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

#include "base/axis_setup.h"
#include "base/command_line.h"
#include "base/controller_params.h"
#include "base/homing_settings.h"
#include "base/setup_ranges.h"
#include "base/speed_rows.h"
#include "files/library_files.h"
#include "files/parameter_file_check.h"
#include "io/signal_table.h"
#include "link/controller_errors.h"
#include "steps/step_memory.h"

namespace tvlink {
namespace {

// The reader takes a line in pieces of at most this many characters.
constexpr std::size_t kLinePieceLength = 89;
// Characters of a comment line that fills a short file up, CR LF not counted.
constexpr std::size_t kFillLineLength = 80;
constexpr int32_t kMaxPort = 0xFFFF;

// Homing settings refer to speed rows by index, so a file value outside the row table is refused.
constexpr ValueRange kRowIndex{0, kSpeedRowCount - 1};

// Empty until a load sets it; write_parameter_file then falls back to the library folder.
std::string g_parameter_directory;

// strtok over one line: skips leading separators, ends a token at the next
// one and continues after it.
class LineTokens {
 public:
  // Holds a view, not a copy: the line must outlive the tokens taken from it.
  explicit LineTokens(std::string_view line) : rest_(line) {}
  // The separators may change from call to call. For "S3=500,45" the set " =\t" yields "S3", then
  // " ,\t" yields "500" and "45".
  std::optional<std::string_view> next(std::string_view separators) {
    // A run of separators counts as one, so an empty field holds no place: "1,,5" gives two
    // numbers, with 5 as the second.
    const std::size_t start = rest_.find_first_not_of(separators);
    if (start == std::string_view::npos) {
      rest_ = {};
      return std::nullopt;
    }
    rest_.remove_prefix(start);
    const std::size_t end = rest_.find_first_of(separators);
    const std::string_view token = rest_.substr(0, end);
    // The separator that ended the token is dropped with it; at the end of the line nothing is
    // left and the next call returns nullopt.
    rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
    return token;
  }

 private:
  std::string_view rest_;
};

// The line feed is not among the separators, so the last token of a line still carries it and
// would not parse as a number.
std::string_view without_line_end(std::string_view token) {
  while (!token.empty() && (token.back() == '\n' || token.back() == '\r')) token.remove_suffix(1);
  return token;
}

std::optional<int32_t> decimal_token(std::optional<std::string_view> token) {
  int32_t value = 0;
  if (!token || !parse_whole_decimal(without_line_end(*token), &value)) return std::nullopt;
  return value;
}

// Up to count numbers separated by the separators; stops at the first token
// that is no number.
template <std::size_t N>
int32_t read_numbers(LineTokens& tokens, std::string_view separators, std::array<int32_t, N>& values) {
  int32_t count = 0;
  while (count < static_cast<int32_t>(N)) {
    const std::optional<int32_t> value = decimal_token(tokens.next(separators));
    if (!value) break;
    values[count++] = *value;
  }
  return count;
}

// Checks just the values that were read. The callers run it before they store anything, so one bad
// number rejects the whole line rather than half of it.
template <std::size_t N>
bool all_within(const std::array<int32_t, N>& values, int32_t count, const std::array<ValueRange, N>& ranges) {
  for (int32_t i = 0; i < count; ++i) {
    if (!ranges[i].contains(values[i])) return false;
  }
  return true;
}

// Stores the number without a range check; clamp_named_parameters brings it into its limits once
// the whole text is read.
void read_named_value(int32_t index, LineTokens& tokens) {
  const std::optional<int32_t> value = decimal_token(tokens.next(" =\t"));
  if (value) named_parameter(index).value = *value;
}

void read_speed_row(int32_t index, LineTokens& tokens) {
  std::array<int32_t, 2> values{};
  const int32_t count = read_numbers(tokens, " ,\t", values);
  if (count == 0 || !valid_speed_row(index) || !all_within(values, count, {kSpeedRange, kCornerAngleRange})) return;
  speed_row(index).speed = values[0];
  // The angle is optional: "S3=500" changes the speed and keeps the row's angle.
  if (count > 1) set_corner_angle(index, values[1]);
}

void read_axis(int32_t index, LineTokens& tokens) {
  std::array<int32_t, 4> values{};
  const int32_t count = read_numbers(tokens, " ,\t", values);
  if (count == 0 || index < 0 || index >= kAxisCount ||
      !all_within(values, count, {kNumeratorRange, kDenominatorRange, kBacklashRange, kFlagRange})) {
    return;
  }
  AxisSetup& axis = axis_setup(index);
  // The fields stand in the order of the numbers on the line and of the ranges checked above; the
  // three lists must change together. A shorter line sets the leading fields and keeps the rest,
  // so "A1=400,5" leaves backlash and direction alone.
  int32_t* fields[] = {&axis.resolution_numerator, &axis.resolution_denominator, &axis.backlash_steps,
                       &axis.direction_logic};
  for (int32_t i = 0; i < count; ++i) *fields[i] = values[i];
}

void read_homing(int32_t index, LineTokens& tokens) {
  std::array<int32_t, 5> values{};
  const int32_t count = read_numbers(tokens, " ,\t", values);
  if (count == 0 || index < 0 || index >= kAxisCount ||
      !all_within(values, count, {kRowIndex, kRowIndex, kRowIndex, kFlagRange, kReferenceOffsetRange})) {
    return;
  }
  HomingSettings& homing = homing_settings(index);
  // The same pairing by position as in read_axis: three speed rows, direction, offset.
  int32_t* fields[] = {&homing.speed_rows[0], &homing.speed_rows[1], &homing.speed_rows[2], &homing.direction_flag,
                       &homing.reference_offset};
  for (int32_t i = 0; i < count; ++i) *fields[i] = values[i];
}

// A port written "378h" is hexadecimal, else decimal.
std::optional<int32_t> port_token(std::optional<std::string_view> token) {
  if (!token) return std::nullopt;
  const std::string_view text = without_line_end(*token);
  if (!text.empty() && (text.back() == 'H' || text.back() == 'h')) {
    const uint32_t port = parse_hex(text.substr(0, text.size() - 1));
    // Compared while still unsigned, since a large value could turn negative in the cast. "378h"
    // passes as 888.
    if (port > static_cast<uint32_t>(kMaxPort)) return std::nullopt;
    return static_cast<int32_t>(port);
  }
  return decimal_token(text);
}

void read_signal(bool output, int32_t index, LineTokens& tokens) {
  if (index < 0 || index >= kSignalCount) return;
  const std::optional<int32_t> port = port_token(tokens.next(" ,\t"));
  // A decimal port can be negative or too large, as port_token limits the hexadecimal form alone.
  if (!port || *port < 0 || *port > kMaxPort) return;
  const std::optional<int32_t> bit = decimal_token(tokens.next(",\r"));
  const std::optional<int32_t> inverted = decimal_token(tokens.next(",\r"));
  // Unlike the axis and homing lines, a signal line needs all of its values; with one missing or
  // out of range the old definition stays.
  if (!bit || !inverted || !kPortBitRange.contains(*bit) || !kFlagRange.contains(*inverted)) return;
  if (output) {
    define_output(index, static_cast<uint32_t>(*port), *bit, *inverted != 0);
  } else {
    define_input(index, static_cast<uint32_t>(*port), *bit, *inverted != 0);
  }
}

std::optional<int32_t> named_parameter_index(std::string_view key) {
  for (int32_t i = 0; i < kNamedParameterCount; ++i) {
    if (key == named_parameter(i).key) return i;
  }
  return std::nullopt;
}

void read_line(std::string_view line) {
  LineTokens tokens(line);
  const std::optional<std::string_view> first = tokens.next(" =\t");
  // A token has at least one character, so front() is valid here. A blank line shows up as a token
  // that starts with its line feed, and '*' marks a comment.
  if (!first || first->front() == '\n' || first->front() == '*') return;
  std::string key(without_line_end(*first));
  // Keys match in either case. Only the ASCII letters are mapped, so the result does not depend on
  // the locale.
  std::transform(key.begin(), key.end(), key.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  // Named keys are tried first because they may begin with the same letters as the indexed ones.
  if (const std::optional<int32_t> named = named_parameter_index(key)) {
    read_named_value(*named, tokens);
    return;
  }
  if (key.size() < 2) return;
  int32_t index = 0;
  // Everything after the letter must be a number, so "S12" gives row 12 while "SX" is ignored.
  // Each reader checks the index against its own table.
  if (!parse_whole_decimal(std::string_view(key).substr(1), &index)) return;
  switch (key[0]) {
    case 'S': read_speed_row(index, tokens); break;
    case 'A': read_axis(index, tokens); break;
    case 'R': read_homing(index, tokens); break;
    case 'I': read_signal(false, index, tokens); break;
    case 'Q': read_signal(true, index, tokens); break;
    default: break;
  }
}

// Covers every named parameter, including those the text did not mention.
void clamp_named_parameters() {
  for (int32_t i = 0; i < kNamedParameterCount; ++i) {
    NamedParameter& parameter = named_parameter(i);
    parameter.value = std::clamp(parameter.value, parameter.minimum, parameter.maximum);
  }
}

// The line end is added outside the buffer, so even a line cut at 95 characters stays a line of
// its own.
void append_line(std::string& text, const char* pattern, auto... values) {
  char line[96];
  std::snprintf(line, sizeof line, pattern, values...);
  text += line;
  text += "\r\n";
}

// Signals without a definition get no line. Port 0x378, bit 3, not inverted, as input 5 gives
// "I5=378h,3,0"; the 'h' is what makes port_token read it back as hexadecimal.
void append_signals(std::string& text, char letter, bool (*definition_of)(int32_t, SignalDefinition*)) {
  for (int32_t n = 0; n < kSignalCount; ++n) {
    SignalDefinition definition;
    if (!definition_of(n, &definition)) continue;
    append_line(text, "%c%d=%03Xh,%d,%d", letter, static_cast<int>(n), static_cast<unsigned>(definition.port),
                static_cast<int>(definition.bit), definition.inverted ? 1 : 0);
  }
}

// The check of the next start takes a file shorter than its minimum for a
// damaged one and restores the backup: comment lines fill a short text up.
void fill_to_minimum_length(std::string& text) {
  // The line end may overshoot the minimum by up to two bytes. From 1700 bytes, 80 stars and CR LF
  // make 1782, then 17 stars and CR LF make 1801, which is above 1799.
  while (text.size() < kMinimumParameterFileBytes) {
    const std::size_t missing = kMinimumParameterFileBytes - text.size();
    text.append(std::clamp<std::size_t>(missing, 1, kFillLineLength), '*');
    text += "\r\n";
  }
}

}  // namespace

void read_parameter_file(std::string_view text) {
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Read as text: a CR before an LF is no part of the line.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    line.push_back(c);
    // A line longer than kLinePieceLength is split, and each piece is parsed as if it were a line
    // of its own.
    if (c == '\n' || line.size() == kLinePieceLength) {
      read_line(line);
      line.clear();
    }
  }
  // The last line may lack its line feed.
  if (!line.empty()) read_line(line);
  clamp_named_parameters();
}

// Each pattern here must give what the matching reader accepts, with the same letter, field order
// and separators, or a saved value is lost at the next load.
std::string parameter_file_text() {
  std::string text;
  for (int32_t i = 0; i < kNamedParameterCount; ++i) {
    const NamedParameter& parameter = named_parameter(i);
    append_line(text, "%s=%ld", parameter.key, static_cast<long>(parameter.value));
  }
  for (int32_t row = 0; row < kSpeedRowCount; ++row) {
    append_line(text, "S%d=%ld,%d", static_cast<int>(row), static_cast<long>(speed_row(row).speed),
                static_cast<int>(speed_row(row).corner_angle_degrees));
  }
  for (int axis = 0; axis < kAxisCount; ++axis) {
    const AxisSetup& setup = axis_setup(axis);
    append_line(text, "A%d=%ld,%ld,%d,%d", axis, static_cast<long>(setup.resolution_numerator),
                static_cast<long>(setup.resolution_denominator), static_cast<int>(setup.backlash_steps),
                static_cast<int>(setup.direction_logic));
  }
  for (int axis = 0; axis < kAxisCount; ++axis) {
    const HomingSettings& homing = homing_settings(axis);
    append_line(text, "R%d=%d,%d,%d,%d,%ld", axis, static_cast<int>(homing.speed_rows[0]),
                static_cast<int>(homing.speed_rows[1]), static_cast<int>(homing.speed_rows[2]),
                static_cast<int>(homing.direction_flag), static_cast<long>(homing.reference_offset));
  }
  append_signals(text, 'I', get_input_definition);
  append_signals(text, 'Q', get_output_definition);
  // Must come last, as it measures the finished text.
  fill_to_minimum_length(text);
  return text;
}

const std::string& parameter_directory() { return g_parameter_directory; }

void set_parameter_directory(const std::string& folder) { g_parameter_directory = folder; }

bool write_parameter_file() {
  // One branch gives a reference and the other a temporary, so the conditional makes a new string,
  // which the const reference keeps alive until the function returns.
  const std::string& folder = parameter_directory().empty() ? library_folder() : parameter_directory();
  const bool written = replace_library_file(library_file_path(folder, kParameterFileName),
                                            library_file_path(folder, kParameterFileTemporaryName),
                                            parameter_file_text());
  if (!written) controller_error(kErrorParameterFileWrite);
  return written;
}

}  // namespace tvlink
