// Fuzz target: any bytes as a picture file the operator named: the BMP
// header's size and the JPEG decoder. A size read must be positive; a
// decoded JPEG must hold exactly its rows and stay within the pixel limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/base/pictures/bitmap_header.h"
#include "core/base/pictures/jpeg_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  if (const auto bitmap = ReadBitmapSize(bytes)) {
    if (bitmap->width <= 0 || bitmap->height <= 0) std::abort();
  }
  if (const auto picture = DecodeJpeg(bytes)) {
    const int64_t pixels = static_cast<int64_t>(picture->width) * picture->height;
    if (picture->width <= 0 || picture->height <= 0 || pixels > kMaxJpegPixels) std::abort();
    if (picture->rgb.size() != static_cast<std::size_t>(pixels) * 3) std::abort();
  }
  return 0;
}
