// The preview's controls in a Qt window: the tool panels werk1 to werk10
// found by name in the preview's window, and the preview's cursor.
#pragma once

#include "ui/preview/preview_controls.h"

class QWidget;

class TQtPreviewControls final : public TPreviewControls {
 public:
  explicit TQtPreviewControls(QWidget& preview) : preview_(preview) {}

  // A panel shows its colours as a style sheet; raised and lowered are its border.
  void SetToolPanel(int32_t tool, const TToolPanelLook& look) override;
  void SetPreviewCursor(TPreviewCursor cursor) override;

 private:
  QWidget& preview_;
};
