// Where a comparison is given a null pointer, the result orders the pointers;
// a sign is returned rather than their difference, which would not fit an int.
#pragma once

#include <cstdint>

namespace BVC::detail {

inline int orderPointers(const void* a, const void* b) {
  const auto x = reinterpret_cast<std::uintptr_t>(a);
  const auto y = reinterpret_cast<std::uintptr_t>(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

inline const char* orEmpty(const char* text) { return text != nullptr ? text : ""; }

}  // namespace BVC::detail
