// The command sequences' progress windows as Qt windows: the splash window
// TWelcomeForm and the movement window TFahrMeldung, one at a time, shown
// by the display timer through the dialog service.
#pragma once

#include <QDialog>

#include "core/seams/progress_window.h"
#include "ui/dialogs/modal_slot.h"

class QLabel;

// The splash: the program's picture in Image1, a status text in panel 0 of
// StatusBar1. A click on the picture shortens it.
class TWelcomeForm final : public QDialog {
 public:
  TWelcomeForm();
  QLabel* Image1;
  QLabel* StatusPanel0;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};

class TQtProgressWindows final : public TProgressWindows {
 public:
  void MakeSplash(const std::string& picturePath, int32_t width, int32_t height, const char* status) override;
  void MakeMoveMessage(const char* message) override;
  void SetText(const char* text) override;
  void ShowModal() override { slot_.Show(true); }
  void Close() override { slot_.Close(QDialog::Accepted); }

 private:
  TModalSlot slot_;
};
