// The movement window of the machine modes.
#include "ui/modes/move_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "modes/move_window_stop.h"
#include "ui/qt_text.h"

namespace {

// Builds the dialog that shows a message and a Stop button while a mode moves the machine. Caption
// and message come from the mode's text, converted from CP1252, or from a default when they are
// empty. The Stop button and reject both pass the stored window_ to StopMoveWindow, and neither
// closes the dialog.
constexpr int32_t kCaptionTable = 5;
constexpr int32_t kMessageCaption = 4;  // "Meldung"
constexpr int32_t kButtonTable = 3;
constexpr int32_t kStopCaption = 1;  // "Stop"
// Label1 as the form was designed; the modes put their own message there.
constexpr const char* kDesignedMessage = "Referenzfahrt l\u00e4uft...";

}  // namespace

TFahrMeldung::TFahrMeldung(TModeWindow window, const TMoveWindowText& text, QWidget* owner)
    : QDialog(owner), window_(window) {
  setObjectName("TFahrMeldung");
  setWindowTitle(text.caption.empty() ? UiQText(kCaptionTable, kMessageCaption) : FromCp1252(text.caption));
  auto* label1 = new QLabel(text.message.empty() ? QString(kDesignedMessage) : FromCp1252(text.message), this);
  label1->setObjectName("Label1");
  label1->setAlignment(Qt::AlignCenter);
  label1->setMinimumWidth(280);
  auto* stop = new QPushButton(UiQText(kButtonTable, kStopCaption), this);
  stop->setObjectName("BitBtn1");
  connect(stop, &QPushButton::clicked, this, [this] { StopMoveWindow(window_); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(stop);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label1);
  layout->addLayout(buttons);
}

// QDialog::reject is deliberately not called: it would hide the dialog and end its modal loop
// before the mode has closed it.
void TFahrMeldung::reject() { StopMoveWindow(window_); }
