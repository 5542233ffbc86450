// Splitting and reading the arguments of configuration lines.
#include "modes/config/config_arguments.h"

namespace tvlink {

// Splits a configuration line into views of its text, which the readers then convert on request.
// The views copy nothing, so the line must outlive this object and stay unchanged. An empty
// argument keeps no place: "#G5,,70" yields "5" and "70".
ConfigArguments::ConfigArguments(const CommandLine& line) {
  const std::string_view text = line.view();
  std::size_t pos = text.size() < 2 ? text.size() : 2;
  while (pos < text.size() && count_ < kMaxArguments) {
    const std::size_t start = text.find_first_not_of(",\r", pos);
    if (start == std::string_view::npos) break;
    std::size_t end = text.find_first_of(",\r", start);
    if (end == std::string_view::npos) end = text.size();
    arguments_[count_++] = text.substr(start, end - start);
    pos = end;
  }
}

std::string_view ConfigArguments::text(int32_t index) const {
  return index >= 0 && index < count_ ? arguments_[index] : std::string_view();
}

std::optional<int32_t> ConfigArguments::decimal(int32_t index) const {
  int32_t number = 0;
  if (!parse_whole_decimal(text(index), &number)) return std::nullopt;
  return number;
}

std::optional<int32_t> ConfigArguments::value(int32_t index) const {
  const std::string_view argument = text(index);
  // A lone "H" has no digits and goes to the decimal reader; "1FH" is read as hexadecimal 1F,
  // which is 31.
  if (argument.size() > 1 && (argument.back() == 'H' || argument.back() == 'h')) {
    return static_cast<int32_t>(parse_hex(argument.substr(0, argument.size() - 1)));
  }
  return decimal(index);
}

}  // namespace tvlink
