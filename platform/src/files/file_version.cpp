// Reading the file version out of a PE image: its version resource and the
// fixed block in it.
#include "platform/file_version.h"

#include <cstring>
#include <string>

#include "platform/pe_resources.h"
#include "platform/windows_errors.h"
#include "platform/windows_files.h"

namespace platform {
namespace {

constexpr uint32_t kFixedInfoSignature = 0xFEEF04BD;
constexpr std::size_t kMaxImageBytes = 64u << 20;

bool U32At(std::string_view bytes, std::size_t offset, uint32_t& value) {
  if (offset > bytes.size() || bytes.size() - offset < 4) return false;
  std::memcpy(&value, bytes.data() + offset, 4);  // the host is little-endian, as the format
  return true;
}

// VS_VERSIONINFO: three words, the key "VS_VERSION_INFO" in UTF-16, then on a
// 4-byte boundary the fixed block with the file version.
std::optional<FileVersionParts> FixedVersion(std::string_view data) {
  static constexpr char16_t kKey[] = u"VS_VERSION_INFO";
  const std::size_t key = 6;
  if (data.size() < key + sizeof kKey || std::memcmp(data.data() + key, kKey, sizeof kKey) != 0) return std::nullopt;
  const std::size_t fixed = (key + sizeof kKey + 3) / 4 * 4;
  uint32_t signature = 0;
  uint32_t most = 0;
  uint32_t least = 0;
  if (!U32At(data, fixed, signature) || signature != kFixedInfoSignature || !U32At(data, fixed + 8, most) ||
      !U32At(data, fixed + 12, least)) {
    return std::nullopt;
  }
  return FileVersionParts{static_cast<uint16_t>(most >> 16), static_cast<uint16_t>(most),
                          static_cast<uint16_t>(least >> 16), static_cast<uint16_t>(least)};
}

}  // namespace

std::optional<FileVersionParts> FileVersionOfImage(std::string_view image) {
  const std::optional<std::string_view> data = ImageResource(image, kResourceTypeVersion, std::nullopt);
  return data ? FixedVersion(*data) : std::nullopt;
}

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
