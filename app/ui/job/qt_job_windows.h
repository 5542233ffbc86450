// The job runner's windows as Qt windows: the progress dialog TPlottenPanel,
// the tool-change message TFahrMeldung, the tool-length question TFrage, and
// the main window's collet button and the parameter dialog's wait boxes as
// the runner reads them.
#pragma once

#include "job/runner/job_windows.h"
#include "ui/dialogs/modal_slot.h"

class TQtJobWindows final : public TJobWindows {
 public:
  void MakeJobDialog() override;
  void SetJobDialogText(const char* component, const char* text) override;
  void SetJobDialogLeftJustified(const char* component) override;
  void SetJobDialogEnabled(const char* component, bool enabled) override;
  void SetJobDialogDefault(const char* component) override;
  void ShowJobDialog() override { dialog_.Show(true); }
  void CloseJobDialog() override { dialog_.Close(QDialog::Accepted); }

  void MakeToolChangeMessage(const char* label1, const char* label2, bool colletButton,
                             bool colletPressed) override;
  void ShowToolChangeMessage() override;
  void CloseToolChangeMessage() override { message_.Close(QDialog::Accepted); }
  int32_t ToolChangeMessageResult() override { return messageResult_; }
  void FreeToolChangeMessage() override;

  int32_t AskToolQuestion(const char* label1, const char* label2) override;
  bool StopwatchOpen() override;
  void ControlStopwatch(int32_t command) override;
  bool DialogBoxEnabled(const char* name) override;
  bool ColletButtonEnabled() override;
  bool ColletButtonPressed() override;

  // The dialog while it exists; for tests.
  QDialog* JobDialog() const { return dialog_.Window(); }

 private:
  TModalSlot dialog_;
  TModalSlot message_;
  int32_t messageResult_ = 0;
};
