// The progress and restart dialogs, placed in dialog units of the templates'
// 8-point font (a unit is 1.5 pixels across and 1.625 down).
#include "qt_uninstall_dialogs.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include "uninstall/core/uninstall_windows.h"

namespace retrax {
namespace {

// Builds both dialogs at a fixed size from child widgets whose places are given in template units
// and turned into pixels here. The constructors create and name the children and keep pointers to
// those that change later; the setters then only alter these widgets. The dialogs own their
// children through Qt's parent link, so nothing is deleted by hand.
QRect dialogUnits(int x, int y, int width, int height) {
  // Multiplying before dividing keeps the fraction until the end, where it is dropped: 39 units
  // across give 117 / 2 = 58 pixels, and 69 down give 897 / 8 = 112.
  const auto across = [](int units) { return units * 3 / 2; };
  const auto down = [](int units) { return units * 13 / 8; };
  return QRect(across(x), down(y), across(width), down(height));
}

template <typename Widget, typename... Arguments>
Widget* place(QWidget* parent, const char* name, QRect where, Arguments&&... arguments) {
  // The parent goes last because Qt's widget constructors take it after their other arguments.
  auto* widget = new Widget(std::forward<Arguments>(arguments)..., parent);
  widget->setObjectName(name);
  widget->setGeometry(where);
  return widget;
}

QLabel* placeLabel(QWidget* parent, const char* name, QRect where, const QString& text) {
  QLabel* label = place<QLabel>(parent, name, where, text);
  // By default a label guesses the format and could render a text that looks like markup; plain
  // text shows paths and translations literally.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

void placeIcon(QWidget* parent, int x, int y) {
  QLabel* icon = place<QLabel>(parent, "MAINICON", dialogUnits(x, y, 21, 20));
  icon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_TrashIcon).pixmap(32, 32));
}

void centre(QWidget* dialog) {
  if (const QScreen* screen = QApplication::primaryScreen()) {
    // The dialog's rect starts at 0,0, so subtracting its centre turns the screen's centre into
    // the top left corner. The size must be set before this.
    dialog->move(screen->availableGeometry().center() - dialog->rect().center());
  }
}

}  // namespace

ProgressDialog::ProgressDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("UNINSTDLG");
  setWindowTitle("Removing application");
  setFixedSize(dialogUnits(0, 0, 202, 69).size());
  placeIcon(this, 8, 6);
  line1_ = placeLabel(this, "101", dialogUnits(39, 6, 152, 8), QString());
  line2_ = placeLabel(this, "102", dialogUnits(39, 21, 152, 8), QString());
  bar_ = place<QProgressBar>(this, "131", dialogUnits(8, 46, 186, 14));
  bar_->setRange(0, kProgressRange);
  bar_->setValue(0);
  bar_->setTextVisible(false);
}

// Any item other than kItemLine1 goes to the second line.
void ProgressDialog::setLine(int item, const QString& text) { (item == kItemLine1 ? line1_ : line2_)->setText(text); }

void ProgressDialog::setPosition(int position) { bar_->setValue(position); }

void ProgressDialog::centreOnScreen() { centre(this); }

RestartDialog::RestartDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("RESTARTDLG");
  setWindowTitle("Restart");
  setFixedSize(dialogUnits(0, 0, 330, 119).size());
  placeIcon(this, 9, 14);
  place<QGroupBox>(this, "group", dialogUnits(40, 9, 280, 87));
  lines_[0] = placeLabel(this, "101", dialogUnits(50, 18, 260, 10),
                         "These files could not be removed because currently they are in use:");
  list_ = place<QListWidget>(this, "1002", dialogUnits(50, 30, 260, 51));
  // The list sorts on insertion, so files may be added in any order.
  list_->setSortingEnabled(true);
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  lines_[1] = placeLabel(this, "102", dialogUnits(50, 82, 260, 8),
                         "Your system has to be restarted to remove these locked files.");
  lines_[2] = placeLabel(this, "103", dialogUnits(40, 101, 160, 12), "Do you want to restart now ?");
  yes_ = place<QPushButton>(this, "1", dialogUnits(209, 101, 50, 14), "&Yes");
  no_ = place<QPushButton>(this, "2", dialogUnits(270, 101, 50, 14), "&No");
  yes_->setDefault(true);
  // Accept and reject end exec() with the result that askRestart turns into its bool. Closing the
  // dialog without a button also rejects.
  connect(yes_, &QPushButton::clicked, this, &QDialog::accept);
  connect(no_, &QPushButton::clicked, this, &QDialog::reject);
  centre(this);
}

void RestartDialog::addLockedFile(const QString& path) {
  // The search compares the whole text, so a path reported twice keeps a single row.
  if (list_->findItems(path, Qt::MatchExactly).isEmpty()) list_->addItem(path);
}

// Items 101 to 103 map to indexes 0 to 2. There is no range check, so callers must pass one of
// these three ids.
void RestartDialog::setItemText(int item, const QString& text) { lines_[item - kItemLine1]->setText(text); }

void RestartDialog::setButtonTexts(const QString* yes, const QString* no) {
  // A null pointer keeps the present text, whereas an empty string would blank the button.
  if (yes != nullptr) yes_->setText(*yes);
  if (no != nullptr) no_->setText(*no);
}

}  // namespace retrax
