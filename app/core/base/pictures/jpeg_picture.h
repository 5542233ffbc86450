// JPEG pictures decoded with libjpeg into RGB rows, for the windows that show
// the pictures the operator chooses (external messages).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Rows top first, three bytes (red, green, blue) a pixel, no padding.
struct TRgbPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgb;
};

// Pictures above this many pixels are refused rather than decoded.
inline constexpr int64_t kMaxJpegPixels = 40'000'000;

// Grey, colour and (Adobe's inverted) CMYK pictures; nothing when the bytes
// are no JPEG, are damaged beyond what libjpeg reads past, or the picture is
// too large. libjpeg's warnings are not shown.
std::optional<TRgbPicture> DecodeJpeg(std::span<const uint8_t> bytes);
