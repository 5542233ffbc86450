// The joystick calibration window.
#include "ui/modes/joystick_calibration_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/commands/main_commands.h"
#include "ui/modes/mode_buttons.h"

namespace {

// Shows the joystick calibration as four steps of two text lines each and reports through the
// dialog result how the user left it. The window does not advance the steps itself: code that
// holds it does so through the public labels and buttons. Entry 0 is empty so that an index equals
// the number in the label's name.
constexpr const char* kInstructions[9] = {
    "",
    "1. Joystick in Mittelstellung bringen",
    "und einen Knopf dr\u00fccken.",
    "2. Joystick in linke obere Ecke schieben",
    "und einen Knopf dr\u00fccken.",
    "3. Joystick in rechte untere Ecke",
    "schieben und einen Knopf dr\u00fccken.",
    "4. Joystick nochmal in Mittelstellung",
    "bringen und einen Knopf dr\u00fccken.",
};

}  // namespace

Tjoycal::Tjoycal() {
  setObjectName("Tjoycal");
  setWindowTitle("Joystick calibrieren");
  auto* layout = new QVBoxLayout(this);
  for (int32_t n = 1; n <= 8; ++n) {
    Labels[n] = new QLabel(QString::fromUtf8(kInstructions[n]), this);
    Labels[n]->setObjectName(QString("Label%1").arg(n));
    Labels[n]->setEnabled(n <= 2);
    layout->addWidget(Labels[n]);
  }
  cancelbtn = MakeButton(this, "cancelbtn", "Abbruch");
  okbtn = MakeButton(this, "okbtn", "Ok");
  savebtn = MakeButton(this, "savebtn", "&Sichern");
  // Ok and Sichern start locked, and nothing in this class unlocks them.
  okbtn->setEnabled(false);
  savebtn->setEnabled(false);
  // Esc still ends with QDialog's own result 0, so a caller can get 0, 1 or 2.
  connect(cancelbtn, &QPushButton::clicked, this, [this] { done(2); });
  connect(okbtn, &QPushButton::clicked, this, [this] { done(1); });
  // Saving leaves the window open, unlike the other two buttons.
  connect(savebtn, &QPushButton::clicked, this, [] { ParamSichernClick(); });
  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {cancelbtn, okbtn, savebtn}) buttons->addWidget(button);
  layout->addLayout(buttons);
}
