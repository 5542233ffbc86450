// Texts of the text tables as Qt strings: Windows-1252 bytes to Unicode, the
// two parts of a hint ("short|long"), and a Windows-1252 text file's lines.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>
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

// The lines of a Windows-1252 text file (its name's case ignored), without
// their LF or CR LF; a last line without its end is a line too. Nothing when
// the file cannot be opened.
std::optional<QStringList> ReadCp1252Lines(const std::string& path);
