// The size of a BMP picture as its file header gives it: what the splash
// window is sized by before the picture itself is loaded.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

struct TPictureSize {
  int32_t width = 0;
  int32_t height = 0;
};

// The header's width (bytes 18..21) and height (22..25), both little-endian.
// A top-down bitmap stores its height negative; its absolute value is the
// height. Nothing unless the bytes begin with "BM", hold the full 26 bytes
// and give a width and height above 0.
std::optional<TPictureSize> ReadBitmapSize(std::span<const uint8_t> bytes);
// The same from the start of a file; nothing when it cannot be read.
std::optional<TPictureSize> ReadBitmapFileSize(const std::string& path);
