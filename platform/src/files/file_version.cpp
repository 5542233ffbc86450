// Reading the file version out of a PE image: its version resource and the
// fixed block in it.
#include "platform/file_version.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/cp1252.h"
#include "platform/pe_resources.h"
#include "platform/windows_errors.h"
#include "platform/windows_files.h"

namespace platform {
namespace {

// Gets either the four version numbers or one named text out of a PE image's version resource,
// from bytes already in memory or from a Windows path. For a path, ImageBytes loads the whole file
// and ImageResource picks out the resource. The numbers then come from a fixed block at a computed
// offset, while a text is reached by walking nested blocks with NextBlock and Child. The views
// passed between these steps point into the loaded bytes, which must outlive them.
constexpr uint32_t kFixedInfoSignature = 0xFEEF04BD;
constexpr std::size_t kMaxImageBytes = 64u << 20;

bool U32At(std::string_view bytes, std::size_t offset, uint32_t& value) {
  // The offset is compared first because size minus offset is unsigned and would wrap for an
  // offset past the end.
  if (offset > bytes.size() || bytes.size() - offset < 4) return false;
  std::memcpy(&value, bytes.data() + offset, 4);  // the host is little-endian, as the format
  return true;
}

// VS_VERSIONINFO: three words, the key "VS_VERSION_INFO" in UTF-16, then on a
// 4-byte boundary the fixed block with the file version.
std::optional<FileVersionParts> FixedVersion(std::string_view data) {
  static constexpr char16_t kKey[] = u"VS_VERSION_INFO";
  const std::size_t key = 6;
  // The compared size includes the key's closing NUL, so a longer key that merely starts the same
  // way is refused.
  if (data.size() < key + sizeof kKey || std::memcmp(data.data() + key, kKey, sizeof kKey) != 0) return std::nullopt;
  // The key takes 32 bytes with its NUL, so it ends at 38 and the fixed block starts at 40.
  const std::size_t fixed = (key + sizeof kKey + 3) / 4 * 4;
  uint32_t signature = 0;
  uint32_t most = 0;
  uint32_t least = 0;
  if (!U32At(data, fixed, signature) || signature != kFixedInfoSignature || !U32At(data, fixed + 8, most) ||
      !U32At(data, fixed + 12, least)) {
    return std::nullopt;
  }
  // Each word holds two parts, high half first: 0x00020005 gives 2 and 5.
  return FileVersionParts{static_cast<uint16_t>(most >> 16), static_cast<uint16_t>(most),
                          static_cast<uint16_t>(least >> 16), static_cast<uint16_t>(least)};
}

// One block of a version resource: three words (length, value length,
// type: 1 text, 0 binary), a UTF-16 key, then on 4-byte boundaries the value
// and the child blocks.
struct VersionBlock {
  std::u16string key;
  // Both views point into the data given to NextBlock; the key alone is a copy.
  std::string_view value;
  std::string_view children;
};

std::size_t Align4(std::size_t offset) { return (offset + 3) / 4 * 4; }

// The block at offset, which moves to the next sibling; false at the end or
// for a damaged block.
bool NextBlock(std::string_view data, std::size_t& offset, VersionBlock& block) {
  if (offset >= data.size() || data.size() - offset < 6) return false;
  uint16_t words[3];
  std::memcpy(words, data.data() + offset, 6);
  const std::size_t length = words[0];
  // A length under 6 would not cover the block's own header, and a length of 0 would keep the walk
  // on the same block for good.
  if (length < 6 || length > data.size() - offset) return false;
  const std::string_view whole = data.substr(offset, length);
  block.key.clear();
  std::size_t at = 6;
  for (;; at += 2) {
    if (at + 2 > whole.size()) return false;
    char16_t c;
    std::memcpy(&c, whole.data() + at, 2);
    if (c == 0) break;
    block.key += c;
  }
  // Offsets count from the block's start. With a two-letter key the NUL is at 10, so the value
  // starts at 12; the minimum covers a block that ends right after its key.
  const std::size_t value = std::min(Align4(at + 2), whole.size());
  // A text value gives its length in UTF-16 units, so it is doubled to bytes; a length reaching
  // past the block is cut to what is there.
  const std::size_t value_size = std::min<std::size_t>(words[2] == 1 ? words[1] * 2u : words[1], whole.size() - value);
  block.value = whole.substr(value, value_size);
  block.children = whole.substr(std::min(Align4(value + value_size), whole.size()));
  // This may step past the end of data when the last block has no padding; the next call then
  // returns false. On every false return offset is left unchanged.
  offset = Align4(offset + length);
  return true;
}

// The first child block with that key (ASCII letter case ignored).
std::optional<VersionBlock> Child(std::string_view children, std::u16string_view key) {
  const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
  VersionBlock block;
  // A damaged block ends the walk just as the end does, so siblings behind it are not found.
  for (std::size_t offset = 0; NextBlock(children, offset, block);) {
    if (block.key.size() == key.size() &&
        std::equal(key.begin(), key.end(), block.key.begin(), [&](char16_t a, char16_t b) { return lower(a) == lower(b); })) {
      return block;
    }
  }
  return std::nullopt;
}

// Widens char by char without any decoding, which is right for ASCII alone.
std::u16string Utf16Of(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

}  // namespace

// Descends from the root through StringFileInfo and one language table to the text named key. A
// missing level gives nullopt, whereas a text that is present but empty gives an empty string.
std::optional<std::string> VersionStringOfResource(std::string_view version_resource, std::string_view key) {
  VersionBlock root;
  std::size_t offset = 0;
  if (!NextBlock(version_resource, offset, root) || root.key != u"VS_VERSION_INFO") return std::nullopt;
  const std::optional<VersionBlock> strings = Child(root.children, u"StringFileInfo");
  if (!strings) return std::nullopt;
  std::optional<VersionBlock> table;
  const std::optional<VersionBlock> var = Child(root.children, u"VarFileInfo");
  const std::optional<VersionBlock> translation = var ? Child(var->children, u"Translation") : std::nullopt;
  // The first translation pair names the table to use. If no table has that name the lookup fails;
  // the first table is taken only when there is no usable translation.
  if (translation && translation->value.size() >= 4) {
    uint16_t pair[2];
    std::memcpy(pair, translation->value.data(), 4);
    char name[16];
    // The words 0x0409 and 0x04B0 become "040904b0"; a table named in upper-case hex still
    // matches, because Child ignores letter case.
    std::snprintf(name, sizeof name, "%04x%04x", pair[0], pair[1]);
    table = Child(strings->children, Utf16Of(name));
  } else {
    std::size_t first = 0;
    VersionBlock block;
    if (NextBlock(strings->children, first, block)) table = block;
  }
  if (!table) return std::nullopt;
  const std::optional<VersionBlock> text = Child(table->children, Utf16Of(key));
  if (!text) return std::nullopt;
  std::string result;
  // Stops at the first NUL or the end of the value, whichever comes first; an odd last byte is
  // left out.
  for (std::size_t at = 0; at + 2 <= text->value.size(); at += 2) {
    char16_t c;
    std::memcpy(&c, text->value.data() + at, 2);
    if (c == 0) break;
    const int byte = Cp1252Byte(c);
    result += byte < 0 ? '?' : static_cast<char>(byte);
  }
  return result;
}

std::optional<FileVersionParts> FileVersionOfImage(std::string_view image) {
  // Without an id, the first version resource in the image is taken.
  const std::optional<std::string_view> data = ImageResource(image, kResourceTypeVersion, std::nullopt);
  return data ? FixedVersion(*data) : std::nullopt;
}

namespace {

// Returns an empty string for a file that cannot be opened, is empty, is over the size limit or
// fails to read. ImageResource finds no header in empty bytes, so callers need no check of their
// own.
std::string ImageBytes(std::string_view windows_path) {
  const FileHandle file = OpenWindowsFile(windows_path, false, FileCreation::kOpenExisting);
  if (file == kNoFile) return {};
  std::string bytes;
  const int64_t size = WindowsFileSize(file);
  // The limit also keeps the size within the 32-bit count that the read call takes.
  if (size > 0 && static_cast<uint64_t>(size) <= kMaxImageBytes) {
    bytes.resize(static_cast<std::size_t>(size));
    const int64_t got = ReadWindowsFile(file, bytes.data(), static_cast<uint32_t>(size));
    // After a short read, just the bytes that arrived are kept, so the parser does not see zero
    // filling as file content.
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  }
  CloseWindowsFile(file);
  return bytes;
}

}  // namespace

std::optional<FileVersionParts> FileVersionOf(std::string_view windows_path) {
  // The temporary bytes last until the full expression ends, and the result holds plain numbers,
  // so nothing points into them afterwards.
  return FileVersionOfImage(ImageBytes(windows_path));
}

std::optional<std::string> FileVersionStringOf(std::string_view windows_path, std::string_view key) {
  // Kept in a named variable because data below is a view into it.
  const std::string image = ImageBytes(windows_path);
  const std::optional<std::string_view> data = ImageResource(image, kResourceTypeVersion, std::nullopt);
  return data ? VersionStringOfResource(*data, key) : std::nullopt;
}

}  // namespace platform
