// Parsing the headers of a 32-bit PE image and loading it: the image block,
// the sections' data and the base relocations.
#include <algorithm>
#include <cstring>

#include "image/pe_file.h"

namespace vemrel {
namespace {

constexpr std::uint16_t kMzSignature = 0x5A4D;
constexpr std::uint32_t kPeSignature = 0x00004550;  // "PE\0\0"
constexpr std::uint16_t kPe32Magic = 0x010B;

// Offsets in the DOS header, the NT headers and a relocation block.
constexpr std::uint32_t kDosMinimumBytes = 0x40;
constexpr std::uint32_t kNtHeadersOffset = 0x3C;
constexpr std::uint32_t kNumberOfSections = 6;
constexpr std::uint32_t kOptionalMagic = 24;
constexpr std::uint32_t kImageBase = 52;
constexpr std::uint32_t kSectionAlignment = 56;
constexpr std::uint32_t kSizeOfImage = 80;
constexpr std::uint32_t kRelocationDirectory = 160;
constexpr std::uint32_t kFirstSectionHeader = 248;
constexpr std::uint32_t kRelocationBlockHeader = 8;

// Types of base relocation entries: padding, and the one a 32-bit image
// needs (the 32-bit word moves by the difference).
constexpr std::uint16_t kRelocationAbsolute = 0;
constexpr std::uint16_t kRelocationHighLow = 3;

ByteRange readOnlyRange(const std::uint8_t* data, std::uint32_t size) {
  // Only read: the raw image belongs to whoever mapped it.
  return ByteRange(const_cast<std::uint8_t*>(data), size);
}

}  // namespace

std::uint32_t PeSection::field(std::uint32_t offset) const {
  std::uint32_t value = 0;
  std::memcpy(&value, data_ + offset, 4);
  return value;
}

PeExeFile::~PeExeFile() = default;

std::uint32_t PeExeFile::resolveImport(const char* module, const char* function, std::uint16_t ordinal) {
  (void)module;
  (void)function;
  (void)ordinal;
  return 0;
}

std::uint32_t PeExeFile::ntField(std::uint32_t offset) const {
  std::uint32_t value = 0;
  std::memcpy(&value, raw_ + nt_headers_ + offset, 4);
  return value;
}

bool PeExeFile::parseHeaders(const void* data, std::uint32_t size) {
  if (data == nullptr) {
    data = data_;
    size = size_;
  }
  sections_.clear();
  raw_ = nullptr;
  if (data == nullptr) return false;
  const ByteRange raw = readOnlyRange(static_cast<const std::uint8_t*>(data), size);
  std::uint16_t signature = 0;
  std::uint32_t nt_headers = 0;
  std::uint32_t pe_signature = 0;
  std::uint16_t magic = 0;
  std::uint16_t section_count = 0;
  if (!raw.has(0, kDosMinimumBytes) || !raw.read16(0, signature) || signature != kMzSignature) return false;
  // The headers this reader uses must lie in the file, and be those of a
  // 32-bit image: the offsets of a 64-bit one differ.
  if (!raw.read32(kNtHeadersOffset, nt_headers) || !raw.has(nt_headers, kFirstSectionHeader)) return false;
  raw.read32(nt_headers, pe_signature);
  raw.read16(nt_headers + kOptionalMagic, magic);
  raw.read16(nt_headers + kNumberOfSections, section_count);
  if (pe_signature != kPeSignature || magic != kPe32Magic) return false;
  const std::uint64_t first_section = static_cast<std::uint64_t>(nt_headers) + kFirstSectionHeader;
  if (!raw.has(first_section, std::uint64_t{section_count} * PeSection::kHeaderBytes)) return false;
  raw_ = static_cast<const std::uint8_t*>(data);
  raw_size_ = size;
  nt_headers_ = nt_headers;
  for (std::uint32_t i = 0; i < section_count; ++i) {
    sections_.push_back(
        std::make_unique<PeSection>(raw.at(static_cast<std::uint32_t>(first_section) + i * PeSection::kHeaderBytes)));
  }
  return true;
}

std::uint32_t PeExeFile::load(const void* data, std::uint32_t size) {
  if (data == nullptr) {
    data = data_;
    size = size_;
  }
  if (data == nullptr) return 0;
  if (image_ != 0) return image_;
  if (!parseHeaders(data, size)) return 0;
  const std::uint32_t image_base = ntField(kImageBase);
  const std::uint32_t alignment = ntField(kSectionAlignment);
  const std::uint32_t image_size = ntField(kSizeOfImage);
  if (alignment == 0 || image_size == 0 || image_size > kMaxImageBytes || alignment > kMaxImageBytes) return 0;

  // The image goes to its own base when that place is free, so that it
  // needs no relocation, else to the first aligned address of a block.
  const std::uint32_t preferred = image_base % alignment == 0 ? image_base : 0;
  LowMemoryBlock block(image_size + alignment - 1, preferred);
  if (block.empty()) return 0;
  const std::uint32_t image = (block.address() + alignment - 1) / alignment * alignment;
  const ByteRange raw = readOnlyRange(raw_, raw_size_);
  const ByteRange loaded(pointerOf(image), image_size);
  if (!copySections(raw, loaded) || !applyRelocations(loaded, image - image_base) || !readExports(loaded, image) ||
      !resolveImports(loaded)) {
    exports_.clear();
    return 0;
  }
  block_ = std::move(block);
  image_ = image;
  image_size_ = image_size;
  return image_;
}

bool PeExeFile::copySections(const ByteRange& raw, const ByteRange& image) const {
  for (const std::unique_ptr<PeSection>& section : sections_) {
    const std::uint32_t bytes = section->rawSize();
    if (bytes == 0) continue;
    if (!raw.has(section->rawPointer(), bytes) || !image.has(section->virtualAddress(), bytes)) return false;
    std::memcpy(image.at(section->virtualAddress()), raw.at(section->rawPointer()), bytes);
  }
  return true;
}

// Only 32-bit words are moved; an entry of any other type than padding
// would need a fix-up this reader cannot make, and refuses the image.
bool PeExeFile::applyRelocations(const ByteRange& image, std::uint32_t delta) const {
  const std::uint32_t directory = ntField(kRelocationDirectory);
  std::uint32_t remaining = ntField(kRelocationDirectory + 4);
  if (remaining == 0) return true;
  if (!image.has(directory, remaining)) return false;
  std::uint32_t block = directory;
  while (remaining > 0) {
    std::uint32_t page = 0;
    std::uint32_t block_bytes = 0;
    if (!image.read32(block, page) || !image.read32(std::uint64_t{block} + 4, block_bytes)) return false;
    if (block_bytes == 0) break;
    if (block_bytes < kRelocationBlockHeader) return false;
    block_bytes = std::min(block_bytes, remaining);
    for (std::uint32_t at = kRelocationBlockHeader; at + 2 <= block_bytes; at += 2) {
      std::uint16_t entry = 0;
      image.read16(std::uint64_t{block} + at, entry);
      if (entry == 0) break;
      const std::uint16_t type = entry >> 12;
      if (type == kRelocationAbsolute) continue;
      if (type != kRelocationHighLow) return false;
      const std::uint64_t target = std::uint64_t{page} + (entry & 0xFFFu);
      std::uint32_t word = 0;
      if (!image.read32(target, word)) return false;
      image.write32(target, word + delta);
    }
    block += block_bytes;
    remaining -= block_bytes;
  }
  return true;
}

}  // namespace vemrel
