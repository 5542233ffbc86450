// What a control of the parameter dialog shows of a stored parameter: the
// number in the display unit, the item index, the flag or text that lives
// outside the table.
#pragma once

#include <cstdint>
#include <string>

#include "setupdlg/logic/param_controls.h"

// The number a value field shows of a stored value.
double ShownNumber(TShownAs shown, int32_t value);
// The item a combo box shows: the value, or for Item90 the value / 90.
int32_t ShownItem(TShownAs shown, int32_t value);
// A parameter's value; the stop and acknowledge flags from their message records.
int32_t StoredValue(int32_t param);
// A text parameter's text: a tool name, a message text or picture (Windows-1252).
std::string StoredText(int32_t param);
