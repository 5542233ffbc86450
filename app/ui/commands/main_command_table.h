// Which command each menu item and tool button of the main window runs, by
// the component's name: the one table the window connects and the tests
// walk, and the one place the window's commands start. A command that
// starts an activity or changes the set-up runs only while the program is
// at rest (ProgramAtRest, core/base/state_stack.h: idle or a job loaded),
// as the window's keys and the controller's keys do; while anything else
// runs (a session macro at the connect or the exit has no window of its
// own to keep the main window's commands away) it does nothing. Only the
// exit (it stops what runs first), help, about and the preview's view
// buttons work whatever runs.
#pragma once

#include <functional>
#include <vector>

struct TMainCommand {
  const char* component;
  std::function<void()> command;
};

// The window passes what its two entries of the tool-change window
// ("werkwaehlenbtn", "Werkzeugwaehlen1") open; without it they are left out.
std::vector<TMainCommand> MainCommandTable(const std::function<void()>& toolChangeWindow = nullptr);
