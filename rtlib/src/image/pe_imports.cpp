// The imports of a loaded image: each import descriptor's address table is
// filled with what resolveImport gives for its functions.
#include <cstring>

#include "image/pe_file.h"

namespace vemrel {
namespace {

constexpr std::uint32_t kImportDirectory = 128;  // in the NT headers
constexpr std::uint32_t kDescriptorBytes = 20;
constexpr std::uint32_t kImportByOrdinal = 0x80000000;
constexpr std::uint32_t kHintBytes = 2;  // before the name of an import by name

}  // namespace

bool PeExeFile::resolveImports(const ByteRange& image) {
  const std::uint32_t directory = ntField(kImportDirectory);
  if (directory == 0) return true;
  // Table entries that hold a name's place (not yet a bound address) lie in
  // this window: the import section, or else the whole image.
  std::uint64_t window_end = image.size();
  for (const std::unique_ptr<PeSection>& section : sections_) {
    if (std::memcmp(section->name(), ".idata\0\0", 8) == 0) {
      window_end = std::uint64_t{directory} + section->rawSize();
      break;
    }
  }
  const auto inWindow = [directory, window_end](std::uint32_t value) {
    return value >= directory && value < window_end;
  };
  for (std::uint64_t descriptor = directory;; descriptor += kDescriptorBytes) {
    std::uint32_t lookup = 0, name = 0, address_table = 0, first_entry = 0;
    if (!image.has(descriptor, kDescriptorBytes)) return false;
    image.read32(descriptor, lookup);
    image.read32(descriptor + 12, name);
    image.read32(descriptor + 16, address_table);
    if (name == 0 || address_table == 0) return true;
    const char* module = image.text(name);
    if (module == nullptr || !image.read32(address_table, first_entry)) return false;
    std::uint32_t read_table = address_table;
    if (!inWindow(first_entry)) {
      if (!inWindow(lookup)) continue;
      read_table = lookup;
    }
    for (std::uint64_t i = 0;; ++i) {
      std::uint32_t entry = 0;
      if (!image.read32(read_table + 4 * i, entry) || !image.has(address_table + 4 * i, 4)) return false;
      if (entry == 0) break;
      std::uint32_t resolved = 0;
      if ((entry & kImportByOrdinal) != 0) {
        resolved = resolveImport(module, nullptr, static_cast<std::uint16_t>(entry));
      } else {
        const char* function = image.text(std::uint64_t{entry} + kHintBytes);
        if (function == nullptr) return false;
        resolved = resolveImport(module, function, 0);
      }
      if (resolved != 0) image.write32(address_table + 4 * i, resolved);
    }
  }
}

}  // namespace vemrel
