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
}

void TPreviewWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.drawImage(event->rect(), canvas_.Image(), event->rect());
}

void TPreviewWidget::resizeEvent(QResizeEvent* event) {
  koordinaten_.SetBounds(0, 0, event->size().width(), event->size().height());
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
