// Texts of the text tables as Qt strings: Windows-1252 bytes to Unicode, and
// the two parts of a hint ("short|long").
#pragma once

#include <QString>

#include <cstdint>

QString FromCp1252(const char* text);
// The entry of a text table.
QString UiQText(int32_t table, int32_t entry);
// The part before '|' (the tool tip) and the part after it (the status-bar
// text); a hint without '|' is both.
QString ShortHint(const QString& hint);
QString LongHint(const QString& hint);
