// The macro editor's controls on sheet TSMakro: events, commands, kinds,
// the command editor and its four buttons.
#pragma once

#include <memory>

#include "setupdlg/page_contents.h"

std::unique_ptr<TPageContent> MakeMacroPage(QWidget& area);
