// Fuzz target of the file-version reader: any bytes taken as a PE image, and
// as a version resource, must be read without a fault and without reading
// outside them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/file_version.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)platform::FileVersionOfImage(bytes);
  // The same bytes also taken as a version resource of its own.
  (void)platform::VersionStringOfResource(bytes, "CompanyName");
  return 0;
}
