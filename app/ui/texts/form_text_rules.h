// The form texts that depend on the program's state: the manual panel's
// caption by teach-in's caption mode and its Z labels by parameter ZTINVERT,
// and the tool choice's group captions by what the controller has.
#pragma once

#include <QString>

#include <cstdint>

#include "ui/texts/language_texts.h"

class QWidget;

// The rules of the form, after its table rows; other forms have none.
void ApplyFormTextRules(TUiForm form, QWidget& window);

// The manual panel's caption in teach-in's caption mode (gTeachInCaptionMode;
// 0 and any other value: not teaching).
QString ManualPanelCaption(int32_t captionMode);
