// The status window Tinfo: the library's identity, its driver mode, the
// absolute and relative axis positions and 24 signal check boxes, its
// components named as the form's.
#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/controller_display.h"

class QCheckBox;
class QLabel;

namespace tvlink {

class Tinfo final : public QWidget {
 public:
  static constexpr int kSignalBoxCount = 24;

  Tinfo();

  void set_label(StatusLabel label, std::string_view text);
  void set_client_height(int32_t height);
  void show_signal_boxes(bool shown);
  void show_fourth_axis(bool shown);
  // Bit k-1 ticks box k.
  void set_signal_boxes(uint32_t ticked);

 protected:
  // The host announces a new language with QEvent::LanguageChange after
  // setting the default QLocale: the fixed labels follow it.
  void changeEvent(QEvent* event) override;

 private:
  void label_in_host_language();
  QLabel* add_label(const char* name, const QString& text, const QRect& place);
  void add_position_panel(const char* panel_name, int top, int first_label_number, const char* value_prefix,
                          int first_label);

  std::array<QLabel*, kStatusLabelCount> labels_{};
  std::array<QCheckBox*, kSignalBoxCount> boxes_{};
  std::vector<QWidget*> fourth_axis_lines_;
};

}  // namespace tvlink
