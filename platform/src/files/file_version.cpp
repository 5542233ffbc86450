// Reading the file version out of a PE image: headers, the section that holds
// the resource tree, the version entry and its fixed block.
#include "platform/file_version.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/windows_errors.h"
#include "platform/windows_files.h"

namespace platform {
namespace {

constexpr uint32_t kVersionResourceType = 16;
constexpr uint32_t kResourceDirectoryIndex = 2;
constexpr uint32_t kFixedInfoSignature = 0xFEEF04BD;
constexpr uint32_t kSubdirectoryBit = 0x80000000;
constexpr std::size_t kMaxImageBytes = 64u << 20;

// Little-endian reads that fail, rather than read past the end.
class ImageReader {
 public:
  explicit ImageReader(std::string_view bytes) : bytes_(bytes) {}

  bool U16(std::size_t offset, uint16_t& value) const { return Read(offset, &value, 2); }
  bool U32(std::size_t offset, uint32_t& value) const { return Read(offset, &value, 4); }
  std::size_t size() const { return bytes_.size(); }
  std::string_view bytes() const { return bytes_; }

 private:
  bool Read(std::size_t offset, void* value, std::size_t count) const {
    if (offset > bytes_.size() || bytes_.size() - offset < count) return false;
    std::memcpy(value, bytes_.data() + offset, count);  // the host is little-endian, as the format
    return true;
  }
  std::string_view bytes_;
};

struct Section {
  uint32_t virtual_address = 0;
  uint32_t virtual_size = 0;
  uint32_t raw_size = 0;
  uint32_t raw_offset = 0;
};

class PeImage {
 public:
  explicit PeImage(std::string_view bytes) : image_(bytes) {}

  std::optional<FileVersionParts> Version() {
    uint32_t resource_rva = 0;
    if (!ReadHeaders(resource_rva) || resource_rva == 0) return std::nullopt;
    std::size_t resources = 0;
    if (!FileOffset(resource_rva, resources)) return std::nullopt;
    // Three levels: type, name, language; the first name and language serve.
    uint32_t entry = 0;
    if (!FindEntry(resources, kVersionResourceType, true, entry)) return std::nullopt;
    for (int level = 0; level < 2; ++level) {
      if ((entry & kSubdirectoryBit) == 0) return std::nullopt;
      if (!FindEntry(resources + (entry & ~kSubdirectoryBit), 0, false, entry)) return std::nullopt;
    }
    if ((entry & kSubdirectoryBit) != 0) return std::nullopt;
    uint32_t data_rva = 0;
    uint32_t data_size = 0;
    std::size_t data = 0;
    if (!image_.U32(resources + entry, data_rva) || !image_.U32(resources + entry + 4, data_size) ||
        !FileOffset(data_rva, data)) {
      return std::nullopt;
    }
    return FixedVersion(data, data_size);
  }

 private:
  bool ReadHeaders(uint32_t& resource_rva) {
    uint16_t magic = 0;
    uint32_t pe_offset = 0;
    uint32_t signature = 0;
    if (!image_.U16(0, magic) || magic != 0x5A4D || !image_.U32(0x3C, pe_offset) ||
        !image_.U32(pe_offset, signature) || signature != 0x00004550) {
      return false;
    }
    const std::size_t coff = std::size_t{pe_offset} + 4;
    uint16_t section_count = 0;
    uint16_t optional_size = 0;
    uint16_t optional_magic = 0;
    if (!image_.U16(coff + 2, section_count) || !image_.U16(coff + 16, optional_size) ||
        !image_.U16(coff + 20, optional_magic)) {
      return false;
    }
    const std::size_t optional = coff + 20;
    // PE32 and PE32+ differ in where the data directories start.
    const std::size_t directories = optional + (optional_magic == 0x20B ? 112 : 96);
    uint32_t directory_count = 0;
    if (!image_.U32(directories - 4, directory_count) || directory_count <= kResourceDirectoryIndex ||
        !image_.U32(directories + 8 * kResourceDirectoryIndex, resource_rva)) {
      return false;
    }
    const std::size_t table = optional + optional_size;
    section_count_ = std::min<std::size_t>(section_count, kMaxSections);
    for (std::size_t i = 0; i < section_count_; ++i) {
      const std::size_t at = table + 40 * i;
      Section& section = sections_[i];
      if (!image_.U32(at + 8, section.virtual_size) || !image_.U32(at + 12, section.virtual_address) ||
          !image_.U32(at + 16, section.raw_size) || !image_.U32(at + 20, section.raw_offset)) {
        return false;
      }
    }
    return true;
  }

