// Which path may stand as the external editor (parameter EXTEDIT).
#pragma once

#include <string_view>

// An executable file of the host.
bool IsExecutableFile(std::string_view path);
// A Windows program ending in "exe" (as the parameter files have always named
// it, in lower case) or an executable file of the host.
bool IsEditorProgram(std::string_view path);
