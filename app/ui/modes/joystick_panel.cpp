// The joystick jogging panel.
#include "ui/modes/joystick_panel.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "modes/joystick/joystick_modes.h"
#include "ui/modes/mode_buttons.h"

// Builds the panel for jogging by joystick, with one group of machine positions and one of
// workpiece positions above the Stop and Ende buttons. The value labels start empty and are
// public, so that other code can fill them while the panel is open. Stop starts disabled and calls
// StopJoystickMove without closing the panel, while Ende closes it with result 2.
TManJoyPanel::TManJoyPanel() {
  setObjectName("TManJoyPanel");
  setWindowTitle("Manuell Fahren (Joystick)");
  Label1 = new QLabel(this);
  Label1->setObjectName("Label1");
  auto* positions = new QHBoxLayout;
  const char* axes[3] = {"X", "Y", "Z"};
  // The labels come in as a reference to an array of three, so the lambda fills the member array
  // itself, and an array of another size would not compile.
  auto makeGroup = [&](const char* name, const QString& title, const char* prefix, QLabel* (&labels)[3]) {
    auto* group = new QGroupBox(title, this);
    group->setObjectName(name);
    auto* grid = new QGridLayout(group);
    for (int32_t axis = 0; axis < 3; ++axis) {
      labels[axis] = new QLabel(group);
      // Prefix "RelPos" with axis 2 gives the name "RelPosZ".
      labels[axis]->setObjectName(QString("%1%2").arg(prefix, axes[axis]));
      grid->addWidget(new QLabel(axes[axis], group), axis, 0);
      grid->addWidget(labels[axis], axis, 1, Qt::AlignRight);
    }
    positions->addWidget(group);
  };
  makeGroup("Maschinenkoordinaten", "Maschinenkoordinaten", "AbsPos", AbsPos);
  makeGroup("Werkstueckkoordinaten", QString::fromUtf8("Werkst\u00fcckkoordinaten"), "RelPos", RelPos);
  endebtn = MakeButton(this, "endebtn", "Ende");
  stopbtn = MakeButton(this, "stopbtn", "Stop");
  stopbtn->setEnabled(false);
  connect(endebtn, &QPushButton::clicked, this, [this] { done(2); });
  connect(stopbtn, &QPushButton::clicked, this, [] { StopJoystickMove(); });
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(stopbtn);
  buttons->addWidget(endebtn);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addLayout(positions);
  layout->addLayout(buttons);
}

// Going through click() makes Esc and the close box end with result 2, as the button does, instead
// of QDialog's 0. While endebtn is disabled they do nothing and the panel stays open.
void TManJoyPanel::reject() {
  if (endebtn->isEnabled()) endebtn->click();
}
