// ErrorCode: the 32-bit result code of the real-time kit (category in bits
// 24-29, index in 16-23, sub-code or step in 12-15, an operating-system error
// in the low bits with its top two bits in 30-31).
#pragma once

#include <cstdint>

namespace BVC {

using ErrorCode = std::uint32_t;

inline constexpr ErrorCode kErrorSuccess = 0;
// Category of internal errors: processor exceptions and failed reservations.
inline constexpr ErrorCode kErrorInternal = 0x10080000;

// The failure's constant combined with the system's error number: the low 16
// bits and the severity bits, or only the low 12 bits when the constant
// carries a step number in bits 12-15.
constexpr ErrorCode codeWithSystemError(ErrorCode constant, std::uint32_t system_error) {
  const std::uint32_t mask = (constant & 0xF000u) != 0 ? 0xC0000FFFu : 0xC000FFFFu;
  return constant | (system_error & mask);
}

}  // namespace BVC
