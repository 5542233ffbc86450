// The LED lamp.
#include "ui/modes/led_lamp.h"

#include <QMouseEvent>
#include <QPainter>

// Draws a round lamp whose colour follows a stored on/off value and reports left clicks through
// onClick. Changes to the value or the off colour only request a repaint; paintEvent then reads
// the current state.
TLedLamp::TLedLamp(const QString& name, QColor trueColor, QColor falseColor, QWidget* parent)
    : QWidget(parent), trueColor_(trueColor), falseColor_(falseColor) {
  setObjectName(name);
  setMinimumSize(sizeHint());
}

void TLedLamp::ChangeValue(bool on) {
  // Repeated reports of the same state cost no repaint.
  if (on == value_) return;
  value_ = on;
  update();
}

void TLedLamp::SetFalseColor(uint32_t rgb) {
  falseColor_ = QColor::fromRgb(static_cast<QRgb>(rgb));
  update();
}

void TLedLamp::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::darkGray);
  painter.setBrush(isEnabled() ? ShownColor() : palette().color(QPalette::Disabled, QPalette::Window));
  // The 2 pixels leave room for the outline: an 18 by 18 lamp gets a circle of 16 starting at (1,
  // 1).
  const int side = std::min(width(), height()) - 2;
  painter.drawEllipse((width() - side) / 2, (height() - side) / 2, side, side);
}

void TLedLamp::mousePressEvent(QMouseEvent* event) {
  // An empty onClick is skipped because calling it would throw. Qt sends no mouse presses to a
  // disabled widget.
  if (event->button() == Qt::LeftButton && onClick) onClick();
  QWidget::mousePressEvent(event);
}
