// The status window's layout and the changes the controller makes to it.
#include "info_form.h"

#include <QCheckBox>
#include <QFont>
#include <QEvent>
#include <QLabel>
#include <QLocale>

#include <string>

#include "base/axes.h"
#include "base/version_info.h"
#include "platform/cp1252.h"

namespace tvlink {
namespace {

// Builds a fixed-size window of labels, two white panels of axis rows and 24 signal boxes, and
// changes their texts, ticks and visibility afterwards. The constructor makes the widgets once and
// files those that change later in labels_, boxes_ and fourth_axis_lines_, which the setters then
// use directly. The language-dependent labels are instead found by object name, at construction
// and again on a language change. As with other Qt widgets, calls belong on the application's
// thread.
constexpr int kClientWidth = 234;
constexpr int kInitialClientHeight = 457;
constexpr int kPanelLeft = 7;
constexpr int kPanelWidth = 220;
constexpr int kPanelHeight = 165;
constexpr int kAbsolutePanelTop = 116;
constexpr int kRelativePanelTop = 288;
constexpr int kPositionRowHeight = 40;
constexpr int kBoxSize = 14;
constexpr int kBoxPitch = 16;
constexpr int kBoxesLeft = 8;
// Both box rows start below the initial height of 457, so they come into view only once
// set_client_height makes the window taller; the lower row ends at 479 + 14 = 493.
constexpr int kInputBoxesTop = 463;
constexpr int kOutputBoxesTop = 479;
constexpr int kInputBoxCount = 14;
// The axes' captions, also the suffixes of their value labels.
constexpr const char* kAxisNames[] = {"X", "Y", "Z", "4"};

// The fixed labels in the host program's language: German when the host
// declares German as the application's locale, English otherwise.
struct FixedLabel {
  const char* name;
  const char* german;
  const char* english;
};
// Each name must equal an object name given in the constructor, since label_in_host_language
// passes over a name it does not find.
constexpr FixedLabel kFixedLabels[] = {
    {"Label2", "Echtzeit-CNC-Kern", "Real-time CNC kernel"},
    {"Label1", "Software-Achssteuerung", "Software axis controller"},
    {"Label3", "Treiber:", "Driver:"},
    {"Label5", "Position absolut und relativ", "Position absolute and relative"},
};

// A point size of 0 keeps the default size, because Qt accepts only sizes above zero.
QFont bold_font(int point_size) {
  QFont font;
  font.setBold(true);
  if (point_size > 0) font.setPointSize(point_size);
  return font;
}

}  // namespace

Tinfo::Tinfo() : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName("Tinfo");
  // The host program's own windows decide when it ends, never the controller's.
  setAttribute(Qt::WA_QuitOnClose, false);
  setWindowTitle(kControllerTitle);
  setFixedSize(kClientWidth, kInitialClientHeight);

  QLabel* title = add_label("Label2", "", QRect(0, 8, kClientWidth, 20));
  title->setAlignment(Qt::AlignCenter);
  title->setFont(bold_font(11));
  add_label("Label1", "", QRect(0, 30, kClientWidth, 16))
      ->setAlignment(Qt::AlignCenter);
  labels_[static_cast<int32_t>(StatusLabel::kVersion)] = add_label("Label4", "", QRect(8, 56, 218, 16));
  add_label("Label3", "", QRect(8, 76, 60, 16));
  QLabel* driver_mode = add_label("Label8", "", QRect(70, 76, 156, 16));
  driver_mode->setFont(bold_font(0));
  labels_[static_cast<int32_t>(StatusLabel::kDriverMode)] = driver_mode;
  add_label("Label5", "", QRect(8, 98, 218, 16));
  // The form's further labels stay empty.
  add_label("Label6", "", QRect());
  add_label("Label7", "", QRect());

  // The rows' label numbers count up from the one given here: Label10 to Label13 in this panel,
  // Label16 to Label19 in the next.
  add_position_panel("AbsPosPanel", kAbsolutePanelTop, 10, "Pos", static_cast<int>(StatusLabel::kAbsoluteX));
  add_position_panel("RelPosPanel", kRelativePanelTop, 16, "RPos", static_cast<int>(StatusLabel::kRelativeX));

