// The coordinate-system component: properties, the mapping between logical
// units and pixels, and the drawing primitives.
#include "ui/preview/koordinaten.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Pixel values stay far inside 32 bits, so that margins and offsets added to
// them cannot overflow.
constexpr double kPixelLimit = 1e9;
// Lines are cut this far outside the bitmap before they become pixels.
constexpr double kLineRoom = 64.0;
// At this many waiting lines the queue is handed to the canvas, which limits its memory and still
// draws many lines per call.
constexpr std::size_t kLineBatch = 8192;

int32_t TruncatePixel(double value) {
  // NaN has to be caught first: clamp lets it through, and converting it to an integer is
  // undefined. Other values are limited and then cut towards zero, so 12.9 gives 12 and -0.7 gives
  // 0.
  if (std::isnan(value)) return 0;
  return static_cast<int32_t>(std::clamp(value, -kPixelLimit, kPixelLimit));
}

// Cuts the segment to the box (Liang-Barsky); false when nothing of it lies inside.
bool ClipSegment(double& x1, double& y1, double& x2, double& y2, double xlo, double ylo, double xhi, double yhi) {
  // t0 and t1 bound the part of the segment still inside, as fractions of its length; each edge of
  // the box can only narrow them.
  double t0 = 0.0;
  double t1 = 1.0;
  const double dx = x2 - x1;
  const double dy = y2 - y1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x1 - xlo, xhi - x1, y1 - ylo, yhi - y1};
  for (int i = 0; i < 4; ++i) {
    // The segment runs parallel to this edge, so it is either wholly outside it or not limited by
    // it.
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    // A negative p means the segment enters across this edge, a positive one that it leaves. From
    // x = -100 to 100 in a box from 0 to 50, the left edge gives t0 = 100/200 = 0.5 and the right
    // edge t1 = 150/200 = 0.75, which leaves x = 0 to 50.
    if (p[i] < 0.0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
  }
  // The start is saved because x1 and y1 are overwritten before the end point is worked out from
  // them.
  const double sx = x1;
  const double sy = y1;
  x1 = sx + t0 * dx;
  y1 = sy + t0 * dy;
  x2 = sx + t1 * dx;
  y2 = sy + t1 * dy;
  return true;
}

}  // namespace

TKoordinaten::TKoordinaten(TCanvas& canvas) : canvas_(canvas) {
  canvas_.Resize(width_, height_);
  canvas_.SetFont(font_);
  SetCanvasPen(pen_);
  SetCanvasBrush(brush_);
  SetSfX();
  SetSfY();
}

// Both axes are recalculated for either one, because with keepAspect_ a change in one range can
// alter the other's scale.
void TKoordinaten::SetSfX() { SetScales(); }
void TKoordinaten::SetSfY() { SetScales(); }

void TKoordinaten::SetScales() {
  // Pixels per unit, with a margin taken off both sides: width 220, margin 10 and a range of 0 to
  // 100 give 200 / 100 = 2. The setters keep the minimum below the maximum, so the divisor is not
  // zero.
  sfX_ = (width_ - 2 * marginX_) / (static_cast<double>(maxX_) - minX_);
  sfY_ = (height_ - 2 * marginY_) / (static_cast<double>(maxY_) - minY_);
  // The smaller scale is the one at which both ranges still fit.
  if (keepAspect_) sfX_ = sfY_ = std::min(sfX_, sfY_);
}

float TKoordinaten::ShownMaxX() const {
  // With a common scale one axis can have room beyond its maximum. Width 420, margin 10, minimum 0
  // and scale 2 show up to 400 / 2 = 200, even if maxX_ is 100. A scale that is not positive, as
  // when the margins fill the bitmap, gives maxX_ itself.
  if (!keepAspect_ || !(sfX_ > 0.0)) return maxX_;
  return std::max(maxX_, static_cast<float>(minX_ + (width_ - 2 * marginX_) / sfX_));
}

float TKoordinaten::ShownMaxY() const {
  if (!keepAspect_ || !(sfY_ > 0.0)) return maxY_;
  return std::max(maxY_, static_cast<float>(minY_ + (height_ - 2 * marginY_) / sfY_));
}

