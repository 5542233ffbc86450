// Processor exceptions on purpose, for the tests of the guard and of the
// class library's threads; the sanitizers must not catch them first.
#pragma once

#include <cstdint>

namespace fault_triggers {

// An access violation at the given (unmapped) address.
__attribute__((noinline, no_sanitize("address", "thread", "undefined"))) inline void WriteTo(std::uintptr_t address) {
  *reinterpret_cast<volatile int*>(address) = 1;
}

// An integer division by zero (SIGFPE on x86).
__attribute__((noinline, no_sanitize("address", "thread", "undefined"))) inline int Divide(int dividend, int divisor) {
  volatile int a = dividend;
  volatile int b = divisor;
  volatile int quotient = a / b;  // stored, so no caller can drop the division with an unused result
  return quotient;
}

}  // namespace fault_triggers
