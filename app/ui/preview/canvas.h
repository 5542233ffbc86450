// The drawing surface of the coordinate-system component: an off-screen
// bitmap with a pen, a brush and a font, drawn in pixels. The window draws
// into a QImage (ui/preview/qt_image_canvas.h), tests into a recording
// (ui/preview/recording_canvas.h).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// Colours as the tool colour parameters hold them: 0x00BBGGRR (red 255).
using TColor = uint32_t;
inline constexpr TColor kBlack = 0x000000;
inline constexpr TColor kWhite = 0xFFFFFF;
inline constexpr TColor kSilver = 0xC0C0C0;
inline constexpr TColor kRed = 0x0000FF;
// The face colour of buttons, resolved by the window's palette.
inline constexpr TColor kButtonFace = 0x8000000F;

enum class TPenStyle : uint8_t { Solid, Dash };
// Copy paints the pen colour; Xor combines it with the pixels below, so that
// drawing the same figure twice restores the picture.
enum class TPenMode : uint8_t { Copy, Xor };
struct TPen {
  TColor color = kBlack;
  int32_t width = 1;
  TPenStyle style = TPenStyle::Solid;
  TPenMode mode = TPenMode::Copy;
  bool operator==(const TPen&) const = default;
};

enum class TBrushStyle : uint8_t { Solid, Clear };
struct TBrush {
  TColor color = kWhite;
  TBrushStyle style = TBrushStyle::Solid;
  bool operator==(const TBrush&) const = default;
};

// Height in pixels as a negative number (the character height without the
// leading), as the component's Font property holds it.
struct TFont {
  int32_t height = -11;
  bool operator==(const TFont&) const = default;
};

// Where the point of a text lies on the text's box.
enum class TTextAlign : uint8_t { LeftTop, CentreTop, RightTop, RightBottom };

struct TPixelPoint {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const TPixelPoint&) const = default;
};
struct TPixelLine {
  int32_t x1, y1, x2, y2;
};
// Right and bottom are outside the rectangle.
struct TPixelRect {
  int32_t left, top, right, bottom;
  bool operator==(const TPixelRect&) const = default;
};

class TCanvas {
 public:
  virtual ~TCanvas() = default;

  // A new bitmap of this size; its contents are undefined until filled.
  virtual void Resize(int32_t width, int32_t height) = 0;
  virtual void SetPen(const TPen& pen) = 0;
  virtual void SetBrush(const TBrush& brush) = 0;
  virtual void SetFont(const TFont& font) = 0;
  // Average character width of the font, pixels.
  virtual int32_t AverageCharWidth() = 0;
  // Width and height of the text's box in the font, pixels (x, y).
  virtual TPixelPoint TextExtent(std::string_view text) = 0;

  // The whole bitmap in one colour, whatever the clip.
  virtual void Fill(TColor color) = 0;
  // One pixel in this colour, whatever the pen mode.
  virtual void Pixel(int32_t x, int32_t y, TColor color) = 0;
  // Lines with the pen; the end point is not drawn, so a line from a pixel to
  // itself draws nothing.
  virtual void Lines(std::span<const TPixelLine> lines) = 0;
  // The arc of the ellipse in the box, anticlockwise from the ray through
  // start to the ray through end.
  virtual void Arc(const TPixelRect& box, TPixelPoint start, TPixelPoint end) = 0;
  // Outlined with the pen and filled with the brush.
  virtual void Ellipse(const TPixelRect& box) = 0;
  virtual void Rectangle(const TPixelRect& box) = 0;
  // Text in the font's colour (black) on a transparent background.
  virtual void Text(int32_t x, int32_t y, std::string_view text, TTextAlign align) = 0;

  // Later drawing stays inside the rectangle until ClearClip.
  virtual void SetClip(const TPixelRect& rect) = 0;
  virtual void ClearClip() = 0;
};