void TKoordinaten::SetKeepAspect(bool on) {
  if (on == keepAspect_) return;
  keepAspect_ = on;
  SetScales();
  RedrawIfVisible();
}

void TKoordinaten::RedrawIfVisible() {
  if (visible_) Redraw();
}

void TKoordinaten::SetMinX(float value) {
  // A value that would empty or reverse the range is ignored. To go from 0..100 to 200..300 the
  // maximum must therefore be set first, or both at once with SetValues.
  if (value == minX_ || value >= maxX_) return;
  minX_ = value;
  SetSfX();
  RedrawIfVisible();
}

void TKoordinaten::SetMaxX(float value) {
  if (value == maxX_ || value <= minX_) return;
  maxX_ = value;
  SetSfX();
  RedrawIfVisible();
}

void TKoordinaten::SetMinY(float value) {
  if (value == minY_ || value >= maxY_) return;
  minY_ = value;
  SetSfY();
  RedrawIfVisible();
}

void TKoordinaten::SetMaxY(float value) {
  if (value == maxY_ || value <= minY_) return;
  maxY_ = value;
  SetSfY();
  RedrawIfVisible();
}

void TKoordinaten::SetScalX(float value) {
  if (value == scalX_ || !(value > 0.0F)) return;
  scalX_ = value;
  RedrawIfVisible();
}

void TKoordinaten::SetScalY(float value) {
  if (value == scalY_ || !(value > 0.0F)) return;
  scalY_ = value;
  RedrawIfVisible();
}

void TKoordinaten::SetValues(float minX, float maxX, float minY, float maxY, float scalX, float scalY) {
  // All six values are taken or none. The negated comparisons also turn away NaN, which would pass
  // a plain test for the opposite.
  if (!(minX < maxX) || !(minY < maxY) || !(scalX > 0.0F) || !(scalY > 0.0F)) return;
  minX_ = minX;
  maxX_ = maxX;
  minY_ = minY;
  maxY_ = maxY;
  scalX_ = scalX;
  scalY_ = scalY;
  SetSfX();
  SetSfY();
  Redraw();
}

void TKoordinaten::SetHgF(TColor color) {
  if (color == hintergrundFarbe_) return;
  hintergrundFarbe_ = color;
  Redraw();
}

void TKoordinaten::SetGiF(TColor color) {
  if (color == gitterFarbe_) return;
  gitterFarbe_ = color;
  Redraw();
}

void TKoordinaten::SetKrF(TColor color) {
  if (color == kreuzFarbe_) return;
  kreuzFarbe_ = color;
  Redraw();
}

void TKoordinaten::SetFarben(TColor background, TColor grid, TColor cross) {
  hintergrundFarbe_ = background;
  gitterFarbe_ = grid;
  kreuzFarbe_ = cross;
  Redraw();
}

void TKoordinaten::SetGitterStyle(TGitterStyle style) {
  if (style == gitterStyle_) return;
  gitterStyle_ = style;
  Redraw();
}

void TKoordinaten::SetAchsenKreuz(bool on) {
  if (on == achsenKreuz_) return;
  achsenKreuz_ = on;
  Redraw();
}

void TKoordinaten::SetXName(const std::string& name) {
  if (name == xName_) return;
  xName_ = name;
  if (achsenKreuz_) Redraw();
}

void TKoordinaten::SetYName(const std::string& name) {
  if (name == yName_) return;
  yName_ = name;
  if (achsenKreuz_) Redraw();
}

void TKoordinaten::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  // Range and step setters skip drawing while the component is hidden, so their changes are caught
  // up here.
  if (visible_) Redraw();
}

void TKoordinaten::SetCanvasPen(const TPen& pen) {
  // Waiting lines were queued for the old pen and have to be drawn before it changes.
  FlushLines();
  canvasPen_ = pen;
  canvas_.SetPen(pen);
}

void TKoordinaten::SetCanvasBrush(const TBrush& brush) {
  FlushLines();
  canvasBrush_ = brush;
  canvas_.SetBrush(brush);
}

void TKoordinaten::SetPen(const TPen& pen) {
  // pen_ is the lasting setting that RestoreStyle returns to; canvasPen_ is what the canvas holds
  // at the moment.
  pen_ = pen;
  SetCanvasPen(pen_);
}

