// The coordinate system of TKoordinaten: white background, grid, axis cross
// with arrow heads, tick labels and axis names, then the clip of the drawing area.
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

void TKoordinaten::DrawGrid() {
  const float halfX = scalX_ / 2.0F;
  const float halfY = scalY_ / 2.0F;
  if (gitterStyle_ == gsPunkt || gitterStyle_ == gsKreuz) {
    ForEachStep(minX_, maxX_, halfX, [&](float x) {
      ForEachStep(minY_, maxY_, halfY, [&](float y) {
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
    ForEachStep(minX_, maxX_, halfX, [&](float x) {
      if (achsenKreuz_ && x == 0.0F) return;
      const int32_t px = PhysX(x);
      pendingLines_.push_back({px, height_ - marginY_, px, marginY_});
    });
    ForEachStep(minY_, maxY_, halfY, [&](float y) {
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

  // The axes stay inside the bitmap with room for their labels.
  int32_t ax = PhysX(0.0);
  int32_t ay = PhysY(0.0);
  if (ax < 5 * charWidth_) ax = 5 * charWidth_;
  if (ax > width_) ax = width_ - 5 * charWidth_;
  if (ay > height_ - marginY_) ay = height_ - marginY_ - 3 * fontHeight_;
  if (ay < 3 * fontHeight_) ay = 3 * fontHeight_;

  const int32_t arrow = 2 * tick_;
  pendingLines_.push_back({0, ay, width_ - 1, ay});
  pendingLines_.push_back({width_ - 1, ay, width_ - arrow, ay - arrow + 1});
  pendingLines_.push_back({width_ - 1, ay, width_ - arrow, ay + arrow - 1});
  pendingLines_.push_back({ax, height_, ax, 0});
  pendingLines_.push_back({ax, 0, ax - arrow + 1, arrow - 1});
  pendingLines_.push_back({ax, 0, ax + arrow - 1, arrow - 1});

  std::string format = "%.2f";
  GetFltFormat(format, TAxis::X);
  int32_t lastPx = PhysX(minX_);
  ForEachStep(minX_, maxX_, scalX_, [&](float x) {
    const int32_t px = PhysX(x);
    lastPx = px;
    if (x == 0.0F) return;
    pendingLines_.push_back({px, ay - tick_, px, ay + tick_});
    // A value that only rounding keeps off 0 is labelled beside the Y axis.
    const int32_t shift = TruncatesToZero(x) ? static_cast<int32_t>(2.5 * charWidth_) : 0;
    FlushLines();
    canvas_.Text(px - shift, ay + arrow - 1, FormatLabel(format, x), TTextAlign::CentreTop);
  });
  FlushLines();
  canvas_.Text(lastPx, ay - tick_, xName_, TTextAlign::RightBottom);

  format = "%.2f";
  GetFltFormat(format, TAxis::Y);
  int32_t lastPy = PhysY(minY_);
  ForEachStep(minY_, maxY_, scalY_, [&](float y) {
    const int32_t py = PhysY(y);
    lastPy = py;
    if (y == 0.0F) return;
    pendingLines_.push_back({ax - tick_, py, ax + tick_, py});
    if (TruncatesToZero(y)) return;
    FlushLines();
    canvas_.Text(ax - arrow - 1, py - fontHeight_ / 2, FormatLabel(format, y), TTextAlign::RightTop);
  });
  FlushLines();
  canvas_.Text(ax + charWidth_ + tick_, lastPy - fontHeight_ / 2, yName_, TTextAlign::LeftTop);
}
