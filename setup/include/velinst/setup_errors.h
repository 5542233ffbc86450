// The result codes of the setup program: the kit's category 0x10 codes it
// returns, and how a failing step and a Windows error number join them.
#pragma once

#include <bvc/error_code.h>

#include <cstdint>

namespace velinst {

using BVC::ErrorCode;
using BVC::kErrorSuccess;

inline constexpr ErrorCode BVERROR_UNKNOWN_ERROR_CODE = 0x10010000;
inline constexpr ErrorCode BVERROR_BAD_PARAM = 0x10060000;
inline constexpr ErrorCode BVERROR_BAD_VERSION = 0x10070000;
inline constexpr ErrorCode BVERROR_INTERNAL = 0x10080000;
inline constexpr ErrorCode BVERROR_DRIVER_NOT_OPENED = 0x100b0000;
inline constexpr ErrorCode BVERROR_REGISTRY_FAILURE = 0x10130000;
inline constexpr ErrorCode BVERROR_CANNOT_START_KERNEL = 0x10140000;
inline constexpr ErrorCode BVERROR_CANNOT_STOP_KERNEL = 0x10150000;
inline constexpr ErrorCode BVERROR_ACCESS_DENIED = 0x10160000;
inline constexpr ErrorCode BVERROR_FUNCTION_DENIED = 0x10180000;
inline constexpr ErrorCode BVERROR_DEVICE_ALREADY_USED = 0x10190000;
inline constexpr ErrorCode BVERROR_FILE_NOT_FOUND = 0x101e0000;
inline constexpr ErrorCode BVERROR_FUNCTION_FAILED = 0x10210000;
inline constexpr ErrorCode BVERROR_OPERATION_ABORTED = 0x10220000;
inline constexpr ErrorCode BVERROR_REBOOT_NECESSARY = 0x10240000;

// A lock another process held for the whole wait: the function failed with
// Windows' time-out (1460), 0x102105b4.
constexpr ErrorCode lockGivenUpCode() { return BVC::codeWithSystemError(BVERROR_FUNCTION_FAILED, 1460); }

// The code with the number of the failing step in bits 12-15 and the
// Windows error number (its low 12 bits) below: 0x10142000 | error.
constexpr ErrorCode stepError(ErrorCode code, std::uint32_t step, std::uint32_t windowsError) {
  return BVC::codeWithSystemError(code | (step & 0xF) << 12, windowsError);
}

}  // namespace velinst
