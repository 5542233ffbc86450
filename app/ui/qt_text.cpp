// Text-table entries as Qt strings.
#include "ui/qt_text.h"

#include <cstdio>

#include "core/base/text_file_io.h"
#include "core/seams/ui_texts.h"
#include "platform/qt_cp1252.h"

// Turns Windows-1252 bytes and UTF-8 table texts into QStrings, cuts hints at their bar, and reads
// a whole text file into a list, converting it line by line.
QString FromCp1252(std::string_view text) { return platform::QStringFromCp1252(text); }

QString UiQText(int32_t table, int32_t entry) { return QString::fromStdString(UiTextUtf8(table, entry)); }

QString ShortHint(const QString& hint) {
  const qsizetype bar = hint.indexOf('|');
  return bar < 0 ? hint : hint.left(bar);
}

// Only the first '|' divides: "a|b|c" gives "b|c" here and "a" in ShortHint.
QString LongHint(const QString& hint) {
  const qsizetype bar = hint.indexOf('|');
  return bar < 0 ? hint : hint.mid(bar + 1);
}

std::optional<QStringList> ReadCp1252Lines(const std::string& path) {
  std::FILE* file = OpenForReading(path);
  if (file == nullptr) return std::nullopt;
  QStringList lines;
  TTextLineReader reader(file);
  for (std::string line; reader.Next(line);) lines.push_back(FromCp1252(line));
  std::fclose(file);
  return lines;
}
