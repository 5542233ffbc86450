// The preview's controls in a Qt window: the tool panels werk1 to werk10
// found by name in the preview's window, and the preview's cursor.
#pragma once

#include <functional>

#include "ui/preview/preview_controls.h"

class QWidget;

class TQtPreviewControls final : public TPreviewControls {
 public:
  explicit TQtPreviewControls(QWidget& preview) : preview_(preview) {}

  // A panel shows its colours as a style sheet; raised and lowered are its border.
  void SetToolPanel(int32_t tool, const TToolPanelLook& look) override;
  void SetPreviewCursor(TPreviewCursor cursor) override;
  // Hands the point to the handler; without one the click asks for nothing.
  void RequestPointMove(int32_t x_um, int32_t y_um) override;

  // The machine modes' position move to a point (request 7).
  void SetPointMoveHandler(std::function<void(int32_t x_um, int32_t y_um)> handler) {
    pointMove_ = std::move(handler);
  }

 private:
  QWidget& preview_;
  std::function<void(int32_t, int32_t)> pointMove_;
};
