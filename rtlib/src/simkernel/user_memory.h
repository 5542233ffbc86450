// The simulated kernel's access to the caller's memory: every write and read
// through a pointer the caller passed is checked as a kernel probes it, so a
// bad pointer becomes a bad-parameter answer instead of a fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace vemrel {

bool copyToUser(std::uintptr_t address, const void* data, std::size_t size);
// The whole range may be read / written, checked without touching it.
bool userRangeReadable(std::uintptr_t address, std::size_t size);
bool userRangeWritable(std::uintptr_t address, std::size_t size);
bool copyFromUser(void* data, std::uintptr_t address, std::size_t size);
// The NUL-terminated text at address, nullopt when it cannot be read or is
// longer than max_length.
std::optional<std::string> readUserText(std::uintptr_t address, std::size_t max_length);

}  // namespace vemrel
