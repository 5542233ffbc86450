// The position window.
#include "ui/windows/position_window.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>

#include "core/base/controller_status.h"
#include "core/params/registry_settings.h"
#include "core/seams/windows.h"
#include "platform/qt_window_placement.h"
#include "ui/main_window.h"
#include "ui/main_window_components.h"
#include "ui/texts/language_texts.h"
#include "ui/windows/position_texts.h"
#include "ui/windows/window_place.h"

namespace {

// Builds, places and updates the window of axis positions. ShowPositionWindow makes a fresh
// TPosInfo, finds its place and fills it from gMachinePos; later values come through
// UpdatePositionWindow, which sends axis 0..3 to the digits and axis 4 to the fourth axis's
// letter. The destructor writes the place that the next ShowPositionWindow reads.
constexpr int32_t kDefaultLeft = 1;
constexpr int32_t kDefaultTop = 100;
constexpr int32_t kFourthAxis = 3;
// Not an axis: with this number UpdatePositionWindow takes its value as a letter. It is also one
// past the last axis, so the loop and the range check use it as their bound.
constexpr int32_t kLetterAxis = 4;
constexpr int32_t kRowHeight = 40;

// Turns null by itself when the main window, as owner, deletes the window, so a later update finds
// null and not a dangling pointer.
QPointer<TPosInfo> gPosInfo;

QFrame* Panel(QWidget* parent, const char* name, int top) {
  auto* panel = new QFrame(parent);
  panel->setObjectName(name);
  panel->setGeometry(7, top, 220, 165);
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  // A child widget does not fill its background by default; without this the white set below would
  // not be painted.
  panel->setAutoFillBackground(true);
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, Qt::white);
  panel->setPalette(palette);
  return panel;
}

QLabel* Digits(QFrame* panel, const QString& name, const QString& text, int left, int width, int row,
               const QColor& colour, Qt::Alignment alignment) {
  auto* label = new QLabel(text, panel);
  label->setObjectName(name);
  // Four rows fit the panel's height of 165: row 3 starts at 4 + 3 * 40 = 124 and ends at 164.
  label->setGeometry(left, 4 + row * kRowHeight, width, kRowHeight);
  label->setAlignment(alignment | Qt::AlignVCenter);
  QFont font("Arial");
  font.setBold(true);
  font.setPixelSize(32);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  return label;
}

}  // namespace

TPosInfo::TPosInfo(QWidget* owner) : QWidget(owner) {
  setObjectName("TPosInfo");
  setWindowTitle("Positionsanzeige");
  // With CustomizeWindowHint only the hints named here apply, so the title bar has no close box.
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFixedSize(234, 353);
  static const char* const kLetters[] = {"X", "Y", "Z", "4"};
  static const char* const kAxes[] = {"X", "Y", "Z", "4"};
  // The labels are children of these panels and the panels of this window, so Qt deletes them all;
  // the arrays only point to them.
  QFrame* absolute = Panel(this, "AbsPosPanel", 7);
  QFrame* relative = Panel(this, "RelPosPanel", 181);
  for (int axis = 0; axis < 4; ++axis) {
    const auto index = static_cast<std::size_t>(axis);
    machineLetters[index] = Digits(absolute, QStringLiteral("Label%1").arg(10 + axis), kLetters[axis], 6, 34, axis,
                                   Qt::black, Qt::AlignLeft);
    machine[index] = Digits(absolute, QStringLiteral("Pos%1").arg(kAxes[axis]), "0.000", 40, 172, axis, Qt::black,
                            Qt::AlignRight);
    workpieceLetters[index] = Digits(relative, QStringLiteral("Label%1").arg(16 + axis), kLetters[axis], 6, 34, axis,
                                     Qt::gray, Qt::AlignLeft);
    workpiece[index] = Digits(relative, QStringLiteral("RPos%1").arg(kAxes[axis]), "0.000", 40, 172, axis, Qt::gray,
                              Qt::AlignRight);
  }
  // Hides the fourth row of both panels, which the loop has just made with the stand-by letter 4.
  ShowFourthAxis(0);
}

