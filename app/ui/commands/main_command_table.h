// Which command each menu item and tool button of the main window runs, by
// the component's name: the one table the window connects and the tests
// walk. The two that open the tool-change window are the window's own
// (ui/main_window_commands.cpp).
#pragma once

#include <functional>
#include <vector>

struct TMainCommand {
  const char* component;
  std::function<void()> command;
};

std::vector<TMainCommand> MainCommandTable();
