// The tool colour box.
#include "setupdlg/colour_box.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPalette>

TColourBox::TColourBox(QWidget* parent) : QLineEdit(parent) {
  setReadOnly(true);
  setContextMenuPolicy(Qt::NoContextMenu);
  SetColour(0);
}

// Keeps the value as given, since a negative one could not be got back from the colour shown.
void TColourBox::SetColour(int32_t colour) {
  colour_ = colour;
  QPalette shown = palette();
  shown.setColor(QPalette::Base, QColorOfWindowsColour(colour));
  setPalette(shown);
}

void TColourBox::mouseReleaseEvent(QMouseEvent* event) {
  QLineEdit::mouseReleaseEvent(event);
  // A release outside the box runs nothing, so a press can still be dragged off.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick) OnClick();
}

QColor QColorOfWindowsColour(int32_t colour) {
  if (colour < 0) return QApplication::palette().color(QPalette::Button);
  // Red is the lowest byte: 0x000080FF gives red 255, green 128, blue 0.
  return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

int32_t WindowsColourOf(const QColor& colour) {
  return colour.red() | (colour.green() << 8) | (colour.blue() << 16);
}
