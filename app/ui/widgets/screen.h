// The size of the screen the program's windows are placed on, one
// replaceable service: the primary screen, or the size a test set.
#pragma once

#include <optional>

#include "ui/widgets/eingabe_layout.h"

TScreenSize ScreenSize();
// Makes ScreenSize report this size; std::nullopt restores the real screen.
void SetScreenSize(std::optional<TScreenSize> size);
