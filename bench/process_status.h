// Memory figures of the benchmark's own process, for the memory targets,
// and the host's load that goes with a timing's figures.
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

// The host's load average over the last minute, as /proc/loadavg says it.
inline double HostLoadAverage() {
  double load = 0;
  std::ifstream("/proc/loadavg") >> load;
  return load;
}
