// The preview component as a widget.
#include "ui/preview/preview_widget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

TPreviewWidget::TPreviewWidget(QWidget* parent)
    : QWidget(parent), koordinaten_(canvas_), controls_(*this), preview_(koordinaten_, controls_) {
  setObjectName(QStringLiteral("Koordinaten"));
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(200, 150);
  koordinaten_.SetOnScreen([this] { update(); });
  koordinaten_.Paint();  // the first paint measures the font
  koordinaten_.SetBounds(0, 0, width(), height());
  // No job yet: the table alone, as after a refused load, fitted again when
  // the widget gets its size.
  preview_.ShowJobPicture(false);
}

void TPreviewWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.drawImage(event->rect(), canvas_.Image(), event->rect());
}

void TPreviewWidget::resizeEvent(QResizeEvent* event) {
  koordinaten_.SetBounds(0, 0, event->size().width(), event->size().height());
  // A job's view follows the size with the loader's redraw; without a job
  // (the start) the table fills the new size here.
  if (!preview_.ShowsJob()) {
    preview_.FitPreviewView();
    preview_.RedrawPreview();
  }
}

void TPreviewWidget::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  preview_.PreviewMouseDown(at.x(), at.y());
}

void TPreviewWidget::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  preview_.PreviewMouseMove(at.x(), at.y());
  if (mouseMoved_) mouseMoved_(at.x(), at.y());
}

void TPreviewWidget::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  preview_.PreviewMouseUp(at.x(), at.y());
}
