// Fuzz target of the registry's hive-file reader: any bytes must be read
// without a fault, and what was read must come back unchanged through a
// write and a second read, without a complaint.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "registry/registry_text_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace platform::registry_detail;
  std::vector<platform::RegFileProblem> problems;
  RegTreeKey first;
  ParseHive(std::string_view(reinterpret_cast<const char*>(data), size), first, problems);
  const std::string written = FormatHive(first, "HKEY_CURRENT_USER");

  problems.clear();
  RegTreeKey second;
  ParseHive(written, second, problems);
  if (!problems.empty()) {
    std::fprintf(stderr, "a written hive reads back with a problem on line %d: %s\n", problems[0].line,
                 problems[0].reason.c_str());
    std::abort();
  }
  if (FormatHive(second, "HKEY_CURRENT_USER") != written) {
    std::fprintf(stderr, "a written hive reads back differently\n");
    std::abort();
  }
  return 0;
}