void TKoordinaten::SetBrush(const TBrush& brush) {
  brush_ = brush;
  SetCanvasBrush(brush_);
}

void TKoordinaten::SetFont(const TFont& font) {
  font_ = font;
  FontChanged(TFontSender::Font);
}

void TKoordinaten::FontChanged(TFontSender sender) {
  if (sender != TFontSender::None) canvas_.SetFont(font_);
  // The font height is stored as a negative number: -11 gives 11 pixels. With an average character
  // width of 6 the margins become 12 across and 11 down, and the scales must follow them.
  fontHeight_ = -font_.height;
  charWidth_ = canvas_.AverageCharWidth();
  marginX_ = 2 * charWidth_;
  marginY_ = fontHeight_;
  SetSfX();
  SetSfY();
  // Paint passes None, which prevents Redraw and Paint from calling each other again.
  if (sender != TFontSender::None) Redraw();
}

int32_t TKoordinaten::PhysX(double x) const { return TruncatePixel((x - minX_) * sfX_) + marginX_; }
// Pixel rows count downwards, so the distance from MinY is taken off the height. Height 200,
// margin 10, scale 2 and minimum 0 put y = 30 at 200 - 60 - 10 = 130, and LogY(130) gives 30
// again.
int32_t TKoordinaten::PhysY(double y) const { return height_ - TruncatePixel((y - minY_) * sfY_) - marginY_; }
double TKoordinaten::LogX(int32_t px) const { return (px - marginX_) / sfX_ + minX_; }
double TKoordinaten::LogY(int32_t py) const { return (height_ - py - marginY_) / sfY_ + minY_; }

TLogPoint TKoordinaten::Log(TPixelPoint point) const {
  return {static_cast<float>(LogX(point.x)), static_cast<float>(LogY(point.y))};
}

TPixelRect TKoordinaten::PhysRect(double x1, double y1, double x2, double y2) const {
  // Corners may come in any order, and the flipped y axis swaps top and bottom as well, so the box
  // is sorted after the conversion.
  const int32_t a = PhysX(x1);
  const int32_t b = PhysY(y1);
  const int32_t c = PhysX(x2);
  const int32_t d = PhysY(y2);
  return {std::min(a, c), std::min(b, d), std::max(a, c), std::max(b, d)};
}

void TKoordinaten::FlushLines() {
  if (pendingLines_.empty()) return;
  canvas_.Lines(pendingLines_);
  pendingLines_.clear();
}

void TKoordinaten::QueueLine(double x1, double y1, double x2, double y2) {
  // Distances from MinX and MinY in pixels, before truncation: PhysX and
  // PhysY truncate exactly these.
  double ix1 = (x1 - minX_) * sfX_;
  double iy1 = (y1 - minY_) * sfY_;
  double ix2 = (x2 - minX_) * sfX_;
  double iy2 = (y2 - minY_) * sfY_;
  // The limits are measured from MinX and MinY, before the margins are added, so the bitmap's left
  // edge lies at -marginX_. The extra room keeps cut ends outside the picture.
  const double xlo = -marginX_ - kLineRoom;
  const double xhi = width_ + kLineRoom;
  const double ylo = -marginY_ - kLineRoom;
  const double yhi = height_ + kLineRoom;
  const bool inside = ix1 >= xlo && ix1 <= xhi && ix2 >= xlo && ix2 <= xhi && iy1 >= ylo && iy1 <= yhi &&
                      iy2 >= ylo && iy2 <= yhi;
  // Lines wholly inside keep their exact ends; only the others are cut or dropped.
  if (!inside && !ClipSegment(ix1, iy1, ix2, iy2, xlo, ylo, xhi, yhi)) return;
  const TPixelLine line{TruncatePixel(ix1) + marginX_, height_ - TruncatePixel(iy1) - marginY_,
                        TruncatePixel(ix2) + marginX_, height_ - TruncatePixel(iy2) - marginY_};
  // A line that begins and ends in one pixel draws nothing.
  if (line.x1 == line.x2 && line.y1 == line.y2) return;
  pendingLines_.push_back(line);
  if (pendingLines_.size() >= kLineBatch) FlushLines();
}

