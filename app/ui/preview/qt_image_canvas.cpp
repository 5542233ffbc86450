// The QImage canvas.
#include "ui/preview/qt_image_canvas.h"

#include <QFont>
#include <QFontMetrics>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/qt_cp1252.h"

namespace {

// Draws the preview into a QImage along two routes that share pen, brush, font and clip. Shapes,
// text, fills and styled lines go through the open QPainter; single pixels and thin solid lines
// are written straight into the image memory. Each setter therefore keeps its own copy of the
// value and also passes it to the painter: the copies steer the direct writes and survive a
// Resize, which opens a new painter session. Rectangles arrive with right and bottom exclusive, so
// 16..234 becomes a QRect 218 wide whose last column is 233.
QRect ToQRect(const TPixelRect& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// Degrees anticlockwise on the screen from the centre's X axis to the point.
double ScreenAngle(QPointF centre, TPixelPoint point) {
  // The y difference is reversed because screen y grows downwards: with centre (10, 10), the point
  // (10, 0) above it gives atan2(10, 0), which is 90 degrees.
  return std::atan2(centre.y() - point.y, point.x - centre.x()) * 180.0 / std::numbers::pi;
}

}  // namespace

QColor ToQColor(TColor color) {
  // Red is in the low byte: 0x000083 gives red 131, green 0, blue 0.
  return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                static_cast<int>((color >> 16) & 0xFF));
}

TQtImageCanvas::TQtImageCanvas() { Resize(1, 1); }

TQtImageCanvas::~TQtImageCanvas() {
  if (painter_.isActive()) painter_.end();
}

// QPainter::begin resets the painter's state, so the stored pen, brush and font are applied again.
// The new session has no clip, and clipped_ must say so too or the direct writes would still obey
// the old one.
void TQtImageCanvas::Begin() {
  painter_.begin(&image_);
  SetPen(pen_);
  SetBrush(brush_);
  SetFont(font_);
  clipped_ = false;
}

