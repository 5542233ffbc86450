// The small windows of the main program as the core calls them: the
// question window, the external messages of a loaded job, the password lock,
// the parameter dialog, and everything else of the windows seam that other
// windows will serve when they exist.
#pragma once

#include "core/seams/windows.h"

// The parameter dialog as the windows open it; the dialog (setupdlg/)
// installs itself once it exists.
class TParamDialogWindow {
 public:
  virtual ~TParamDialogWindow() = default;
  virtual void ShowParamDialog(const char* page) = 0;
  virtual int32_t LastParamPage() = 0;
  virtual void DisableExtMessageControls(int32_t message) = 0;
};
// nullptr: no dialog, whose calls then do nothing.
void SetParamDialogWindow(TParamDialogWindow* dialog);

class TQtWindows final : public TWindows {
 public:
  // The question TFrage; 1 for OK.
  int32_t AskQuestion(const char* text) override;
  // Mode 1 only asks the display timer to show the active messages; mode 0
  // tells whether an active message stops the job.
  int32_t ShowExtMessages(int32_t mode) override;
  // Each active message in record order in TEMeldForm, modal; a message with
  // its quit flag becomes inactive once shown. Only while the job is loaded
  // and idle, and never a second time over an open message.
  void ShowPendingExtMessages() override;
  // The password lock (ui/widgets/password_panel.h).
  bool CheckPassword() override;
  // The installed parameter dialog's.
  void ShowParamDialog(const char* page) override;
  int32_t LastParamPage() override;
  void DisableExtMessageControls(int32_t message) override;

 private:
  bool messagesRequested_ = false;
  bool messageOpen_ = false;
};
