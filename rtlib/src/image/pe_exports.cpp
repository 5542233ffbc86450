// The exports of a loaded image: read from its export directory, sorted by
// name, and found by plain or decorated name.
#include <bvc/reg_exp.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "image/pe_file.h"

namespace vemrel {
namespace {

constexpr std::uint32_t kExportDirectory = 120;  // in the NT headers
constexpr std::uint32_t kExportDirectoryBytes = 40;
// Ordinals have 16 bits: no image exports more functions.
constexpr std::uint32_t kMaxExports = 0x10000;

// The name as literal text of a pattern: the characters that mean
// something to RegExp get a backslash.
std::string patternLiteral(const char* name) {
  std::string literal;
  for (const char* c = name; *c != '\0'; ++c) {
    if (std::strchr(".*+?[\\", *c) != nullptr) literal += '\\';
    literal += *c;
  }
  return literal;
}

}  // namespace

bool PeExeFile::readExports(const ByteRange& image, std::uint32_t image_address) {
  exports_.clear();
  const std::uint32_t directory = ntField(kExportDirectory);
  if (directory == 0) return true;
  std::uint32_t ordinal_base = 0, function_count = 0, name_count = 0, functions = 0, names = 0, name_ordinals = 0;
  if (!image.has(directory, kExportDirectoryBytes)) return false;
  image.read32(std::uint64_t{directory} + 16, ordinal_base);
  image.read32(std::uint64_t{directory} + 20, function_count);
  image.read32(std::uint64_t{directory} + 24, name_count);
  image.read32(std::uint64_t{directory} + 28, functions);
  image.read32(std::uint64_t{directory} + 32, names);
  image.read32(std::uint64_t{directory} + 36, name_ordinals);
  if (name_count == 0) return true;
  if (function_count > kMaxExports || name_count > kMaxExports) return false;
  if (!image.has(names, std::uint64_t{name_count} * 4) || !image.has(name_ordinals, std::uint64_t{name_count} * 2) ||
      !image.has(functions, std::uint64_t{function_count} * 4)) {
    return false;
  }
  for (std::uint32_t i = 0; i < name_count; ++i) {
    std::uint32_t name = 0;
    std::uint16_t index = 0;
    std::uint32_t function = 0;
    image.read32(std::uint64_t{names} + 4ull * i, name);
    image.read16(std::uint64_t{name_ordinals} + 2ull * i, index);
    const char* text = image.text(name);
    if (text == nullptr || index >= function_count) return false;
    image.read32(std::uint64_t{functions} + 4ull * index, function);
    exports_.pushBack({text, image_address + function, static_cast<std::uint16_t>(index + ordinal_base)});
  }
  std::stable_sort(exports_.begin(), exports_.end(),
                   [](const PeExport& a, const PeExport& b) { return a.name.less(b.name); });
  return true;
}

std::uint32_t PeExeFile::findExport(const char* name) const {
  if (image_ == 0 || exports_.empty() || name == nullptr) return 0;
  // A pattern ends at a line end, so a name with one is only taken whole.
  const bool plain_only = std::strchr(name, '\n') != nullptr;
  const BVC::RegExp decorated(("^_?" + patternLiteral(name) + "@[0-9]+$").c_str());
  for (const PeExport& entry : exports_) {
    if (std::strcmp(entry.name.text(), name) == 0) return entry.address;
    if (!plain_only && decorated.search(entry.name.text()).found()) return entry.address;
  }
  return 0;
}

}  // namespace vemrel