void TQtImageCanvas::Resize(int32_t width, int32_t height) {
  // The painter must let go of the image before the image is replaced.
  if (painter_.isActive()) painter_.end();
  // At least 1 x 1, since a QImage without size is null and cannot be painted on. The old picture
  // and clip are lost.
  image_ = QImage(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
  image_.fill(Qt::white);
  Begin();
}

void TQtImageCanvas::SetPen(const TPen& pen) {
  pen_ = pen;
  QPen qpen(ToQColor(pen.color));
  if (pen.width <= 1) {
    // One pixel wide, without the end point, like the line of the screen's canvas.
    qpen.setCosmetic(true);
    qpen.setWidth(1);
    qpen.setCapStyle(Qt::FlatCap);
  } else {
    qpen.setWidth(pen.width);
    qpen.setCapStyle(Qt::RoundCap);
    qpen.setJoinStyle(Qt::RoundJoin);
  }
  qpen.setStyle(pen.style == TPenStyle::Dash ? Qt::DashLine : Qt::SolidLine);
  painter_.setPen(qpen);
  // The composition mode belongs to the painter, not to the pen, so it also governs the brush fill
  // of shapes until the next SetPen. Under Xor, drawing the same shape twice restores the pixels.
  painter_.setCompositionMode(pen.mode == TPenMode::Xor ? QPainter::RasterOp_SourceXorDestination
                                                        : QPainter::CompositionMode_SourceOver);
}

void TQtImageCanvas::SetBrush(const TBrush& brush) {
  brush_ = brush;
  painter_.setBrush(brush.style == TBrushStyle::Solid ? QBrush(ToQColor(brush.color)) : QBrush(Qt::NoBrush));
}

void TQtImageCanvas::SetFont(const TFont& font) {
  font_ = font;
  QFont qfont = painter_.font();
  // A negative height is a size in pixels: -11 gives 11. Zero and positive heights give 1, as Qt
  // accepts only sizes above 0.
  qfont.setPixelSize(std::max(1, -font.height));
  painter_.setFont(qfont);
}

int32_t TQtImageCanvas::AverageCharWidth() { return QFontMetrics(painter_.font()).averageCharWidth(); }

// Measures with the font set last and with the same CP1252 conversion as Text, so the width
// matches what is drawn.
TPixelPoint TQtImageCanvas::TextExtent(std::string_view text) {
  const QFontMetrics metrics(painter_.font());
  return {metrics.horizontalAdvance(platform::QStringFromCp1252(text)), metrics.height()};
}

// Covers the whole image whatever the clip and pen mode. Save and restore bring both back, so the
// painter stays in step with clipped_ and clip_.
void TQtImageCanvas::Fill(TColor color) {
  painter_.save();
  painter_.setClipping(false);
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter_.fillRect(image_.rect(), ToQColor(color));
  painter_.restore();
}

void TQtImageCanvas::Pixel(int32_t x, int32_t y, TColor color) {
  // The painter's clip does not hold for direct writes, so image bounds and clip are both tested
  // here.
  if (!image_.rect().contains(x, y) || (clipped_ && !clip_.contains(x, y))) return;
  reinterpret_cast<QRgb*>(image_.scanLine(y))[x] = ToQColor(color).rgb();
}

void TQtImageCanvas::Lines(std::span<const TPixelLine> lines) {
  // Only this style can skip the painter; dashed, Xor and wider lines need its stroking. A width
  // of 0 counts as thin, as in SetPen.
  if (pen_.width <= 1 && pen_.style == TPenStyle::Solid && pen_.mode == TPenMode::Copy) {
    DrawThinLines(lines);
    return;
  }
  lines_.resize(static_cast<qsizetype>(lines.size()));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TPixelLine& l = lines[i];
    lines_[static_cast<qsizetype>(i)] = QLine(l.x1, l.y1, l.x2, l.y2);
  }
  painter_.drawLines(lines_.constData(), static_cast<int>(lines_.size()));
}

// The lines of a job: many, one pixel wide, solid, painted over what is
// there. Written straight into the image, each from its first pixel up to
// but not including its last, inside the clip.
void TQtImageCanvas::DrawThinLines(std::span<const TPixelLine> lines) {
  // QRect's right and bottom are inclusive here, hence the <= tests below.
  const QRect area = clipped_ ? clip_.intersected(image_.rect()) : image_.rect();
  if (area.isEmpty()) return;
  const int32_t left = area.left();
  const int32_t right = area.right();
  const int32_t top = area.top();
  const int32_t bottom = area.bottom();
  const QRgb color = ToQColor(pen_.color).rgb();
  uchar* const bits = image_.bits();
  const qsizetype stride = image_.bytesPerLine();
  for (const TPixelLine& l : lines) {
    // Skips lines whose bounding box misses the area. A line that passes this test is walked along
    // its full length, even where it writes nothing.
    if (std::max(l.x1, l.x2) < left || std::min(l.x1, l.x2) > right || std::max(l.y1, l.y2) < top ||
        std::min(l.y1, l.y2) > bottom) {
      continue;
    }
    // Bresenham's algorithm for all directions, with dy held negative. From (0, 0) to (3, 1): dx
    // 3, dy -1, error 2; it writes (0, 0), (1, 0) and (2, 1), then stops at (3, 1). A line of no
    // length writes nothing. The differences and their doubles must fit in int32_t.
    const int32_t dx = std::abs(l.x2 - l.x1);
    const int32_t dy = -std::abs(l.y2 - l.y1);
    const int32_t stepX = l.x1 < l.x2 ? 1 : -1;
    const int32_t stepY = l.y1 < l.y2 ? 1 : -1;
    int32_t error = dx + dy;
    int32_t x = l.x1;
    int32_t y = l.y1;
    while (x != l.x2 || y != l.y2) {
      if (x >= left && x <= right && y >= top && y <= bottom) {
        reinterpret_cast<QRgb*>(bits + y * stride)[x] = color;
      }
      const int32_t doubled = 2 * error;
      if (doubled >= dy) {
        error += dy;
        x += stepX;
      }
      if (doubled <= dx) {
        error += dx;
        y += stepY;
      }
    }
  }
}

