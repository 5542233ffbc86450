// The canvas of the window: a QImage with a QPainter kept open on it. The
// XOR pen mode paints with QPainter::RasterOp_SourceXorDestination; pixels
// and text ignore the pen mode, as on the screen's own canvas.
#pragma once

#include <QImage>
#include <QLine>
#include <QPainter>
#include <QRect>
#include <QVector>

#include "ui/preview/canvas.h"

class TQtImageCanvas final : public TCanvas {
 public:
  TQtImageCanvas();
  ~TQtImageCanvas() override;
  TQtImageCanvas(const TQtImageCanvas&) = delete;
  TQtImageCanvas& operator=(const TQtImageCanvas&) = delete;

  const QImage& Image() const { return image_; }

  void Resize(int32_t width, int32_t height) override;
  void SetPen(const TPen& pen) override;
  void SetBrush(const TBrush& brush) override;
  void SetFont(const TFont& font) override;
  int32_t AverageCharWidth() override;
  TPixelPoint TextExtent(std::string_view text) override;
  void Fill(TColor color) override;
  void Pixel(int32_t x, int32_t y, TColor color) override;
  void Lines(std::span<const TPixelLine> lines) override;
  void Arc(const TPixelRect& box, TPixelPoint start, TPixelPoint end) override;
  void Ellipse(const TPixelRect& box) override;
  void Rectangle(const TPixelRect& box) override;
  void Text(int32_t x, int32_t y, std::string_view text, TTextAlign align) override;
  void SetClip(const TPixelRect& rect) override;
  void ClearClip() override;

 private:
  // Opens the painter on the image with the current style.
  void Begin();
  void DrawThinLines(std::span<const TPixelLine> lines);

  QImage image_;
  QPainter painter_;
  TPen pen_;
  TBrush brush_;
  TFont font_;
  bool clipped_ = false;
  QRect clip_;
  QVector<QLine> lines_;
};

// A colour of the job's parameters (0x00BBGGRR) as Qt's.
QColor ToQColor(TColor color);
