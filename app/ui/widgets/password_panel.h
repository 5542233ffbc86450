// The password lock as the main window's commands meet it: CheckPassword,
// which asks with the small modal window TPasswortpanel when the lock is on
// and no accepted password is still valid, and the guard through which every
// parameter command opens the parameter dialog.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>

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

// How every command of the parameter dialog opens it: the lock first, for
// every page alike (nullptr for the page the dialog shows, "TSSignale" like
// any other), then `show` with the page. False when the lock refused and
// nothing was shown.
bool OpenParamPage(const char* page, const std::function<void(const char* page)>& show);
