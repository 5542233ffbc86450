// The size of a BMP picture from its file header.
#include "core/base/pictures/bitmap_header.h"

#include <cstdio>

namespace {

constexpr std::size_t kHeaderBytes = 26;
constexpr std::size_t kWidthOffset = 18;
constexpr std::size_t kHeightOffset = 22;

// Built byte by byte, so neither the host's byte order nor alignment matters. The caller must
// ensure that four bytes exist from at on. The cast through int32_t restores the sign: four FF
// bytes give -1.
int64_t ReadInt32(std::span<const uint8_t> bytes, std::size_t at) {
  const uint32_t value = static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
                         static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
  return static_cast<int32_t>(value);
}

}  // namespace

std::optional<TPictureSize> ReadBitmapSize(std::span<const uint8_t> bytes) {
  // The size is tested first, since the height's last byte is at 22 + 3 = 25.
  if (bytes.size() < kHeaderBytes || bytes[0] != 'B' || bytes[1] != 'M') return std::nullopt;
  const int64_t width = ReadInt32(bytes, kWidthOffset);
  int64_t height = ReadInt32(bytes, kHeightOffset);
  // Negated in 64 bits, -2^31 becomes 2147483648 without overflow.
  if (height < 0) height = -height;
  // -2^31 has no 32-bit absolute value.
  if (width <= 0 || height <= 0 || height > INT32_MAX) return std::nullopt;
  return TPictureSize{static_cast<int32_t>(width), static_cast<int32_t>(height)};
}

std::optional<TPictureSize> ReadBitmapFileSize(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  uint8_t header[kHeaderBytes];
  const std::size_t read = std::fread(header, 1, sizeof header, file);
  std::fclose(file);
  // Only the bytes actually read are passed on, so a short file fails the size test and the unset
  // rest of header is never looked at.
  return ReadBitmapSize(std::span<const uint8_t>(header, read));
}
