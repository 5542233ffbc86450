// The resource tree of a PE image: headers, the section that holds the tree,
// the three directory levels (type, name, language) and string-table blocks.
#include "platform/pe_resources.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

// Finds a resource in the bytes of a PE file as it lies on disk and returns it as a view into
// those bytes, or decodes one string from a string table. ImageResource builds a PeResources for
// one lookup: the headers are read first, filling the section table that later turns addresses of
// the loaded image into file offsets, and then three directory levels are descended. ImageString
// uses that lookup to get a block and steps through its texts. Reads that would pass the end fail,
// and the failure surfaces as nullopt.
constexpr uint32_t kResourceDirectoryIndex = 2;
constexpr uint32_t kSubdirectoryBit = 0x80000000;
constexpr uint32_t kStringsPerBlock = 16;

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
    // Checked in this order, since the unsigned subtraction would wrap for an offset past the end.
    if (offset > bytes_.size() || bytes_.size() - offset < count) return false;
    std::memcpy(value, bytes_.data() + offset, count);  // the host is little-endian, as the format
    return true;
  }
  std::string_view bytes_;
};

// Where a section sits once loaded and where its bytes sit in the file; FileOffset translates
// between the two.
struct Section {
  uint32_t virtual_address = 0;
  uint32_t virtual_size = 0;
  uint32_t raw_size = 0;
  uint32_t raw_offset = 0;
};

class PeResources {
 public:
  explicit PeResources(std::string_view bytes) : image_(bytes) {}

  // Goes down by type, then id, then the first language listed. The first two levels must lead to
  // a subdirectory and the third to a data entry, which the top bit of the entry tells apart.
  std::optional<std::string_view> Find(uint32_t type, std::optional<uint32_t> id) {
    uint32_t resource_rva = 0;
    // ReadHeaders has to come first, because FileOffset searches the sections it stores. An
    // address of 0 means the image has no resources.
    if (!ReadHeaders(resource_rva) || resource_rva == 0) return std::nullopt;
    std::size_t resources = 0;
    if (!FileOffset(resource_rva, resources)) return std::nullopt;
    uint32_t entry = 0;
    if (!FindEntry(resources, type, entry) || (entry & kSubdirectoryBit) == 0) return std::nullopt;
    // Directory entries count from the start of the resource tree, not from the directory that
    // holds them, so resources is the base at each level.
    if (!FindEntry(resources + (entry & ~kSubdirectoryBit), id, entry) || (entry & kSubdirectoryBit) == 0) {
      return std::nullopt;
    }
    if (!FindEntry(resources + (entry & ~kSubdirectoryBit), std::nullopt, entry) ||
        (entry & kSubdirectoryBit) != 0) {
      return std::nullopt;
    }
    uint32_t data_rva = 0;
    uint32_t data_size = 0;
    std::size_t data = 0;
    // Unlike the tree's own offsets, the data's position is an address in the loaded image and
    // must go through the section table again.
    if (!image_.U32(resources + entry, data_rva) || !image_.U32(resources + entry + 4, data_size) ||
        !FileOffset(data_rva, data)) {
      return std::nullopt;
    }
    // A size that reaches past the file is cut to its end; FileOffset has already made sure that
    // data lies inside the image.
    return image_.bytes().substr(data, std::min<std::size_t>(data_size, image_.size() - data));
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
    // Widened before adding, so that a large pe_offset does not wrap in 32 bits.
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
    // The count is the word just before the directories. It must be at least 3 for the entry at
    // index 2 to exist; that entry's address is then 16 bytes into the directories.
    if (!image_.U32(directories - 4, directory_count) || directory_count <= kResourceDirectoryIndex ||
        !image_.U32(directories + 8 * kResourceDirectoryIndex, resource_rva)) {
      return false;
    }
    // The section table follows the optional header by its stated size, which can differ from file
    // to file.
    const std::size_t table = optional + optional_size;
    // Sections beyond the array's capacity are ignored rather than making the image fail.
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

  // With a section loaded at 0x1000 and stored at 0x400, the address 0x1010 gives file offset
  // 0x410. The first section that covers the address decides, and the result is refused if it lies
  // past the end of the image.
  bool FileOffset(uint32_t rva, std::size_t& offset) const {
    for (std::size_t i = 0; i < section_count_; ++i) {
      const Section& s = sections_[i];
      const uint64_t extent = std::max(s.virtual_size, s.raw_size);
      // Comparing the distance from the section's start avoids adding address and extent, a sum
      // that could overflow 32 bits.
      if (rva >= s.virtual_address && rva - uint64_t{s.virtual_address} < extent) {
        offset = std::size_t{s.raw_offset} + (rva - s.virtual_address);
        return offset < image_.size();
      }
    }
    return false;
  }

  // The data word (an offset from the start of the resources) of a resource
  // directory's entry with that numeric id, or of its first entry.
  bool FindEntry(std::size_t directory, std::optional<uint32_t> id, uint32_t& data) const {
    uint16_t named = 0;
    uint16_t ids = 0;
    if (!image_.U16(directory + 12, named) || !image_.U16(directory + 14, ids)) return false;
    // Named entries come before numbered ones, and both kinds are scanned as one run of 8-byte
    // entries starting 16 bytes into the directory.
    const uint32_t count = uint32_t{named} + ids;
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t name = 0;
      if (!image_.U32(directory + 16 + 8 * std::size_t{i}, name) ||
          !image_.U32(directory + 20 + 8 * std::size_t{i}, data)) {
        return false;
      }
      // An entry with the top bit set in its name has a text name and cannot match an id. Without
      // an id the first entry is accepted, named or not.
      if (!id || ((name & kSubdirectoryBit) == 0 && name == *id)) return true;
    }
    return false;
  }

  static constexpr std::size_t kMaxSections = 96;
  ImageReader image_;
  Section sections_[kMaxSections];
  std::size_t section_count_ = 0;
};

}  // namespace

std::optional<std::string_view> ImageResource(std::string_view image, uint32_t type,
                                              std::optional<uint32_t> id) {
  return PeResources(image).Find(type, id);
}

// Block numbers start at 1: id 37 is in block 37 / 16 + 1 = 3, as entry 37 % 16 = 5. A text of
// length 0 counts as missing and gives nullopt.
std::optional<std::u16string> ImageString(std::string_view image, uint32_t id) {
  const std::optional<std::string_view> block = ImageResource(image, kResourceTypeString, id / kStringsPerBlock + 1);
  if (!block) return std::nullopt;
  // A block holds 16 counted texts, each a length word and that many units.
  const ImageReader reader(*block);
  std::size_t at = 0;
  // Entries vary in length, so those before the wanted one must be stepped over one by one. The
  // loop ends at the wanted entry, or earlier when a length word cannot be read.
  for (uint32_t entry = 0;; ++entry) {
    uint16_t length = 0;
    if (!reader.U16(at, length)) return std::nullopt;
    at += 2;
    if (entry == id % kStringsPerBlock) {
      // The subtraction cannot wrap, as the length word just read ends at or before the block's
      // end.
      if (length == 0 || reader.size() - at < std::size_t{length} * 2) return std::nullopt;
      std::u16string text(length, u'\0');
      std::memcpy(text.data(), block->data() + at, std::size_t{length} * 2);
      return text;
    }
    // This may move past the end of the block; the next length read then fails.
    at += std::size_t{length} * 2;
  }
}

}  // namespace platform
