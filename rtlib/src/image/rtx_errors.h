// Error codes of the preparation of kernel code (category 0x18) and the
// source name under which the relocator reports on the trace channel.
#pragma once

#include <bvc/error_code.h>

namespace vemrel {

inline constexpr BVC::ErrorCode BVERROR_RTX_TOO_MANY_FUNCTIONS = 0x18000000;
inline constexpr BVC::ErrorCode BVERROR_CANNOT_EXECUTE_RTX_CALL = 0x18010000;
inline constexpr BVC::ErrorCode BVERROR_CANNOT_PREPARE_RTX = 0x18020000;
inline constexpr BVC::ErrorCode BVERROR_RTX_BAD_SYSTEM_CALL = 0x18030000;
inline constexpr BVC::ErrorCode BVERROR_CANNOT_LOAD_KERNEL = 0x18040000;
inline constexpr BVC::ErrorCode BVERROR_CANNOT_RELOCATE_KERNEL = 0x18050000;

inline constexpr char kRelocatorSource[] = "..\\..\\src\\krnl3lib\\rtxreloc";

}  // namespace vemrel
