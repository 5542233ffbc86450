// Fuzz target of the file-version reader: any bytes taken as a PE image must
// be read without a fault and without reading outside them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/file_version.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)platform::FileVersionOfImage(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
