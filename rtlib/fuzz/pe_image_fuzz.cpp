// Fuzz target of the PE reader: any bytes taken as a 32-bit image are loaded
// or refused without a fault and without a read or write outside the bytes
// or the image; of a loaded image the exports are looked up and the imports
// resolved (some to an address, which is written into the image).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "image/pe_file.h"

namespace {

class ResolvingImage : public vemrel::PeExeFile {
 public:
  std::uint32_t resolveImport(const char* module, const char* function, std::uint16_t ordinal) override {
    const std::size_t length = std::strlen(module) + (function != nullptr ? std::strlen(function) : ordinal);
    return length % 2 == 0 ? 0x00400000u + static_cast<std::uint32_t>(length) : 0u;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0x100000) return 0;
  ResolvingImage image;
  if (image.load(data, static_cast<std::uint32_t>(size)) == 0) return 0;
  // A few lookups: each one walks all exports.
  for (std::uint32_t i = 0; i < image.exports().size() && i < 8; ++i) {
    if (image.findExport(image.exports()[i].name.text()) == 0) __builtin_trap();
  }
  (void)image.findExport("DllMain");
  return 0;
}
