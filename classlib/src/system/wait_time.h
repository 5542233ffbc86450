// Waits in the library's 100-ns units, turned into the milliseconds of a
// system wait: 0 waits for ever, 1..9999 become 0 ms (a poll).
#pragma once

#include <cstdint>

#include "platform/named_objects.h"

namespace BVC::detail {

inline std::uint32_t waitMilliseconds(std::uint32_t time) {
  return time == 0 ? platform::kInfiniteWait : time / 10000;
}

// Where the library reports failures of its system objects from.
inline constexpr char kThreadSource[] = "..\\..\\src\\cpl\\thread";

}  // namespace BVC::detail
