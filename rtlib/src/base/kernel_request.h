// KernelRequest: the block of eight words exchanged with the kernel-mode
// driver in one device request. Word 0 carries out the device-control code
// of the request number and back the driver's status (0 or an ErrorCode);
// words 1-7 carry the arguments out and the results back. Words are as wide
// as a pointer, so that a word can carry a user address; a status, a code or
// a KernelHandle stays 32-bit inside its word.
#pragma once

#include <bvc/error_code.h>

#include <cstdint>

namespace vemrel {

struct KernelRequest {
  std::uintptr_t words[8] = {};

  std::uint32_t status() const { return static_cast<std::uint32_t>(words[0]); }
};

// Kernel objects are named by 32-bit handles; 0 is none.
using KernelHandle = std::uint32_t;

// Device type 0x9600, function number + 0x900, buffered transfer, any access.
constexpr std::uint32_t deviceControlCode(std::uint32_t number) { return 0x96000000u | ((number + 0x900u) << 2); }
// The request number of a device-control code, or -1 for a code of another device or transfer.
constexpr std::int32_t requestNumberOf(std::uint32_t code) {
  if ((code & 0xFFFF0003u) != 0x96000000u) return -1;
  const std::uint32_t function = (code >> 2) & 0xFFFu;
  return function < 0x900u ? -1 : static_cast<std::int32_t>(function - 0x900u);
}

// Requests of the driver object.
inline constexpr std::uint32_t kRequestResetKernel = 259;
inline constexpr std::uint32_t kRequestActivate = 260;
inline constexpr std::uint32_t kRequestOpen = 263;
inline constexpr std::uint32_t kRequestResetProcess = 265;
inline constexpr std::uint32_t kRequestGetConfig = 266;
inline constexpr std::uint32_t kRequestSetConfig = 267;

}  // namespace vemrel
