// TKoordinaten, the coordinate-system component: logical (floating-point)
// limits mapped onto an off-screen bitmap with margins for the labels, an
// optional grid, an axis cross with arrow heads, tick labels and axis names.
// Client code draws in logical units; every primitive is clipped to the area
// inside the margins, and the screen shows the bitmap at the next Paint.
//
// The component knows no window: it draws through a TCanvas and tells its
// owner through the screen callback when the bitmap is to be shown.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "ui/preview/canvas.h"

struct TLogPoint {
  float X = 0.0F;
  float Y = 0.0F;
};

enum TGitterStyle : int32_t { gsLeer = 0, gsPunkt = 1, gsLinie = 2, gsKreuz = 3 };

// Who reports a font change: the Font property, the component itself, or
// nobody (the first Paint, which only measures).
enum class TFontSender { None, Font, Component };

enum class TAxis { X, Y };

class TKoordinaten {
 public:
  // A 250 x 250 component on the canvas, limits -10..10 with step 1.
  explicit TKoordinaten(TCanvas& canvas);
  TKoordinaten(const TKoordinaten&) = delete;
  TKoordinaten& operator=(const TKoordinaten&) = delete;

  // Properties. A setter of a limit ignores a value equal to the current one
  // and one that would make the minimum reach the maximum.
  float MinX() const { return minX_; }
  float MaxX() const { return maxX_; }
  float MinY() const { return minY_; }
  float MaxY() const { return maxY_; }
  float ScalX() const { return scalX_; }
  float ScalY() const { return scalY_; }
  void SetMinX(float value);
  void SetMaxX(float value);
  void SetMinY(float value);
  void SetMaxY(float value);
  // A step of 0 or less is ignored: the grid and label loops walk by it.
  void SetScalX(float value);
  void SetScalY(float value);
  // All six at once; ignored unless MinX < MaxX, MinY < MaxY and both steps are above 0.
  void SetValues(float minX, float maxX, float minY, float maxY, float scalX, float scalY);

