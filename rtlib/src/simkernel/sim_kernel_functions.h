// The simulated kernel's table of kernel-callable functions: the names whose
// kernel-mode counterparts it has, and the registrations of requests 389
// (a name's kernel address) and 468 (a library function's registration).
// Kernel-mode routines of this build are native functions that call the
// library's exports where they are, so a function's kernel address is its
// user address; a name the kernel has no counterpart for answers 0.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/error_codes.h"
#include "base/kernel_request.h"

namespace vemrel {

// True for the name of a function with a kernel-mode counterpart.
bool isKernelCallable(std::string_view name);

// Requests 389 and 468.
ErrorCode serveKernelFunctions(std::uint32_t number, KernelRequest& request);

}  // namespace vemrel
