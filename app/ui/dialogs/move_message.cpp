// The movement window.
#include "ui/dialogs/move_message.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/base/state_requests.h"
#include "core/base/state_stack.h"
#include "core/seams/job_control.h"
#include "core/seams/mode_control.h"
#include "ui/qt_text.h"

namespace {

// Builds the movement window and turns its buttons into requests to the machine. Stop does not
// close the window: StopButtonClick runs the stop action if one is set, else it picks the abort
// from the state stack, and Esc takes the same path through reject(). OK only closes the window
// and aborts nothing. The collet button pushes a command state under the pusher set with
// SetColletPusher.
constexpr int32_t kCaptionTable = 5;
constexpr int32_t kMessageCaption = 4;
constexpr int32_t kColletCommand = 30;

}  // namespace

TFahrMeldung::TFahrMeldung() {
  setObjectName("TFahrMeldung");
  setWindowTitle(UiQText(kCaptionTable, kMessageCaption));
  setMinimumWidth(320);
  Label1 = new QLabel(QString::fromUtf8("Referenzfahrt läuft..."), this);
  Label1->setObjectName("Label1");
  Label2 = new QLabel(this);
  Label2->setObjectName("Label2");
  spannzangebtn = new QPushButton(QString::fromUtf8("Spannzange"), this);
  spannzangebtn->setObjectName("spannzangebtn");
  spannzangebtn->setCheckable(true);
  BitBtn1 = new QPushButton("Stop", this);
  BitBtn1->setObjectName("BitBtn1");
  BitBtn2 = new QPushButton("OK", this);
  BitBtn2->setObjectName("BitBtn2");
  connect(BitBtn1, &QPushButton::clicked, this, [this] { StopButtonClick(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
  connect(spannzangebtn, &QPushButton::clicked, this, [this] { spannzangebtnClick(); });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(Label2);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(spannzangebtn);
  buttons->addStretch(1);
  buttons->addWidget(BitBtn1);
  buttons->addWidget(BitBtn2);
  layout->addLayout(buttons);
}

void TFahrMeldung::StopButtonClick() {
  // A set stop action replaces the choice by state altogether.
  if (stop_) {
    stop_();
    return;
  }
  // soPeek is read only under psMacro, to learn what the macro serves: psMacro over psJob cancels
  // the job, while psJob as the current state falls to the default and does nothing.
  switch (StateStackOp(soGet)) {
    case psHoming: ModeControl().AbortHoming(); break;
    case psMacro:
      // A macro stops with what it serves; one of its own (the session's
      // start and end macros) is cancelled, which stops its motion.
      switch (StateStackOp(soPeek)) {
        case psHoming: ModeControl().AbortHoming(); break;
        case psToolChange: ModeControl().AbortToolChange(); break;
        case psJob: JobControl().CancelJob(); break;
        default: JobControl().CancelMacro(); break;
      }
      break;
    case psPositionMove: ModeControl().AbortPositionMove(); break;
    case psToolChange: ModeControl().AbortToolChange(); break;
    default: break;
  }
}

void TFahrMeldung::spannzangebtnClick() {
  // Must stand before PushState, so that the push is made under this window's pusher.
  const TPushScope pushes(colletPusher_);
  // The number is written only after a successful push; a refused one leaves gCommandNumber as it
  // was.
  if (PushState(psCommand)) gCommandNumber = kColletCommand;
}
