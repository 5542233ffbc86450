// A canvas that records every call with the pen and brush it was drawn
// with, for tests of the component and the preview.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/preview/canvas.h"

enum class TCanvasOp { Fill, Pixel, Line, Arc, Ellipse, Rectangle, Text, Clip, NoClip };

struct TCanvasCall {
  TCanvasOp op;
  TPixelRect box;  // Line: x1, y1, x2, y2 as left, top, right, bottom; Pixel and Text: left, top
  TPixelPoint start, end;  // Arc
  std::string text;
  TTextAlign align = TTextAlign::LeftTop;
  TColor color = kBlack;  // Fill and Pixel
  TPen pen;
  TBrush brush;
};

class TRecordingCanvas final : public TCanvas {
 public:
  // averageCharWidth: what the font measures.
  explicit TRecordingCanvas(int32_t averageCharWidth = 8) : charWidth_(averageCharWidth) {}

  void Resize(int32_t width, int32_t height) override;
  void SetPen(const TPen& pen) override { pen_ = pen; }
  void SetBrush(const TBrush& brush) override { brush_ = brush; }
  void SetFont(const TFont& font) override { font_ = font; }
  int32_t AverageCharWidth() override { return charWidth_; }
  // Every character as wide as the average, the box as high as the font.
  TPixelPoint TextExtent(std::string_view text) override {
    return {static_cast<int32_t>(text.size()) * charWidth_, -font_.height};
  }
  void Fill(TColor color) override;
  void Pixel(int32_t x, int32_t y, TColor color) override;
  void Lines(std::span<const TPixelLine> lines) override;
  void Arc(const TPixelRect& box, TPixelPoint start, TPixelPoint end) override;
  void Ellipse(const TPixelRect& box) override;
  void Rectangle(const TPixelRect& box) override;
  void Text(int32_t x, int32_t y, std::string_view text, TTextAlign align) override;
  void SetClip(const TPixelRect& rect) override;
  void ClearClip() override;

  const std::vector<TCanvasCall>& Calls() const { return calls_; }
  // The calls of one kind, in order.
  std::vector<TCanvasCall> Calls(TCanvasOp op) const;
  // The calls of one kind since the last clip, which ends every drawing of
  // the coordinate system: what was drawn on it.
  std::vector<TCanvasCall> SinceClip(TCanvasOp op) const;
  void Clear() { calls_.clear(); }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  const TPen& Pen() const { return pen_; }
  const TBrush& Brush() const { return brush_; }
  const TFont& Font() const { return font_; }

 private:
  TCanvasCall Call(TCanvasOp op) const;

  int32_t charWidth_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  TPen pen_;
  TBrush brush_;
  TFont font_;
  std::vector<TCanvasCall> calls_;
};