void TQtImageCanvas::Arc(const TPixelRect& box, TPixelPoint start, TPixelPoint end) {
  const QRect rect = ToQRect(box);
  // Taken in floating point because QRect's own centre is rounded to whole pixels.
  const QPointF centre = QRectF(rect).center();
  const double from = ScreenAngle(centre, start);
  double span = ScreenAngle(centre, end) - from;
  // Keeps the sweep anticlockwise: from 90 to 0 degrees gives -90, so 270. Equal angles give the
  // full circle. Qt takes sixteenths of a degree, here 1440 and 4320.
  if (span <= 0.0) span += 360.0;
  painter_.drawArc(rect, static_cast<int>(std::lround(from * 16.0)), static_cast<int>(std::lround(span * 16.0)));
}

void TQtImageCanvas::Ellipse(const TPixelRect& box) { painter_.drawEllipse(ToQRect(box)); }

void TQtImageCanvas::Rectangle(const TPixelRect& box) {
  // Sides far outside the image are brought near it: they stay outside, and
  // the raster engine never sees coordinates beyond its range.
  const int32_t room = pen_.width + 2;
  // With pen width 1 the room is 3, so on an image 250 wide a left of -5000 becomes -3 and a right
  // of 100000 becomes 253.
  auto near = [room](int32_t value, int32_t size) { return std::clamp(value, -room, size + room); };
  const int32_t left = near(box.left, image_.width());
  const int32_t right = near(box.right, image_.width());
  const int32_t top = near(box.top, image_.height());
  const int32_t bottom = near(box.bottom, image_.height());
  // drawRect's outline reaches one pixel beyond the given width, hence the -1: a box from 10 to 20
  // covers columns 10 to 19.
  painter_.drawRect(QRect(left, top, std::max(0, right - left - 1), std::max(0, bottom - top - 1)));
}

void TQtImageCanvas::Text(int32_t x, int32_t y, std::string_view text, TTextAlign align) {
  // The anchor lies on an edge of this box, or at the middle of its top edge, and the alignment
  // flags push the text against it, so no measuring is needed. Text larger than the box is cut
  // off.
  constexpr int kBox = 2000;
  QRect rect;
  int flags = Qt::TextSingleLine;
  switch (align) {
    case TTextAlign::LeftTop:
      rect = QRect(x, y, kBox, kBox);
      flags |= Qt::AlignLeft | Qt::AlignTop;
      break;
    case TTextAlign::CentreTop:
      rect = QRect(x - kBox / 2, y, kBox, kBox);
      flags |= Qt::AlignHCenter | Qt::AlignTop;
      break;
    case TTextAlign::RightTop:
      rect = QRect(x - kBox, y, kBox, kBox);
      flags |= Qt::AlignRight | Qt::AlignTop;
      break;
    case TTextAlign::RightBottom:
      rect = QRect(x - kBox, y - kBox, kBox, kBox);
      flags |= Qt::AlignRight | Qt::AlignBottom;
      break;
  }
  painter_.save();
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter_.setPen(Qt::black);
  painter_.drawText(rect, flags, platform::QStringFromCp1252(text));
  painter_.restore();
}

// clip_ is kept for Pixel and DrawThinLines, which bypass the painter. A new clip replaces the old
// one.
void TQtImageCanvas::SetClip(const TPixelRect& rect) {
  clip_ = ToQRect(rect);
  clipped_ = true;
  painter_.setClipRect(clip_);
}

void TQtImageCanvas::ClearClip() {
  clipped_ = false;
  painter_.setClipping(false);
}
