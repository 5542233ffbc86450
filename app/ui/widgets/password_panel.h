// The password lock as the main window's commands meet it (through the
// windows seam's CheckPassword): CheckPassword, which asks with the small
// modal window TPasswortpanel when the lock is on and no accepted password
// is still valid.
#pragma once

#include <QDialog>

#include <cstdint>

class QLabel;
class QPushButton;
class TVarEdit;

// "Passwort": a hidden text field of 20 characters, Ok and Abbruch; its
// texts are fixed.
class TPasswortpanel final : public QDialog {
 public:
  explicit TPasswortpanel(QWidget* parent = nullptr);

  QLabel* Label1 = nullptr;
  TVarEdit* VarEdit1 = nullptr;
  QPushButton* BitBtn2 = nullptr;
  QPushButton* BitBtn3 = nullptr;
};

// 1 when the guarded command may go on, 0 when it must not. Asks only while
// the lock is closed; whichever way the window is closed, the typed text
// decides. A refusal is silent.
int32_t CheckPassword();
