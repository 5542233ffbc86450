// The movement window TFahrMeldung of a machine mode: a message while the
// machine moves, and a Stop button. Stop, Esc and the window's close button
// abort the mode whose window it is; only the mode closes the window (modal
// result OK).
#pragma once

#include <QDialog>

#include "modes/shared/mode_windows.h"

class QLabel;

class TFahrMeldung final : public QDialog {
 public:
  TFahrMeldung(TModeWindow window, const TMoveWindowText& text, QWidget* owner = nullptr);

 protected:
  // Esc and the close button come here: they stop the mode instead.
  void reject() override;

 private:
  TModeWindow window_;
};