// Runs for a deletion by the owner as well as by ClosePositionWindow, so the place is stored
// either way.
TPosInfo::~TPosInfo() { WriteWindowPlace(*this, setting::PosInfoLeft, setting::PosInfoTop); }

void TPosInfo::ShowPosition(int32_t axis, int32_t position_um) {
  // Keeps an axis without labels from indexing the arrays below.
  if (axis < 0 || axis >= kLetterAxis) return;
  const auto index = static_cast<std::size_t>(axis);
  const TPositionTexts texts = PositionTexts(axis, position_um);
  machine[index]->setText(QString::fromStdString(texts.machine));
  workpiece[index]->setText(QString::fromStdString(texts.workpiece));
  // setText only schedules a paint; repaint draws now, even if the caller does not get back to the
  // event loop soon.
  machine[index]->repaint();
  workpiece[index]->repaint();
}

void TPosInfo::ShowFourthAxis(int32_t letter) {
  const auto index = static_cast<std::size_t>(kFourthAxis);
  if (letter != 0) {
    // The low byte is taken as a Latin-1 code: 65 shows A.
    const QString text(QChar(static_cast<char16_t>(letter & 0xFF)));
    machineLetters[index]->setText(text);
    workpieceLetters[index]->setText(text);
  }
  for (QLabel* label : {machineLetters[index], workpieceLetters[index], machine[index], workpiece[index]}) {
    label->setVisible(letter != 0);
  }
}

namespace {

// The main window's menu, tool and button bars: from its top to the preview.
QRect MainWindowBars() {
  TTorvik* main = MainWindow();
  if (main == nullptr) return {};
  const QRect frame = main->frameGeometry();
  const auto* preview = qobject_cast<QWidget*>(main->Component(kPreviewName));
  if (preview == nullptr || !preview->isVisible()) return frame;
  // A top-level window's frameGeometry is in screen coordinates, so the preview's top is mapped to
  // them too.
  const int previewTop = preview->mapToGlobal(QPoint(0, 0)).y();
  // QRect's corners are inclusive: a preview that starts at y 180 gives a bottom of 179.
  return QRect(frame.topLeft(), QPoint(frame.right(), previewTop - 1));
}

}  // namespace

void ShowPositionWindow() {
  // An open window goes first, so its destructor has written its place before StoredWindowPlace
  // reads the settings.
  ClosePositionWindow();
  gPosInfo = new TPosInfo(MainWindow());
  // Its stored place when the whole window lies on a screen there and
  // covers neither the main window nor another window shown (the
  // controller's status window); else beside the main window; where the
  // screen has no room for that (1280 x 800), over the preview, below the
  // main window's bars, left of the status window.
  platform::MoveFloatingWindow(
      *gPosInfo, StoredWindowPlace(setting::PosInfoLeft, setting::PosInfoTop, QPoint(kDefaultLeft, kDefaultTop)),
      MainWindowBars());
  ApplyLanguageTexts(TUiForm::PositionWindow, *gPosInfo);
  gPosInfo->show();
  gPositionWindowOpen = 1;
  // The fourth axis's digits are filled too, but stay hidden until a call with axis 4 brings a
  // letter.
  for (int32_t axis = 0; axis < kLetterAxis; ++axis) UpdatePositionWindow(axis, gMachinePos[axis]);
}

void ClosePositionWindow() {
  // Deleting null does nothing, so this also works with no window open.
  delete gPosInfo.data();
  gPosInfo = nullptr;
  gPositionWindowOpen = 0;
}

void UpdatePositionWindow(int32_t axis, int32_t value) {
  if (gPosInfo == nullptr) return;
  if (axis == kLetterAxis) {
    gPosInfo->ShowFourthAxis(value);
  } else {
    // Other numbers, negative ones included, end here too, and ShowPosition ignores them.
    gPosInfo->ShowPosition(axis, value);
  }
}

TPosInfo* PositionWindow() { return gPosInfo.data(); }
