// The lamp picture "LLED" and its face fill.
#include "ui/widgets/led_image.h"

#include <vector>

namespace {

// One hexadecimal digit per pixel: 0 black, 2 green, 7 silver, 8 grey, a lime, f white.
constexpr const char* kLedRows[kLedSize] = {
    "fffffffffffffffffffff2", "f777777700000077777772", "f7777700ffffff00777772", "f77700ff00000077007772",
    "f770ff00aaaaaa00770772", "f770f0aaaaaaaaaa070772", "f70f0aaaffaaaaaaa07072", "f70f0aaffaaaaaaaa07072",
    "f0f0aaffaaaaaaaaaa0802", "f0f0aafaaaaaaaaaaa0802", "f0f0aaaaaaaaaaaaaa0802", "f0f0affaaaaaaaaaaa0802",
    "f0f0affaaaaaaaaaaa0802", "f0f0aaaaaaaaaaaaaa0802", "f7070aaaaaaaaaaaa08072", "f7070aaaaaaaaaaaa08072",
    "f77070aaaaaaaaaa080772", "f7707700aaaaaa00880772", "f777007700000088007772", "f777770088888800777772",
    "f777777700000077777772", "2222222222222222222222",
};

// White is the default, so it serves the digit f as well as any digit without a case of its own.
uint32_t PaletteColour(char digit) {
  switch (digit) {
    case '0': return 0x000000;
    case '2': return 0x008000;
    case '7': return 0xC0C0C0;
    case '8': return 0x808080;
    case 'a': return 0x00FF00;
    default: return 0xFFFFFF;
  }
}

// The pixels are stored row by row: the one at x, y has index y * kLedSize + x, the order in which
// FaceMask and LedImage read them.
TLedPixels DecodePicture() {
  TLedPixels pixels{};
  for (int32_t y = 0; y < kLedSize; ++y) {
    for (int32_t x = 0; x < kLedSize; ++x) pixels[y * kLedSize + x] = PaletteColour(kLedRows[y][x]);
  }
  return pixels;
}

// The surface fill of the picture's face: the area of the face colour that
// reaches the centre through its four neighbours.
std::array<bool, kLedSize * kLedSize> FaceMask() {
  const TLedPixels& picture = LedPicture();
  std::array<bool, kLedSize * kLedSize> face{};
  // The fill starts at pixel 11, 11, which must have the face colour; otherwise the mask stays
  // empty and LedImage recolours nothing.
  std::vector<int32_t> pending = {11 * kLedSize + 11};
  while (!pending.empty()) {
    const int32_t at = pending.back();
    pending.pop_back();
    // A pixel can be pushed by several neighbours, so it is tested when taken out. Skipping those
    // already marked makes the loop end, and pixels of another colour stop the spread.
    if (face[at] || picture[at] != kLedFaceColour) continue;
    face[at] = true;
    const int32_t x = at % kLedSize;
    const int32_t y = at / kLedSize;
    // The edge tests keep the fill from wrapping around: the index before the start of a row
    // belongs to the end of the row above. They also keep every index within the picture.
    if (x > 0) pending.push_back(at - 1);
    if (x < kLedSize - 1) pending.push_back(at + 1);
    if (y > 0) pending.push_back(at - kLedSize);
    if (y < kLedSize - 1) pending.push_back(at + kLedSize);
  }
  return face;
}

}  // namespace

// Decoded on the first call and then shared, so callers that change pixels must work on a copy, as
// LedImage does.
const TLedPixels& LedPicture() {
  static const TLedPixels picture = DecodePicture();
  return picture;
}

bool IsLedFace(int32_t x, int32_t y) {
  static const std::array<bool, kLedSize * kLedSize> face = FaceMask();
  // The range tests come before the lookup, so a point outside the picture gives false instead of
  // reading beyond the mask.
  return x >= 0 && y >= 0 && x < kLedSize && y < kLedSize && face[y * kLedSize + x];
}

// Only the connected face takes the new colour. The rim, the highlight and the surroundings keep
// theirs, even where faceColour equals one of those colours, because the mask comes from the
// original picture.
TLedPixels LedImage(uint32_t faceColour) {
  TLedPixels image = LedPicture();
  for (int32_t at = 0; at < kLedSize * kLedSize; ++at) {
    if (IsLedFace(at % kLedSize, at / kLedSize)) image[at] = faceColour;
  }
  return image;
}
