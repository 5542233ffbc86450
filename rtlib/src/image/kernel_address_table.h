// The table of kernel-callable functions: for each, the address of the
// user-mode function in the process and of its kernel-mode counterpart in
// the driver. The relocator redirects calls of the one to the other.
#pragma once

#include <bvc/string.h>
#include <bvc/vector.h>

#include <cstdint>

namespace vemrel {

struct KernelAddressEntry {
  BVC::String name;  // "BV_setEvent"
  std::uint32_t userAddress = 0;
  std::uint32_t kernelAddress = 0;
};

// In insertion order; names are unique.
using KernelAddressTable = BVC::_Vector<KernelAddressEntry>;

}  // namespace vemrel