  bool FileOffset(uint32_t rva, std::size_t& offset) const {
    for (std::size_t i = 0; i < section_count_; ++i) {
      const Section& s = sections_[i];
      const uint64_t extent = std::max(s.virtual_size, s.raw_size);
      if (rva >= s.virtual_address && rva - uint64_t{s.virtual_address} < extent) {
        offset = std::size_t{s.raw_offset} + (rva - s.virtual_address);
        return offset < image_.size();
      }
    }
    return false;
  }

  // The data word (an offset from the start of the resources) of a resource
  // directory's entry with that id, or of its first entry.
  bool FindEntry(std::size_t directory, uint32_t id, bool by_id, uint32_t& data) const {
    uint16_t named = 0;
    uint16_t ids = 0;
    if (!image_.U16(directory + 12, named) || !image_.U16(directory + 14, ids)) return false;
    const uint32_t count = uint32_t{named} + ids;
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t name = 0;
      if (!image_.U32(directory + 16 + 8 * std::size_t{i}, name) ||
          !image_.U32(directory + 20 + 8 * std::size_t{i}, data)) {
        return false;
      }
      if (!by_id || ((name & kSubdirectoryBit) == 0 && name == id)) return true;
    }
    return false;
  }

  // VS_VERSIONINFO: three words, the key "VS_VERSION_INFO" in UTF-16, then
  // on a 4-byte boundary the fixed block with the file version.
  std::optional<FileVersionParts> FixedVersion(std::size_t data, uint32_t size) const {
    static constexpr char16_t kKey[] = u"VS_VERSION_INFO";
    const std::size_t key = data + 6;
    for (std::size_t i = 0; i < std::size(kKey); ++i) {
      uint16_t unit = 0;
      if (!image_.U16(key + 2 * i, unit) || unit != kKey[i]) return std::nullopt;
    }
    const std::size_t fixed = (key + 2 * std::size(kKey) - data + 3) / 4 * 4 + data;
    uint32_t signature = 0;
    uint32_t most = 0;
    uint32_t least = 0;
    if (fixed + 16 > data + size || !image_.U32(fixed, signature) || signature != kFixedInfoSignature ||
        !image_.U32(fixed + 8, most) || !image_.U32(fixed + 12, least)) {
      return std::nullopt;
    }
    return FileVersionParts{static_cast<uint16_t>(most >> 16), static_cast<uint16_t>(most),
                            static_cast<uint16_t>(least >> 16), static_cast<uint16_t>(least)};
  }

  static constexpr std::size_t kMaxSections = 96;
  ImageReader image_;
  Section sections_[kMaxSections];
  std::size_t section_count_ = 0;
};

}  // namespace

std::optional<FileVersionParts> FileVersionOfImage(std::string_view image) { return PeImage(image).Version(); }

std::optional<FileVersionParts> FileVersionOf(std::string_view windows_path) {
  const FileHandle file = OpenWindowsFile(windows_path, false, FileCreation::kOpenExisting);
  if (file == kNoFile) return std::nullopt;
  std::string bytes;
  const int64_t size = WindowsFileSize(file);
  if (size > 0 && static_cast<uint64_t>(size) <= kMaxImageBytes) {
    bytes.resize(static_cast<std::size_t>(size));
    const int64_t got = ReadWindowsFile(file, bytes.data(), static_cast<uint32_t>(size));
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  }
  CloseWindowsFile(file);
  return FileVersionOfImage(bytes);
}

}  // namespace platform
