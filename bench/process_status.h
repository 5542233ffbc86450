// Memory figures of the benchmark's own process, for the memory targets.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

// A value of /proc/self/status in bytes ("VmHWM" peak, "VmRSS" now); 0 when absent.
inline int64_t StatusBytes(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string name;
  int64_t kib = 0;
  while (status >> name) {
    if (name == std::string(key) + ":") {
      status >> kib;
      return kib * 1024;
    }
    status.ignore(256, '\n');
  }
  return 0;
}
