// The windows of the machine modes as the modes see them: the movement window
// TFahrMeldung that homing, position moves and a tool measurement inside a job
// show while they run, and the Stop and OK buttons of the tool-change window
// Twerkwaehlenform.
//
// Seam: called by the modes' steps and their display-timer companions;
// implemented by the Qt windows (app/ui/modes), which install it at start.
// Without them the recording stand-in TRecordingModeWindows keeps what was
// asked, which tests read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Which mode's movement window: each mode has at most one at a time.
enum class TModeWindow : int32_t { Homing, PositionMove, ToolMeasure };

// Texts of a movement window (Windows-1252); an empty text keeps the one the
// form's texts gave it.
struct TMoveWindowText {
  std::string caption;
  std::string message;  // Label1
};

class TModeWindows {
 public:
  virtual ~TModeWindows() = default;
  // Creates TFahrMeldung with the texts of form 3 applied, then the given
  // texts, its Stop button (BitBtn1) shown; shows it modally and frees it when
  // the modal call returns. The ticks go on stepping the mode meanwhile.
  virtual void ShowMoveWindow(TModeWindow window, const TMoveWindowText& text) = 0;
  // Closes that window with modal result OK; nothing when it is not shown.
  virtual void CloseMoveWindow(TModeWindow window) = 0;
  // The tool-change window while a change runs: StopBtn enabled and OkBtn
  // disabled; afterwards the other way round. Nothing when it is not open.
  virtual void SetToolWindowRunning(bool running) = 0;
};

// Records every call; a shown window stays open until it is closed.
class TRecordingModeWindows final : public TModeWindows {
 public:
  void ShowMoveWindow(TModeWindow window, const TMoveWindowText& text) override;
  void CloseMoveWindow(TModeWindow window) override;
  void SetToolWindowRunning(bool running) override;

  // "show homing <caption>|<message>", "close homing", "tool window running 1".
  const std::vector<std::string>& Events() const { return events_; }
  bool Shown(TModeWindow window) const { return shown_[static_cast<int32_t>(window)]; }
  void Clear();

 private:
  std::vector<std::string> events_;
  bool shown_[3] = {};
};

const char* ModeWindowName(TModeWindow window);

// The windows in use: the installed ones, else a process-wide recording stand-in.
TModeWindows& ModeWindows();
TRecordingModeWindows& RecordingModeWindows();
// Installs the windows (not owned); nullptr restores the recording stand-in.
void SetModeWindows(TModeWindows* windows);
