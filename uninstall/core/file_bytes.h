// A whole file read by its Windows path, for the language files and libraries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace retrax {

// nullopt when the file cannot be opened or holds more than max_bytes.
std::optional<std::string> readFileBytes(std::string_view path, uint64_t max_bytes);

}  // namespace retrax
