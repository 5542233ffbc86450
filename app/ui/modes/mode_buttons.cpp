// The modes' window buttons.
#include "ui/modes/mode_buttons.h"

#include <QPushButton>

// Builds a button that its parent owns and deletes, so callers keep a borrowed pointer.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setAutoDefault(false);
  return button;
}
