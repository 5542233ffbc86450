// Whether the benchmark program runs as a check rather than to measure: the
// test command runs every benchmark program once, briefly, with
// TORVIK_BENCH_QUICK=1 (bench/CMakeLists.txt), to see that each benchmark
// runs and measures. A program whose runs take long by their own sizes,
// durations or rounds registers small ones then; its figures come from a
// full run.
#pragma once

#include <cstdlib>
#include <cstring>

inline bool QuickBenchRun() {
  const char* quick = std::getenv("TORVIK_BENCH_QUICK");
  return quick != nullptr && std::strcmp(quick, "1") == 0;
}
