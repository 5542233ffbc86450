// The checks of a probe program that the library's tests run: what does not
// hold is printed to stderr and counted, and the program ends with
// "<n> failures" on stdout and its exit status says whether there were any.
#pragma once

#include <cstdio>
#include <string>

namespace probe {

inline int g_failures = 0;

inline void expect(bool holds, const std::string& what) {
  if (holds) return;
  std::fprintf(stderr, "%s\n", what.c_str());
  ++g_failures;
}

// Prints the count; the program's exit status.
inline int failures() {
  std::printf("%d failures\n", g_failures);
  return g_failures == 0 ? 0 : 1;
}

}  // namespace probe
