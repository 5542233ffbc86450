// The preview's controls in a Qt window.
#include "ui/preview/qt_preview_controls.h"

#include <QCursor>
#include <QPalette>
#include <QString>
#include <QWidget>

#include "ui/preview/qt_image_canvas.h"

namespace {

// Turns the preview's abstract looks and cursors into Qt style sheets and cursor shapes. The
// button-face colour is looked up in the panel's own palette, so it follows the widget's theme;
// other colours are converted directly. Nothing is stored here: each call acts on the widgets at
// once.
QString ColorName(TColor color, const QWidget& widget) {
  if (color == kButtonFace) return widget.palette().color(QPalette::Button).name();
  return ToQColor(color).name();
}

}  // namespace

void TQtPreviewControls::SetToolPanel(int32_t tool, const TToolPanelLook& look) {
  auto* panel = preview_.window()->findChild<QWidget*>(QStringLiteral("werk%1").arg(tool));
  // A window without this panel is left as it is.
  if (panel == nullptr) return;
  panel->setStyleSheet(QStringLiteral("background-color: %1; color: %2; border: 2px %3 #808080;")
                           .arg(ColorName(look.panel, *panel), ColorName(look.text, *panel),
                                look.raised ? QStringLiteral("outset") : QStringLiteral("inset")));
}

void TQtPreviewControls::SetPreviewCursor(TPreviewCursor cursor) {
  switch (cursor) {
    case TPreviewCursor::Move:
      preview_.setCursor(Qt::PointingHandCursor);
      break;
    case TPreviewCursor::Pin:
      preview_.setCursor(Qt::CrossCursor);
      break;
    case TPreviewCursor::Drag:
      preview_.setCursor(Qt::OpenHandCursor);
      break;
    case TPreviewCursor::Zoom:
      preview_.setCursor(Qt::SizeFDiagCursor);
      break;
    case TPreviewCursor::Default:
      // Gives up the preview's own cursor, so the parent widget's shows again.
      preview_.unsetCursor();
      break;
  }
}
