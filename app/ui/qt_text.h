// Texts of the text tables as Qt strings: Windows-1252 bytes to Unicode, and
// the two parts of a hint ("short|long").
#pragma once

#include <QString>

#include <cstdint>
#include <string_view>

// Windows-1252 bytes as a Qt string; a null text is the empty one.
QString FromCp1252(std::string_view text);
inline QString FromCp1252(const char* text) { return FromCp1252(std::string_view(text != nullptr ? text : "")); }
// The entry of a text table.
QString UiQText(int32_t table, int32_t entry);
// The part before '|' (the tool tip) and the part after it (the status-bar
// text); a hint without '|' is both.
QString ShortHint(const QString& hint);
QString LongHint(const QString& hint);
