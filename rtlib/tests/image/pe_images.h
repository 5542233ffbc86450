// The PE fixtures of the tests (linked at build time into RTLIB_FIXTURE_DIR)
// and what the tests do with their bytes: reading them, finding header
// fields, loading a routine's image with its imports bound to VSTUB.DLL.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "image/pe_file.h"

#ifndef RTLIB_FIXTURE_DIR
#error "RTLIB_FIXTURE_DIR names the folder of the linked PE fixtures"
#endif

namespace vemrel::test {

// Image bases the fixtures are linked for.
inline constexpr std::uint32_t kRoutineImageBase = 0x31000000;
inline constexpr std::uint32_t kStubImageBase = 0x32000000;

inline std::vector<std::uint8_t> fixtureBytes(const std::string& name) {
  std::ifstream in(std::string(RTLIB_FIXTURE_DIR) + "/" + name, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Fields of a raw image, by the offsets of the PE format.
struct RawImage {
  std::vector<std::uint8_t> bytes;

  std::uint32_t word(std::uint32_t offset) const {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
  }
  void setWord(std::uint32_t offset, std::uint32_t value) { std::memcpy(bytes.data() + offset, &value, 4); }
  void setHalf(std::uint32_t offset, std::uint16_t value) { std::memcpy(bytes.data() + offset, &value, 2); }
  std::uint32_t nt() const { return word(0x3C); }
  std::uint32_t sectionHeader(std::uint32_t index) const { return nt() + 248 + 40 * index; }
  std::uint32_t sectionCount() const { return bytes[nt() + 6] | bytes[nt() + 7] << 8; }
  // The file offset of an address relative to the image.
  std::uint32_t fileOffset(std::uint32_t rva) const {
    for (std::uint32_t i = 0; i < sectionCount(); ++i) {
      const std::uint32_t header = sectionHeader(i);
      const std::uint32_t start = word(header + 12);
      if (rva >= start && rva < start + word(header + 16)) return rva - start + word(header + 20);
    }
    return 0;
  }
  std::uint32_t directory(std::uint32_t index) const { return word(nt() + 120 + 8 * index); }
  // Offsets in the image of the words the relocation table moves, with the
  // file offset of each entry.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> relocations() const {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> found;
    std::uint32_t block = fileOffset(directory(5));
    const std::uint32_t end = block + word(nt() + 120 + 8 * 5 + 4);
    while (block < end && word(block + 4) != 0) {
      for (std::uint32_t entry = block + 8; entry < block + word(block + 4); entry += 2) {
        const std::uint32_t value = bytes[entry] | bytes[entry + 1] << 8;
        if (value >> 12 == 3) found.emplace_back(word(block) + (value & 0xFFF), entry);
      }
      block += word(block + 4);
    }
    return found;
  }
  // The end of the last section's data in the file.
  std::uint32_t sectionDataEnd() const {
    std::uint32_t end = 0;
    for (std::uint32_t i = 0; i < sectionCount(); ++i)
      end = std::max(end, word(sectionHeader(i) + 20) + word(sectionHeader(i) + 16));
    return end;
  }
};

inline constexpr std::uint32_t kExportDirectory = 0;
inline constexpr std::uint32_t kImportDirectory = 1;
inline constexpr std::uint32_t kRelocationDirectory = 5;

// An image whose imports of VSTUB.DLL are bound to that library's exports.
class BoundImage : public PeExeFile {
 public:
  explicit BoundImage(const PeExeFile* library) : library_(library) {}
  std::uint32_t resolveImport(const char* module, const char* function, std::uint16_t ordinal) override {
    requests.push_back(std::string(module) + ":" + (function != nullptr ? function : "#" + std::to_string(ordinal)));
    return std::string(module) == "VSTUB.DLL" && function != nullptr ? library_->findExport(function) : 0;
  }
  std::vector<std::string> requests;

 private:
  const PeExeFile* library_;
};

}  // namespace vemrel::test
