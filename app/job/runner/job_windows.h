// The windows of the job runner as the runner sees them: the job progress
// dialog TPlottenPanel, the tool-change message TFahrMeldung, the tool-length
// question, the stopwatch, and the few controls of the main window and the
// parameter dialog whose state the runner reads.
//
// Seam: called by the job runner's states; implemented by the Qt windows,
// which install it at start. Without them the recording stand-in
// TRecordingJobWindows keeps what was asked (the program reads the dialog
// boxes' state back from it), which tests read.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class TJobWindows {
 public:
  virtual ~TJobWindows() = default;

  // --- Job progress dialog TPlottenPanel (one at a time) ---
  // Makes the dialog with the texts of form 13 applied.
  virtual void MakeJobDialog() = 0;
  // Text of a label, or the caption of a button; Windows-1252; repaints.
  virtual void SetJobDialogText(const char* component, const char* text) = 0;
  // Label1 back to left-justified text.
  virtual void SetJobDialogLeftJustified(const char* component) = 0;
  virtual void SetJobDialogEnabled(const char* component, bool enabled) = 0;
  virtual void SetJobDialogDefault(const char* component) = 0;
  // Shows the dialog modally; returns when it is closed and frees it.
  virtual void ShowJobDialog() = 0;
  // Closes the dialog with modal result 1; a dialog not shown yet is freed.
  virtual void CloseJobDialog() = 0;

  // --- Tool-change message TFahrMeldung (form 3) ---
  // Makes it with the two labels, BitBtn2 shown and BitBtn1 hidden; the
  // collet button spannzangebtn is shown (and pressed) only when asked.
  virtual void MakeToolChangeMessage(const char* label1, const char* label2, bool colletButton,
                                     bool colletPressed) = 0;
  // Shows it modally; returns when it is closed; it is not freed here.
  virtual void ShowToolChangeMessage() = 0;
  // Closes it with modal result OK.
  virtual void CloseToolChangeMessage() = 0;
  // Its modal result: 0 while it is not shown or still open.
  virtual int32_t ToolChangeMessageResult() = 0;
  virtual void FreeToolChangeMessage() = 0;

  // --- Others ---
  // The question window TFrage (form 8) with its No button hidden: the
  // modal result, 1 OK, 2 "Abbruch".
  virtual int32_t AskToolQuestion(const char* label1, const char* label2) = 0;
  virtual bool StopwatchOpen() = 0;
  // 0 reset, 1 start, 2 stop, 3 reset and start.
  virtual void ControlStopwatch(int32_t command) = 0;
  // Whether a check box of the parameter dialog (wartenaufstart, ...) is enabled.
  virtual bool DialogBoxEnabled(const char* name) = 0;
  // The main window's collet button Spannzangebtn: enabled, pressed.
  virtual bool ColletButtonEnabled() = 0;
  virtual bool ColletButtonPressed() = 0;
};

// Keeps the state of each window and every call in order; the dialog boxes'
// enabled state is the recording main view's.
class TRecordingJobWindows final : public TJobWindows {
 public:
  void MakeJobDialog() override;
  void SetJobDialogText(const char* component, const char* text) override;
  void SetJobDialogLeftJustified(const char* component) override;
  void SetJobDialogEnabled(const char* component, bool enabled) override;
  void SetJobDialogDefault(const char* component) override;
  void ShowJobDialog() override;
  void CloseJobDialog() override;
  void MakeToolChangeMessage(const char* label1, const char* label2, bool colletButton, bool colletPressed) override;
  void ShowToolChangeMessage() override;
  void CloseToolChangeMessage() override;
  int32_t ToolChangeMessageResult() override { return messageResult_; }
  void FreeToolChangeMessage() override;
  int32_t AskToolQuestion(const char* label1, const char* label2) override;
  bool StopwatchOpen() override { return stopwatchOpen; }
  void ControlStopwatch(int32_t command) override;
  bool DialogBoxEnabled(const char* name) override;
  bool ColletButtonEnabled() override { return colletButtonEnabled; }
  bool ColletButtonPressed() override { return colletButtonPressed; }

  // What the operator does: the answer of the next questions; the stopwatch
  // and collet button states.
  int32_t questionAnswer = 1;
  bool stopwatchOpen = false;
  bool colletButtonEnabled = false;
  bool colletButtonPressed = false;

  // Every call in order: "dialog", "text Label2 5%", "enabled StopBtn 1",
  // "left Label1", "default StopBtn", "show dialog", "close dialog",
  // "message <label1> | <label2>", "show message", "close message",
  // "free message", "question <label1> | <label2>", "stopwatch 3".
  const std::vector<std::string>& Events() const { return events_; }
  bool DialogExists() const { return dialogExists_; }
  bool DialogShown() const { return dialogShown_; }
  // Last text and enabled state of a dialog component ("" and -1 when never set).
  std::string DialogText(const std::string& component) const;
  int32_t DialogEnabled(const std::string& component) const;
  bool MessageShown() const { return messageShown_; }
  // The operator closes the tool-change message with this modal result.
  void OperatorClosesMessage(int32_t result);
  void Clear();

 private:
  std::vector<std::string> events_;
  bool dialogExists_ = false;
  bool dialogShown_ = false;
  std::map<std::string, std::string> texts_;
  std::map<std::string, bool> enabled_;
  bool messageExists_ = false;
  bool messageShown_ = false;
  int32_t messageResult_ = 0;
};

// The windows in use: the installed ones, else a process-wide recording stand-in.
TJobWindows& JobWindows();
TRecordingJobWindows& RecordingJobWindows();
// Installs the windows (not owned); nullptr restores the recording stand-in.
void SetJobWindows(TJobWindows* windows);
