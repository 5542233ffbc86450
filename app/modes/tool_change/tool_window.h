// The tool-change window Twerkwaehlenform without its widgets: what its
// controls show when it is made, and what a click on a tool label or button
// asks of the machine. The Qt window (app/ui/modes) calls these; the tests
// drive them without it.
#pragma once

#include <cstdint>

// Set while the tool-change window is open.
extern uint8_t gToolWindowShown;

// The window's controls, by what they do; each tool control belongs to tool 1..10.
enum class TToolControl : int32_t {
  Select,   // Label11..Label20: tool n becomes the active tool
  Measure,  // BitBtn11..BitBtn20, "Vermessen"
  Grab,     // BitBtn31..BitBtn40, "Aufnehmen"
  Release,  // BitBtn1, "Ablegen"
  Collet,   // SpeedBtn1, the collet
};

// How the window's controls start.
struct TToolWindowStart {
  bool measureEnabled = false;  // the ten measure buttons
  bool colletEnabled = false;   // SpeedBtn1
  bool colletDown = false;
};
// The window was made; mainColletEnabled: the main window's collet button.
TToolWindowStart ToolWindowCreated(bool mainColletEnabled);
// The window closes: changed parameters go to a controller that keeps them.
void ToolWindowClosed();
// SpeedBtn1Click: a click on a control (tool 1..10 for the tool controls)
// while the window's StopBtn is enabled or not.
void ToolWindowClick(TToolControl control, int32_t tool, bool stopEnabled);
