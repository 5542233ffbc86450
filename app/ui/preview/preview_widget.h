// The preview component "Koordinaten" as a widget: the coordinate-system
// component on a QImage, shown as it is, with the toolpath preview on it.
// Its mouse events go to the preview's mouse modes; it follows its size.
//
// The main window puts one into its preview area and calls Preview() for the
// job host's fit and redraw requests and for its view buttons:
// FitPreviewView, SetToolPanels, RedrawPreview, ChangePreviewView(0..7),
// SetPreviewMouseMode(0..5), ToggleToolEnabled(1..10); PreviewSize is the
// widget's width and height. The tool panels werk1..werk10 are found by name
// in the widget's window.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>

#include "ui/preview/koordinaten.h"
#include "ui/preview/qt_image_canvas.h"
#include "ui/preview/qt_preview_controls.h"
#include "ui/preview/toolpath_preview.h"

class TPreviewWidget final : public QWidget {
 public:
  explicit TPreviewWidget(QWidget* parent = nullptr);

  TToolpathPreview& Preview() { return preview_; }
  TKoordinaten& Koordinaten() { return koordinaten_; }
  TQtPreviewControls& Controls() { return controls_; }
  const QImage& Bitmap() const { return canvas_.Image(); }
  // Called after the preview took a mouse move (the main window's coordinates text).
  void SetMouseMoveListener(std::function<void(int32_t x, int32_t y)> listener) {
    mouseMoved_ = std::move(listener);
  }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  TQtImageCanvas canvas_;
  TKoordinaten koordinaten_;
  TQtPreviewControls controls_;
  TToolpathPreview preview_;
  std::function<void(int32_t, int32_t)> mouseMoved_;
};
