// Fuzz target of the device lines added to a caller's INF file: any bytes
// either stay as they are or come back with nothing lost, only device lines
// added (and a final line feed).
#include <cstddef>
#include <cstdint>
#include <string>

#include "driver/setup_inf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string hardware_id = "PCI\\VEN_1D9B&DEV_0E41";
  const std::optional<std::string> changed = vemrel::infWithDevice(text, hardware_id);
  if (!changed) return 0;
  const std::string device_line = "\"Brenvo Chronex - Generic Device (" + hardware_id + ")\" = Install," + hardware_id;
  const std::string expected = text.empty() || text.back() == '\n' ? text : text + "\n";
  // Walk both texts line by line; a line of the result that the input lacks
  // at that place must be a device line.
  std::size_t in = 0;
  for (std::size_t out = 0; out < changed->size();) {
    const std::size_t end = changed->find('\n', out);
    if (end == std::string::npos) __builtin_trap();
    const std::string line = changed->substr(out, end + 1 - out);
    out = end + 1;
    if (expected.compare(in, line.size(), line) == 0) {
      in += line.size();
    } else if (line != device_line + "\n" && line != device_line + "\r\n") {
      __builtin_trap();
    }
  }
  if (in != expected.size()) __builtin_trap();
  return 0;
}
