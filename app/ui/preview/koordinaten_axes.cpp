// The coordinate system of TKoordinaten: white background, grid, axis cross
// with arrow heads, tick labels and axis names, then the clip of the drawing area.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "ui/preview/koordinaten.h"

namespace {

// Grid and label loops end here even when a step is tiny against the range.
constexpr int32_t kMaxSteps = 20000;

// "%.<n>f" applied to value; the decimal point is always '.'. Any other
// format (an empty one included) gives no text.
std::string FormatLabel(const std::string& format, double value) {
  if (format.size() != 4 || format[0] != '%' || format[1] != '.' || format[3] != 'f') return {};
  const int precision = format[2] - '0';
  if (precision < 0 || precision > 9) return {};
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, precision);
  return std::string(text, result.ptr);
}

// The steps of an axis: min, min + step, ... up to max, counted so that a
// step too small to change a float value cannot loop for ever.
template <typename Visit>
void ForEachStep(float min, float max, float step, Visit visit) {
  for (int32_t i = 0; i < kMaxSteps; ++i) {
    const float value = min + static_cast<float>(i) * step;
    if (value > max) break;
    visit(value);
  }
}

bool TruncatesToZero(float value) { return std::trunc(static_cast<double>(value) * 1000.0) == 0.0; }

}  // namespace

void TKoordinaten::GetFltFormat(std::string& format, TAxis axis) const {
  const float range = axis == TAxis::X ? maxX_ - minX_ : maxY_ - minY_;
  if (range > 50.0F) {
    format = "%.0f";
  } else if (range > 10.0F) {
    format = "%.0f";
  } else if (range > 1.0F) {
    format = "%.1f";
  } else if (range > 0.1F) {
    format = "%.2f";
  }
}

void TKoordinaten::ZeichneKoordinaten() {
  FlushLines();
  canvas_.ClearClip();
  // The background is white whatever HintergrundFarbe holds.
  canvas_.Fill(kWhite);
  TBrush clear = canvasBrush_;
  clear.style = TBrushStyle::Clear;
  SetCanvasBrush(clear);
  TPen gridPen = canvasPen_;
  gridPen.color = gitterFarbe_;
  SetCanvasPen(gridPen);

  DrawGrid();
  if (achsenKreuz_) DrawAxisCross();
  FlushLines();
  canvas_.SetClip({marginX_, marginY_, width_ - marginX_, height_ - marginY_});
}

void TKoordinaten::LabelInside(int32_t& x, int32_t& y, const std::string& text, TTextAlign align) const {
  const TPixelPoint extent = canvas_.TextExtent(text);
  // The box's left and top for the point as the alignment places it.
  int32_t left = x;
  if (align == TTextAlign::CentreTop) left = x - extent.x / 2;
  if (align == TTextAlign::RightTop || align == TTextAlign::RightBottom) left = x - extent.x;
  const int32_t top = align == TTextAlign::RightBottom ? y - extent.y : y;
  const int32_t shiftX = std::max(0, -left) - std::max(0, std::max(0, left) + extent.x - width_);
  const int32_t shiftY = std::max(0, -top) - std::max(0, std::max(0, top) + extent.y - height_);
  x += shiftX;
  y += shiftY;
}

void TKoordinaten::DrawGrid() {
  const float halfX = scalX_ / 2.0F;
  const float halfY = scalY_ / 2.0F;
  const float maxX = ShownMaxX();
  const float maxY = ShownMaxY();
  if (gitterStyle_ == gsPunkt || gitterStyle_ == gsKreuz) {
    ForEachStep(minX_, maxX, halfX, [&](float x) {
      ForEachStep(minY_, maxY, halfY, [&](float y) {
        if (achsenKreuz_ && (x == 0.0F || y == 0.0F)) return;
        const int32_t px = PhysX(x);
        const int32_t py = PhysY(y);
        if (gitterStyle_ == gsPunkt) {
          canvas_.Pixel(px, py, gitterFarbe_);
        } else {
          pendingLines_.push_back({px - tick_ + 1, py, px + tick_, py});
          pendingLines_.push_back({px, py - tick_ + 1, px, py + tick_});
        }
      });
    });
  } else if (gitterStyle_ == gsLinie) {
    ForEachStep(minX_, maxX, halfX, [&](float x) {
      if (achsenKreuz_ && x == 0.0F) return;
      const int32_t px = PhysX(x);
      pendingLines_.push_back({px, height_ - marginY_, px, marginY_});
    });
    ForEachStep(minY_, maxY, halfY, [&](float y) {
      if (achsenKreuz_ && y == 0.0F) return;
      const int32_t py = PhysY(y);
      pendingLines_.push_back({marginX_, py, width_ - marginX_, py});
    });
  }
  FlushLines();
}

