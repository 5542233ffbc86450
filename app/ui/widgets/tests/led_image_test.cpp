// The lamp picture's face fill: which pixels take the lamp's colour.
#include <gtest/gtest.h>

#include "ui/widgets/led_image.h"

namespace {

TEST(LedImageTest, FaceIsTheLimeAreaAndNothingElse) {
  const TLedPixels& picture = LedPicture();
  const TLedPixels red = LedImage(0xFF0000);
  int32_t facePixels = 0;
  for (int32_t y = 0; y < kLedSize; ++y) {
    for (int32_t x = 0; x < kLedSize; ++x) {
      const uint32_t drawn = picture[y * kLedSize + x];
      // The picture's lime is all one face; everything else keeps its colour.
      EXPECT_EQ(IsLedFace(x, y), drawn == kLedFaceColour) << x << "," << y;
      EXPECT_EQ(red[y * kLedSize + x], IsLedFace(x, y) ? 0xFF0000u : drawn) << x << "," << y;
      facePixels += IsLedFace(x, y) ? 1 : 0;
    }
  }
  EXPECT_EQ(facePixels, 153);
}

TEST(LedImageTest, HighlightOutlineAndFrameStay) {
  const TLedPixels black = LedImage(0x000000);
  EXPECT_EQ(black[11 * kLedSize + 11], 0x000000u);  // the centre is face
  EXPECT_EQ(black[6 * kLedSize + 8], 0xFFFFFFu);    // highlight
  EXPECT_EQ(black[4 * kLedSize + 7], 0x000000u);    // outline
  EXPECT_EQ(black[19 * kLedSize + 8], 0x808080u);   // shadow of the frame
  EXPECT_EQ(black[1 * kLedSize + 1], 0xC0C0C0u);    // frame
  EXPECT_EQ(black[21 * kLedSize + 0], 0x008000u);   // bottom edge
  EXPECT_FALSE(IsLedFace(-1, 0));
  EXPECT_FALSE(IsLedFace(0, kLedSize));
}

}  // namespace
