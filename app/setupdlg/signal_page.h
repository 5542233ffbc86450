// The signal-to-pin page's controls on sheet TSEinAus: the input and output
// signal lists with their pins, the pin choice boxes and the pin test.
#pragma once

#include <memory>

#include "setupdlg/page_contents.h"

std::unique_ptr<TPageContent> MakeSignalPage(QWidget& area);
