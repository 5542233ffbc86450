// JPEG decoding through libjpeg. libjpeg reports a fatal error by calling
// error_exit, which by default ends the process: here it jumps back to the
// decode, which gives up.
#include "core/base/pictures/jpeg_picture.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace {

struct TJpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

[[noreturn]] void JumpBack(j_common_ptr info) {
  std::longjmp(reinterpret_cast<TJpegError*>(info->err)->jump, 1);
}

void Silent(j_common_ptr /*info*/) {}

// Adobe writes CMYK inverted: 255 is no ink.
void CmykToRgb(const uint8_t* cmyk, uint8_t* rgb, uint32_t pixels) {
  for (uint32_t i = 0; i < pixels; ++i, cmyk += 4, rgb += 3) {
    const uint32_t k = cmyk[3];
    rgb[0] = static_cast<uint8_t>(cmyk[0] * k / 255);
    rgb[1] = static_cast<uint8_t>(cmyk[1] * k / 255);
    rgb[2] = static_cast<uint8_t>(cmyk[2] * k / 255);
  }
}

// Fills picture; false on a fatal libjpeg error or a refused picture. The
// picture belongs to the caller, so nothing this frame owns changes between
// the setjmp and a jump back but libjpeg's own state, which it destroys.
bool Decode(std::span<const uint8_t> bytes, TRgbPicture& picture, std::vector<uint8_t>& row) {
  jpeg_decompress_struct info{};
  TJpegError error{};
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JumpBack;
  error.manager.output_message = Silent;
  if (setjmp(error.jump) != 0) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK ||
      static_cast<int64_t>(info.image_width) * info.image_height > kMaxJpegPixels) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(&info);
  const uint32_t width = info.output_width;
  picture.width = static_cast<int32_t>(width);
  picture.height = static_cast<int32_t>(info.output_height);
  picture.rgb.assign(static_cast<std::size_t>(width) * info.output_height * 3, 0);
  row.assign(static_cast<std::size_t>(width) * static_cast<uint32_t>(info.output_components), 0);
  while (info.output_scanline < info.output_height) {
    uint8_t* target = picture.rgb.data() + static_cast<std::size_t>(info.output_scanline) * width * 3;
    JSAMPROW rows[1] = {cmyk ? row.data() : target};
    if (jpeg_read_scanlines(&info, rows, 1) != 1) {
      jpeg_destroy_decompress(&info);
      return false;
    }
    if (cmyk) CmykToRgb(row.data(), target, width);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

std::optional<TRgbPicture> DecodeJpeg(std::span<const uint8_t> bytes) {
  TRgbPicture picture;
  std::vector<uint8_t> row;
  if (!Decode(bytes, picture, row)) return std::nullopt;
  return picture;
}
