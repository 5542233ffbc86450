// The small windows of the user interface as the core sees them: the NC-file
// line list, the floating position window, the question window TFrage, the
// external-message window, the stopwatch, and the parameter dialog's
// external-message controls.
//
// Seam: called by the dispatcher (idle duties, external messages), the reply
// parser, the connect sequence, the parameter store and the display timer;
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
  // Floating position window. Update: axis 0..3 a machine position in
  // micrometres, axis 4 the 4th axis's letter. Refresh: the idle duty.
  virtual void ShowPositionWindow() {}
  virtual void ClosePositionWindow() {}
  virtual void RefreshPositionWindow() {}
  virtual void UpdatePositionWindow(int32_t /*axis*/, int32_t /*value*/) {}
  // The question window TFrage with a text (Windows-1252): its modal result,
  // 1 yes.
  virtual int32_t AskQuestion(const char* /*text*/) { return kNoQuestionWindow; }
  // The external-message window: mode 1 shows the active messages; mode 0
  // shows nothing and gives 1 when an active message stops the job.
  virtual int32_t ShowExtMessages(int32_t /*mode*/) { return 0; }
  // The stopwatch window, shown at start when parameter STOPUHR is on.
  virtual void ShowStopwatch() {}
  // Parameter dialog: disables the controls of external message 0..19.
  virtual void DisableExtMessageControls(int32_t /*message*/) {}
};

// The installed windows, else ones that do nothing.
TWindows& Windows();
// Installs the windows (not owned); nullptr restores the do-nothing default.
void SetWindows(TWindows* windows);
