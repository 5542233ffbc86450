// The lamp picture of the LED indicator TAutoLed: a 22 x 22 round lamp in a
// grey frame whose lime face is recoloured to show the lamp's state.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int32_t kLedSize = 22;
// Colours are 0xRRGGBB.
inline constexpr uint32_t kLedFaceColour = 0x00FF00;  // lime, the face in the picture

// Row by row from the top, pixel (x, y) at [y * kLedSize + x].
using TLedPixels = std::array<uint32_t, kLedSize * kLedSize>;

// The picture as drawn.
const TLedPixels& LedPicture();
// The picture with its face (the lime area connected to pixel (11, 11))
// filled with the colour; highlight, outline and frame stay.
TLedPixels LedImage(uint32_t faceColour);
// Whether the pixel belongs to the face.
bool IsLedFace(int32_t x, int32_t y);