void TKoordinaten::PutPixel(double x, double y) {
  // Drawn at once, so the lines queued earlier must go out first to keep the drawing order.
  FlushLines();
  canvas_.Pixel(PhysX(x), PhysY(y), canvasPen_.color);
  penX_ = x;
  penY_ = y;
}

void TKoordinaten::MoveTo(double x, double y) {
  penX_ = x;
  penY_ = y;
}

void TKoordinaten::LineTo(double x, double y) { Line(penX_, penY_, x, y); }

void TKoordinaten::Line(double x1, double y1, double x2, double y2) {
  QueueLine(x1, y1, x2, y2);
  // The position moves on even if the line was dropped, so the next LineTo starts in the right
  // place. It is kept in logical units, which stops pixel rounding from adding up.
  penX_ = x2;
  penY_ = y2;
}

void TKoordinaten::Arc(double x, double y, double startAngle, double endAngle, double radius) {
  FlushLines();
  constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;
  const double startX = x + radius * std::cos(startAngle * kRadiansPerDegree);
  const double startY = y + radius * std::sin(startAngle * kRadiansPerDegree);
  const double endX = x + radius * std::cos(endAngle * kRadiansPerDegree);
  const double endY = y + radius * std::sin(endAngle * kRadiansPerDegree);
  // Angles are in degrees, and the two points only give the canvas its rays. Around (0, 0) with
  // radius 10, an arc from 0 to 90 starts at (10, 0) and leaves the pen position at (0, 10).
  canvas_.Arc(PhysRect(x - radius, y - radius, x + radius, y + radius), {PhysX(startX), PhysY(startY)},
              {PhysX(endX), PhysY(endY)});
  penX_ = endX;
  penY_ = endY;
}

void TKoordinaten::Circle(double x, double y, double radius) { Ellipse(x - radius, y - radius, x + radius, y + radius); }

void TKoordinaten::Ellipse(double x1, double y1, double x2, double y2) {
  FlushLines();
  // Unlike Rectangle and Arc, this leaves the pen position where it was.
  canvas_.Ellipse(PhysRect(x1, y1, x2, y2));
}

void TKoordinaten::Rectangle(double x1, double y1, double x2, double y2) {
  FlushLines();
  canvas_.Rectangle(PhysRect(x1, y1, x2, y2));
  penX_ = x2;
  penY_ = y2;
}

void TKoordinaten::TextOutA(double x, double y, const std::string& text, TTextAlign align) {
  TBrush transparent = canvasBrush_;
  // A clear brush keeps the picture visible behind the letters. Setting it also sends out waiting
  // lines, so they end up beneath the text.
  transparent.style = TBrushStyle::Clear;
  SetCanvasBrush(transparent);
  canvas_.Text(PhysX(x), PhysY(y), text, align);
  SetCanvasPen(pen_);
}

void TKoordinaten::Polygon(std::span<const TLogPoint> /*points*/) {}

void TKoordinaten::RestoreStyle(bool pen, bool brush) {
  if (pen) SetCanvasPen(pen_);
  if (brush) SetCanvasBrush(brush_);
}

void TKoordinaten::Redraw() {
  // With autoPaint_ off neither the picture nor the two callbacks are run from here.
  if (!autoPaint_) return;
  ZeichneKoordinaten();
  // The grid drawing may change pen and brush, so both are reset before onPaint_ draws on top of
  // it. Paint comes last to send out the lines still queued.
  RestoreStyle(true, true);
  if (onPaint_) onPaint_(*this);
  Paint();
}

void TKoordinaten::Paint() {
  FlushLines();
  if (firstPaint_) {
    firstPaint_ = false;
    // The first call measures the font, which sets the margins and scales, and returns; onScreen_
    // is called from the second call on.
    FontChanged(TFontSender::None);
    return;
  }
  if (onScreen_) onScreen_();
}

void TKoordinaten::SetBounds(int32_t /*left*/, int32_t /*top*/, int32_t width, int32_t height) {
  // Waiting lines hold pixels of the old size and must be drawn before the bitmap is replaced.
  FlushLines();
  width_ = width;
  height_ = height;
  canvas_.Resize(width, height);
  if (maxX_ != minX_) {
    SetSfX();
    SetSfY();
  }
  // Resize leaves the new bitmap undefined, so the picture has to be drawn again.
  Redraw();
}
