// The floating windows together: the line list, the stopwatch and the
// position window, closed when the main window goes so that each writes its
// place to the settings.
#pragma once

void CloseFloatingWindows();
