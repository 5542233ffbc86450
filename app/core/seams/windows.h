// The small windows of the user interface as the core sees them: the NC-file
// line list, the floating position window, the question window TFrage, the
// external-message window, the stopwatch, the parameter dialog's
// external-message controls, and the windows of other subsystems that the
// main window's commands open (the parameter dialog, the start-from dialog,
// the built-in editor).
//
// Seam: called by the dispatcher (idle duties, external messages), the reply
// parser, the connect sequence, the parameter store, the display timer and
// the main window's commands;
// implemented by the windows (app/ui, the parameter dialog), which install
// it at start. Until then every call does nothing and no window is open.
// Tests install TRecordingWindows (testing/recording_seams.h), which records
// each call and answers questions as told.
#pragma once

#include <cstdint>

// Set while the floating position window, respectively the NC-file line list, is shown.
extern uint8_t gPositionWindowOpen;
extern uint8_t gFileListShown;

// AskQuestion's answer while no question window exists.
inline constexpr int32_t kNoQuestionWindow = -1;

class TWindows {
 public:
  virtual ~TWindows() = default;

  // NC-file line list: scrolls to the source line of element n (0 = top).
  virtual void HighlightFileListLine(int32_t /*element*/) {}
  virtual void CloseFileList() {}
  // Floating position window. Update: axis 0..3 a machine position in
  // micrometres, axis 4 the 4th axis's letter. Refresh: the idle duty.
  virtual void ShowPositionWindow() {}
  virtual void ClosePositionWindow() {}
  virtual void RefreshPositionWindow() {}
  virtual void UpdatePositionWindow(int32_t /*axis*/, int32_t /*value*/) {}
  // The question window TFrage with a text (Windows-1252): its modal result,
  // 1 yes.
  virtual int32_t AskQuestion(const char* /*text*/) { return kNoQuestionWindow; }
  // The external-message window: mode 1 asks to show the active messages,
  // which the display timer's ShowPendingExtMessages then shows modally (so
  // the tick never waits for the operator); mode 0 shows nothing and gives 1
  // when an active message stops the job.
  virtual int32_t ShowExtMessages(int32_t /*mode*/) { return 0; }
  virtual void ShowPendingExtMessages() {}
  // The stopwatch window, shown at start when parameter STOPUHR is on and
  // closed by the parameter dialog when it is switched off; whether it is
  // open; 0 reset, 1 start, 2 stop, 3 reset and start.
  virtual void ShowStopwatch() {}
  virtual void CloseStopwatch() {}
  virtual bool StopwatchOpen() { return false; }
  virtual void ControlStopwatch(int32_t /*command*/) {}
  // Parameter dialog: disables the controls of external message 1..20.
  virtual void DisableExtMessageControls(int32_t /*message*/) {}

  // The parameter dialog TPagesDlg: the password lock (true: the command may
  // go on), the dialog shown modally on a page (nullptr: the page it shows),
  // and the number of the page shown last.
  virtual bool CheckPassword() { return true; }
  virtual void ShowParamDialog(const char* /*page*/) {}
  virtual int32_t LastParamPage() { return 0; }
  // The start-from dialog Tstartab, modal: true on "Start" with the choice
  // (mode 1..4 and its value; 0 and 0 when none is chosen). The marked-line
  // choice is offered only with markedLine, the choices from the abort point
  // only with resumePoint.
  virtual bool ShowStartFromDialog(bool /*markedLine*/, bool /*resumePoint*/, int32_t& /*mode*/,
                                   int32_t& /*value*/) {
    return false;
  }
  // The built-in editor TEditForm, modal, loaded with the file (empty: none).
  virtual void ShowEditor(const char* /*path*/) {}
};

// The installed windows, else ones that do nothing.
TWindows& Windows();
// Installs the windows (not owned); nullptr restores the do-nothing default.
void SetWindows(TWindows* windows);
