// The editor's file text, caption and shortened path.
#include "ui/editor/editor_text.h"

#include <QStringList>

#include "core/base/texts/built_in_texts.h"
#include "platform/cp1252.h"
#include "ui/qt_text.h"

namespace {

// Does the editor's text work apart from its widgets: the bytes for the file, the untitled name,
// the caption and the shortened path.
constexpr int32_t kStatusTable = 6;
constexpr int32_t kUntitledEntry = 23;
constexpr int32_t kCaptionTable = 5;
constexpr int32_t kProductEntry = 12;
constexpr qsizetype kLongestPath = 40;
constexpr qsizetype kPathTail = 38;

}  // namespace

std::string EditorBytesFromText(const QString& text) {
  // Without this, split would return one empty line and the file would hold a lone CR LF.
  if (text.isEmpty()) return {};
  std::string bytes;
  // Line breaks become line ends: \"a\\nb\" is written as a, CR LF, b, CR LF.
  for (const QString& line : text.split('\n')) {
    bytes += platform::Utf8ToCp1252(line.toStdString());
    bytes += "\r\n";
  }
  return bytes;
}

QString UntitledName() {
  for (const TBuiltInText& text : BuiltInTexts()) {
    if (text.table == kStatusTable && text.entry == kUntitledEntry) return QString::fromUtf8(text.utf8);
  }
  return {};
}

QString EditorCaption(const QString& fileName) {
  return UiQText(kCaptionTable, kProductEntry) + " Editor [" + fileName + "]";
}

QString ShortenedPath(const QString& path) {
  // A path of 41 characters comes out with 40, two dots and the last 38; one of 40 stays whole.
  return path.size() > kLongestPath ? ".." + path.right(kPathTail) : path;
}
