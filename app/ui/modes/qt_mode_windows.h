// The machine modes' windows in Qt (modes/shared/mode_windows.h): each mode's
// movement window, and the running state of the open tool-change window.
#pragma once

#include "modes/shared/mode_windows.h"

class QDialog;
class TToolChangeWindow;

class TQtModeWindows final : public TModeWindows {
 public:
  // Made, shown modally and freed here; the modes' ticks go on meanwhile.
  void ShowMoveWindow(TModeWindow window, const TMoveWindowText& text) override;
  void CloseMoveWindow(TModeWindow window) override;
  void SetToolWindowRunning(bool running) override;

  // The tool-change window while it is open (it registers itself).
  void SetToolWindow(TToolChangeWindow* window) { toolWindow_ = window; }

 private:
  QDialog* moveWindows_[3] = {};
  TToolChangeWindow* toolWindow_ = nullptr;
};

// The windows in use by the modes; installed by InstallModeWindows.
TQtModeWindows& QtModeWindows();
// Installs the Qt windows into the modes (the movement and tool-change
// windows, the manual move panel, the service functions' and the joystick
// modes' windows) and the joystick's poll timer; call once the application
// exists.
void InstallModeWindows();
