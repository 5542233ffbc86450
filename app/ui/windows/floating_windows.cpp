// The floating windows closed together.
#include "ui/windows/floating_windows.h"

#include "ui/windows/file_list.h"
#include "ui/windows/position_window.h"
#include "ui/windows/stopwatch_window.h"

// Destroys the three floating windows in turn; one that is not open costs nothing.
void CloseFloatingWindows() {
  CloseFileList();
  CloseStopwatch();
  ClosePositionWindow();
}