void TKoordinaten::DrawAxisCross() {
  TPen crossPen = canvasPen_;
  crossPen.color = kreuzFarbe_;
  SetCanvasPen(crossPen);

  const float maxX = ShownMaxX();
  const float maxY = ShownMaxY();
  std::string formatX = "%.2f";
  GetFltFormat(formatX, TAxis::X);
  std::string formatY = "%.2f";
  GetFltFormat(formatY, TAxis::Y);
  const int32_t arrow = 2 * tick_;

  // The axes stay inside the bitmap with room for their labels: the widest
  // Y label left of the Y axis, a whole X label below the X axis.
  int32_t widestY = 0;
  ForEachStep(minY_, maxY, scalY_, [&](float y) {
    widestY = std::max(widestY, canvas_.TextExtent(FormatLabel(formatY, y)).x);
  });
  const int32_t labelHeight = canvas_.TextExtent("0").y;
  int32_t ax = PhysX(0.0);
  int32_t ay = PhysY(0.0);
  if (ax < 5 * charWidth_) ax = 5 * charWidth_;
  if (ax > width_) ax = width_ - 5 * charWidth_;
  if (ax < widestY + arrow + 1) ax = widestY + arrow + 1;
  if (ay > height_ - marginY_) ay = height_ - marginY_ - 3 * fontHeight_;
  if (ay + arrow - 1 + labelHeight > height_) ay = height_ - labelHeight - arrow + 1;
  if (ay < 3 * fontHeight_) ay = 3 * fontHeight_;

  pendingLines_.push_back({0, ay, width_ - 1, ay});
  pendingLines_.push_back({width_ - 1, ay, width_ - arrow, ay - arrow + 1});
  pendingLines_.push_back({width_ - 1, ay, width_ - arrow, ay + arrow - 1});
  pendingLines_.push_back({ax, height_, ax, 0});
  pendingLines_.push_back({ax, 0, ax - arrow + 1, arrow - 1});
  pendingLines_.push_back({ax, 0, ax + arrow - 1, arrow - 1});

  int32_t lastPx = PhysX(minX_);
  ForEachStep(minX_, maxX, scalX_, [&](float x) {
    const int32_t px = PhysX(x);
    lastPx = px;
    if (x == 0.0F) return;
    pendingLines_.push_back({px, ay - tick_, px, ay + tick_});
    // A value that only rounding keeps off 0 is labelled beside the Y axis.
    const int32_t shift = TruncatesToZero(x) ? static_cast<int32_t>(2.5 * charWidth_) : 0;
    const std::string label = FormatLabel(formatX, x);
    int32_t lx = px - shift;
    int32_t ly = ay + arrow - 1;
    LabelInside(lx, ly, label, TTextAlign::CentreTop);
    FlushLines();
    canvas_.Text(lx, ly, label, TTextAlign::CentreTop);
  });
  FlushLines();
  int32_t nameX = lastPx;
  int32_t nameY = ay - tick_;
  LabelInside(nameX, nameY, xName_, TTextAlign::RightBottom);
  canvas_.Text(nameX, nameY, xName_, TTextAlign::RightBottom);

  int32_t lastPy = PhysY(minY_);
  ForEachStep(minY_, maxY, scalY_, [&](float y) {
    const int32_t py = PhysY(y);
    lastPy = py;
    if (y == 0.0F) return;
    pendingLines_.push_back({ax - tick_, py, ax + tick_, py});
    if (TruncatesToZero(y)) return;
    const std::string label = FormatLabel(formatY, y);
    int32_t lx = ax - arrow - 1;
    int32_t ly = py - fontHeight_ / 2;
    LabelInside(lx, ly, label, TTextAlign::RightTop);
    FlushLines();
    canvas_.Text(lx, ly, label, TTextAlign::RightTop);
  });
  FlushLines();
  nameX = ax + charWidth_ + tick_;
  nameY = lastPy - fontHeight_ / 2;
  LabelInside(nameX, nameY, yName_, TTextAlign::LeftTop);
  canvas_.Text(nameX, nameY, yName_, TTextAlign::LeftTop);
}
