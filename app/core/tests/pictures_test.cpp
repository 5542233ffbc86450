// The picture readers: the BMP header's size with its checks, and JPEG
// pictures of every colour kind through libjpeg, damaged ones refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/base/pictures/bitmap_header.h"
#include "core/base/pictures/jpeg_picture.h"
#include "support/test_data.h"

namespace {

// Writes the width little-endian into bytes 18 to 21 and the height into bytes 22 to 25, which are
// the only fields a case can vary; everything else after the signature stays zero. The cast to
// uint32_t keeps a negative side's two's complement bits. The bounds checks let a short header
// lose its last bytes: with length 25 only byte 25, the height's top byte, is missing. The length
// must be at least 2, since the signature is written unconditionally.
std::vector<uint8_t> Header(int32_t width, int32_t height, std::size_t length = 54) {
  std::vector<uint8_t> bytes(length, 0);
  bytes[0] = 'B';
  bytes[1] = 'M';
  for (int i = 0; i < 4; ++i) {
    if (18 + i < static_cast<int>(length)) bytes[18 + i] = static_cast<uint8_t>(static_cast<uint32_t>(width) >> (8 * i));
    if (22 + i < static_cast<int>(length)) bytes[22 + i] = static_cast<uint8_t>(static_cast<uint32_t>(height) >> (8 * i));
  }
  return bytes;
}

std::vector<uint8_t> Fixture(const char* name) {
  std::ifstream file(torvik_test::TestData(std::string("fixtures/pictures/") + name), std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(BitmapHeader, SizeOnlyFromAWholeHeaderWithItsSignature) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int32_t width;  // 0: no size
    int32_t height;
  };
  // Spoiled from a header that would otherwise give 10 x 20, so only the signature can cause the
  // refusal.
  std::vector<uint8_t> noSignature = Header(10, 20);
  noSignature[0] = 'X';
  // 70000 and 65536 need all four bytes: a reader that took 16 bits would see 4464 and 0.
  // INT32_MIN cannot be negated within int32_t, so it has to be refused before the sign is turned.
  const Case cases[] = {
      {"bottom-up", Header(1000, 500), 1000, 500},
      {"top-down: the height is stored negative", Header(600, -800), 600, 800},
      {"sides beyond 16 bits", Header(70000, 65536), 70000, 65536},
      {"just the 26 bytes", Header(3, 4, 26), 3, 4},
      {"25 bytes", Header(3, 4, 25), 0, 0},
      {"empty", {}, 0, 0},
      {"no BM", noSignature, 0, 0},
      {"width 0", Header(0, 10), 0, 0},
      {"negative width", Header(-5, 10), 0, 0},
      {"height 0", Header(10, 0), 0, 0},
      {"the one height without an absolute value", Header(10, INT32_MIN), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto size = ReadBitmapSize(c.bytes);
    ASSERT_EQ(size.has_value(), c.width != 0);
    if (!size) continue;
    EXPECT_EQ(size->width, c.width);
    EXPECT_EQ(size->height, c.height);
  }
}

TEST(JpegPicture, DecodesColourGreyCmykAndProgressivePictures) {
  struct Case {
    const char* file;
    int32_t width;
    int32_t height;
    uint8_t r, g, b;  // the first pixel, within a JPEG's error
  };
  const Case cases[] = {
      {"colour.jpg", 8, 6, 255, 0, 0},
      {"progressive.jpg", 6, 6, 255, 0, 0},
      {"grey.jpg", 5, 4, 255, 255, 255},
      {"cmyk.jpg", 4, 4, 0, 255, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const auto picture = DecodeJpeg(Fixture(c.file));
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->width, c.width);
    EXPECT_EQ(picture->height, c.height);
    // Every colour kind comes out as three bytes per pixel with no row padding: the 5 x 4 grey
    // picture gives 60 bytes, where rows padded to four bytes would give 64.
    ASSERT_EQ(picture->rgb.size(), static_cast<std::size_t>(c.width * c.height * 3));
    EXPECT_NEAR(picture->rgb[0], c.r, 24);
    EXPECT_NEAR(picture->rgb[1], c.g, 24);
    EXPECT_NEAR(picture->rgb[2], c.b, 24);
  }
}

// By default libjpeg answers a fatal error by ending the process, which would stop the whole test
// run here instead of failing one expectation.
TEST(JpegPicture, RefusesWhatIsNoJpegWithoutEndingTheProgram) {
  const std::vector<uint8_t> jpeg = Fixture("colour.jpg");
  const std::vector<uint8_t> headerOnly(jpeg.begin(), jpeg.begin() + 20);
  std::vector<uint8_t> noStart = jpeg;
  noStart[1] = 0x00;  // no start-of-image marker
  EXPECT_FALSE(DecodeJpeg({}).has_value());
  EXPECT_FALSE(DecodeJpeg(Header(10, 10)).has_value());
  EXPECT_FALSE(DecodeJpeg(headerOnly).has_value());
  EXPECT_FALSE(DecodeJpeg(noStart).has_value());
}

TEST(JpegPicture, RefusesPicturesAboveThePixelLimit) {
  // The unchanged fixture decodes in the test above, so the refusal can only come from the new
  // size.
  std::vector<uint8_t> jpeg = Fixture("colour.jpg");
  // The frame header (SOF0, FF C0) holds the height and width after its
  // length and precision.
  for (std::size_t i = 0; i + 8 < jpeg.size(); ++i) {
    // Two marker bytes, two of length and one of precision put the big-endian height at i + 5 and
    // the width at i + 7. The fixture has to be a baseline JPEG: a progressive one carries its
    // size behind another marker and would stay unchanged.
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 5] = 0xFF;  // height 65535
      jpeg[i + 6] = 0xFF;
      jpeg[i + 7] = 0xFF;  // width 65535
      jpeg[i + 8] = 0xFF;
      break;
    }
  }
  EXPECT_FALSE(DecodeJpeg(jpeg).has_value());
}

}  // namespace
