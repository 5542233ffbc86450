// The arguments of a configuration line: the text behind its two command
// characters split at commas and the CR, runs of separators counting as
// one. A value may be hexadecimal where the line allows it: then its last
// character is "H" or "h".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/command_line.h"

namespace tvlink {

class ConfigArguments {
 public:
  explicit ConfigArguments(const CommandLine& line);

  int32_t count() const { return count_; }
  // "" beyond the last argument.
  std::string_view text(int32_t index) const;
  // A decimal number; nullopt when the argument is missing or no number.
  std::optional<int32_t> decimal(int32_t index) const;
  // A decimal or hexadecimal number.
  std::optional<int32_t> value(int32_t index) const;

 private:
  static constexpr int32_t kMaxArguments = CommandLine::kMaxLength / 2 + 1;
  std::array<std::string_view, kMaxArguments> arguments_{};
  int32_t count_ = 0;
};

}  // namespace tvlink
