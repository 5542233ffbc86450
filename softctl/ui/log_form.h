// The log window TMainform: the list "List" of every command line received
// and every reply sent, holding the newest kMaxLines lines.
#pragma once

#include <QWidget>

#include <string_view>

class QListWidget;

namespace tvlink {

class TMainform final : public QWidget {
 public:
  static constexpr int kMaxLines = 10000;

  TMainform();

  // Appends a line of Windows-1252 text; the oldest line goes beyond kMaxLines.
  void append_line(std::string_view line);
  // Shows the window centred on the screen, no entry selected.
  void show_centred();
  // Minimised, without showing a hidden window.
  void minimise();
  QListWidget* list() const { return list_; }

 private:
  QListWidget* list_;
};

}  // namespace tvlink