  for (int box = 0; box < kSignalBoxCount; ++box) {
    auto* check_box = new QCheckBox(this);
    check_box->setObjectName(QString("CheckBox%1").arg(box + 1));
    const bool input_row = box < kInputBoxCount;
    // The first 14 boxes fill the upper row and the other 10 start again at the left: CheckBox22
    // has index 21, so column 7 and left edge 8 + 7 * 16 = 120.
    const int column = input_row ? box : box - kInputBoxCount;
    check_box->setGeometry(kBoxesLeft + column * kBoxPitch, input_row ? kInputBoxesTop : kOutputBoxesTop, kBoxSize,
                           kBoxSize);
    // The boxes show signals; the user cannot tick them.
    check_box->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Without the focus a box cannot be ticked from the keyboard either.
    check_box->setFocusPolicy(Qt::NoFocus);
    boxes_[box] = check_box;
  }
  // Has to follow both panels, which fill fourth_axis_lines_; the row stays hidden until
  // show_fourth_axis(true).
  show_fourth_axis(false);
  label_in_host_language();
}

void Tinfo::label_in_host_language() {
  // A default-made QLocale is the one the host set with QLocale::setDefault; only its language
  // counts, so Austrian German gets the German texts too.
  const bool german = QLocale().language() == QLocale::German;
  for (const FixedLabel& label : kFixedLabels) {
    if (auto* widget = findChild<QLabel*>(label.name)) widget->setText(german ? label.german : label.english);
  }
}

void Tinfo::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) label_in_host_language();
  QWidget::changeEvent(event);
}

QLabel* Tinfo::add_label(const char* name, const QString& text, const QRect& place) {
  auto* label = new QLabel(text, this);
  label->setObjectName(name);
  label->setGeometry(place);
  return label;
}

// Four rows "X", "Y", "Z", "4" with their right-aligned values in large digits.
void Tinfo::add_position_panel(const char* panel_name, int top, int first_label_number, const char* value_prefix,
                               int first_label) {
  auto* panel = new QWidget(this);
  panel->setObjectName(panel_name);
  panel->setGeometry(kPanelLeft, top, kPanelWidth, kPanelHeight);
  // A child widget does not paint its palette's background by itself, so the white would not show
  // without this.
  panel->setAutoFillBackground(true);
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, Qt::white);
  // Set along with the white, so that a desktop theme with light text does not leave the digits
  // unreadable.
  palette.setColor(QPalette::WindowText, Qt::black);
  panel->setPalette(palette);
  for (int axis = 0; axis < kAxisCount; ++axis) {
    const int row_top = 4 + axis * kPositionRowHeight;
    auto* name = new QLabel(kAxisNames[axis], panel);
    name->setObjectName(QString("Label%1").arg(first_label_number + axis));
    name->setGeometry(8, row_top, 30, kPositionRowHeight - 4);
    name->setFont(bold_font(18));
    auto* value = new QLabel("0.000", panel);
    value->setObjectName(QString("%1%2").arg(value_prefix, kAxisNames[axis]));
    value->setGeometry(40, row_top, kPanelWidth - 48, kPositionRowHeight - 4);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setFont(bold_font(18));
    // Relies on the StatusLabel values of a panel being consecutive and in the order X, Y, Z, 4.
    labels_[first_label + axis] = value;
    if (axis == kAxisCount - 1) {
      fourth_axis_lines_.push_back(name);
      fourth_axis_lines_.push_back(value);
    }
  }
}

// Takes Windows-1252 text. The label must be one the constructor filled in, as the other entries
// of labels_ are null.
void Tinfo::set_label(StatusLabel label, std::string_view text) {
  labels_[static_cast<int32_t>(label)]->setText(QString::fromStdString(platform::Cp1252ToUtf8(text)));
}

// Sets the fixed size anew, because a plain resize would be held to the old one.
void Tinfo::set_client_height(int32_t height) { setFixedSize(kClientWidth, height); }

void Tinfo::show_signal_boxes(bool shown) {
  for (QCheckBox* box : boxes_) box->setVisible(shown);
}

void Tinfo::show_fourth_axis(bool shown) {
  for (QWidget* line : fourth_axis_lines_) line->setVisible(shown);
}

void Tinfo::set_signal_boxes(uint32_t ticked) {
  // The shift binds tighter than the &, so bit 0 goes to CheckBox1 and bit 21 to CheckBox22; bits
  // 24 and up are ignored.
  for (int box = 0; box < kSignalBoxCount; ++box) boxes_[box]->setChecked((ticked >> box & 1u) != 0);
}

}  // namespace tvlink
