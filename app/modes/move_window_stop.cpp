// The movement window's Stop and Esc.
#include "modes/move_window_stop.h"

#include "modes/homing/homing.h"
#include "modes/position/position_move.h"
#include "modes/tool_change/tool_change.h"

// Picks the abort by the window alone, without asking which program state is current; other window
// values do nothing.
void StopMoveWindow(TModeWindow window) {
  switch (window) {
    case TModeWindow::Homing: AbortHoming(); return;
    case TModeWindow::PositionMove: AbortPositionMove(); return;
    case TModeWindow::ToolMeasure: AbortToolChange(); return;
  }
}
