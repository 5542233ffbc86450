// The small windows of the main program as the core calls them: the question
// window, the external messages of a loaded job, the password lock, the
// parameter dialog, the NC-file line list, the stopwatch and position windows
// (ui/windows/), the start-from dialog and the built-in editor (ui/editor/).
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
  void HighlightFileListLine(int32_t element) override;
  // The parameter dialog switched the line list's option off.
  void CloseFileList() override;
  void ShowPositionWindow() override;
  void ClosePositionWindow() override;
  // After a position or zero point changed (gPositionChanged): every axis
  // from gMachinePos while the window is shown.
  void RefreshPositionWindow() override;
  void UpdatePositionWindow(int32_t axis, int32_t value) override;
  // The question TFrage; 1 for OK.
  int32_t AskQuestion(const char* text) override;
  // Mode 1 only asks the display timer to show the active messages; mode 0
  // tells whether an active message stops the job.
  int32_t ShowExtMessages(int32_t mode) override;
  // Each active message in record order in TEMeldForm, modal; a message with
  // its quit flag becomes inactive once shown. Only while the job is loaded
  // and idle, and never a second time over an open message.
  void ShowPendingExtMessages() override;
  void ShowStopwatch() override;
  void CloseStopwatch() override;
  bool StopwatchOpen() override;
  void ControlStopwatch(int32_t command) override;
  // The password lock (ui/widgets/password_panel.h).
  bool CheckPassword() override;
  // The installed parameter dialog's.
  void ShowParamDialog(const char* page) override;
  int32_t LastParamPage() override;
  void DisableExtMessageControls(int32_t message) override;
  bool ShowStartFromDialog(bool markedLine, bool resumePoint, int32_t& mode, int32_t& value) override;
  void ShowEditor(const char* path) override;

 private:
  bool messagesRequested_ = false;
  bool messageOpen_ = false;
};