  TColor HintergrundFarbe() const { return hintergrundFarbe_; }
  TColor GitterFarbe() const { return gitterFarbe_; }
  TColor KreuzFarbe() const { return kreuzFarbe_; }
  void SetHgF(TColor color);
  void SetGiF(TColor color);
  void SetKrF(TColor color);
  void SetFarben(TColor background, TColor grid, TColor cross);
  TGitterStyle GitterStyle() const { return gitterStyle_; }
  void SetGitterStyle(TGitterStyle style);
  bool AchsenKreuz() const { return achsenKreuz_; }
  void SetAchsenKreuz(bool on);
  const std::string& XName() const { return xName_; }
  const std::string& YName() const { return yName_; }
  void SetXName(const std::string& name);
  void SetYName(const std::string& name);
  // Off: setters store their values and nothing is drawn.
  bool AutoPaint() const { return autoPaint_; }
  void SetAutoPaint(bool on) { autoPaint_ = on; }
  // On: one scale for X and Y, the smaller of the two that fill the drawing
  // area, so that a square is drawn square and a circle round at every size;
  // the grid and the labels then run on to the edges of the drawing area.
  bool KeepAspect() const { return keepAspect_; }
  void SetKeepAspect(bool on);
  // While hidden the setters do not redraw; showing again redraws once.
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);

  // The style client drawing uses; each setter copies it onto the canvas.
  const TPen& Pen() const { return pen_; }
  const TBrush& Brush() const { return brush_; }
  const TFont& Font() const { return font_; }
  void SetPen(const TPen& pen);
  void SetBrush(const TBrush& brush);
  void SetFont(const TFont& font);
  void FontChanged(TFontSender sender);

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  double SfX() const { return sfX_; }
  double SfY() const { return sfY_; }
  int32_t MarginX() const { return marginX_; }
  int32_t MarginY() const { return marginY_; }

  // Logical <-> pixel. Pixels far outside any bitmap saturate.
  int32_t PhysX(double x) const;
  int32_t PhysY(double y) const;
  double LogX(int32_t px) const;
  double LogY(int32_t py) const;
  TPixelPoint Phys(TLogPoint point) const { return {PhysX(point.X), PhysY(point.Y)}; }
  TLogPoint Log(TPixelPoint point) const;

  // Drawing in logical units with the canvas's pen and brush.
  void PutPixel(double x, double y);
  void MoveTo(double x, double y);
  void LineTo(double x, double y);
  void Line(double x1, double y1, double x2, double y2);
  // Angles in degrees, anticlockwise from the X axis.
  void Arc(double x, double y, double startAngle, double endAngle, double radius);
  void Circle(double x, double y, double radius);
  void Ellipse(double x1, double y1, double x2, double y2);
  void Rectangle(double x1, double y1, double x2, double y2);
  void TextOutA(double x, double y, const std::string& text, TTextAlign align);
  // Draws nothing.
  void Polygon(std::span<const TLogPoint> points);

  // Copies the component's Pen and/or Brush onto the canvas.
  void RestoreStyle(bool pen, bool brush);
  // With AutoPaint: the coordinate system, the style, OnPaint, Paint.
  void Redraw();
  // The first call measures the font; every later one shows the bitmap.
  void Paint();
  // A new bitmap size; redraws.
  void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);
  // Draws the coordinate system into the bitmap.
  void ZeichneKoordinaten();
  // The label format of an axis by its range; a range of 0.1 or less leaves format as it was.
  void GetFltFormat(std::string& format, TAxis axis) const;

  // Called on every redraw after the coordinate system is drawn.
  void SetOnPaint(std::function<void(TKoordinaten&)> handler) { onPaint_ = std::move(handler); }
  // Called when the bitmap is to be copied onto the screen.
  void SetOnScreen(std::function<void()> handler) { onScreen_ = std::move(handler); }

  // Lines drawn since the last flush go to the canvas in one call; every
  // other drawing and every style change flushes first.
  void FlushLines();

 private:
  void SetSfX();
  void SetSfY();
  // Both scales from the drawing area, the same one when KeepAspect is on.
  void SetScales();
  // The largest logical X and Y inside the drawing area.
  float ShownMaxX() const;
  float ShownMaxY() const;
  // A label's text moved so that its box lies inside the bitmap.
  void LabelInside(int32_t& x, int32_t& y, const std::string& text, TTextAlign align) const;
  void RedrawIfVisible();
  // Canvas style as the component last set it, so that the coordinate
  // system can change one field of it.
  void SetCanvasPen(const TPen& pen);
  void SetCanvasBrush(const TBrush& brush);
  TPixelRect PhysRect(double x1, double y1, double x2, double y2) const;
  // Adds a pixel line, clipped to the bitmap (with some room) in floating point first.
  void QueueLine(double x1, double y1, double x2, double y2);
  void DrawGrid();
  void DrawAxisCross();

  TCanvas& canvas_;
  double sfX_ = 0.0;
  double sfY_ = 0.0;
  float minX_ = -10.0F;
  float maxX_ = 10.0F;
  float minY_ = -10.0F;
  float maxY_ = 10.0F;
  float scalX_ = 1.0F;
  float scalY_ = 1.0F;
  double penX_ = 0.0;
  double penY_ = 0.0;
  int32_t fontHeight_ = 0;
  int32_t charWidth_ = 0;
  int32_t marginX_ = 0;
  int32_t marginY_ = 0;
  int32_t tick_ = 3;
  TGitterStyle gitterStyle_ = gsPunkt;
  bool autoPaint_ = true;
  bool firstPaint_ = true;
  bool achsenKreuz_ = true;
  bool visible_ = true;
  bool keepAspect_ = false;
  TColor hintergrundFarbe_ = kWhite;
  TColor gitterFarbe_ = kSilver;
  TColor kreuzFarbe_ = kBlack;
  std::function<void(TKoordinaten&)> onPaint_;
  std::function<void()> onScreen_;
  TFont font_;
  TBrush brush_;
  TPen pen_;
  TPen canvasPen_;
  TBrush canvasBrush_;
  std::string xName_ = "x";
  std::string yName_ = "y";
  int32_t width_ = 250;
  int32_t height_ = 250;
  std::vector<TPixelLine> pendingLines_;
};
