// The job progress dialog.
#include "ui/job/job_progress_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/base/protocol_trace.h"
#include "core/base/session_log.h"
#include "core/params/registry_settings.h"
#include "core/seams/windows.h"
#include "job/runner/job_runner.h"
#include "ui/widgets/key_stroke.h"
#include "ui/widgets/windows_keys.h"
#include "ui/windows/window_place.h"

namespace {

// Shows a job in progress and passes the user's wishes on to the job runner, keeping no job state
// of its own. Buttons and number-pad keys end in calls that cancel, resume or restart the job or
// set an override key. Key events are first mapped to virtual keys, and those the dialog has no
// use for go on to QDialog. The window's place is restored when the dialog is made and stored when
// it is destroyed.
constexpr int kClientWidth = 349;
constexpr int kClientHeight = 201;

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, Qt::Alignment alignment) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setAlignment(alignment | Qt::AlignVCenter);
  return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  // Qt makes buttons in a dialog auto-default, so whichever had the focus would take the Enter
  // key. With that off, Enter belongs to WeiterBtn, the default button set in the constructor.
  button->setAutoDefault(false);
  return button;
}

// The Windows codes of the pad digits follow Numpad0 in order, so adding the digit gives its key.
constexpr int32_t kNumpad2 = vk::Numpad0 + 2;
constexpr int32_t kNumpad4 = vk::Numpad0 + 4;
constexpr int32_t kNumpad6 = vk::Numpad0 + 6;
constexpr int32_t kNumpad8 = vk::Numpad0 + 8;

// The pad key of the event when it is one of the dialog's; 0 for every
// other key, which goes on to the dialog's own handling.
int32_t OverrideKeyOf(const QKeyEvent& event) {
  const int32_t key = VirtualKeyOf(event.key(), event.modifiers());
  for (const int32_t padKey : {vk::Add, vk::Subtract, kNumpad2, kNumpad4, kNumpad6, kNumpad8}) {
    if (key == padKey) return key;
  }
  // 0 can stand for no match because none of the six codes is 0.
  return 0;
}

}  // namespace

TPlottenPanel::TPlottenPanel() {
  setObjectName("TPlottenPanel");
  setWindowTitle(QString::fromUtf8("Arbeitsprozeß"));
  // No border icons.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  StopBtn = MakeButton(this, "StopBtn", "Stop");
  Label1 = MakeLabel(this, "Label1", "Fortschritt", Qt::AlignLeft);
  Label2 = MakeLabel(this, "Label2", "0%", Qt::AlignRight);
  Label3 = MakeLabel(this, "Label3", "Vorschub", Qt::AlignLeft);
  Label5 = MakeLabel(this, "Label5", "Spindel", Qt::AlignLeft);
  BtnFOMinus = MakeButton(this, "BtnFOMinus", "-");
  BtnFOPlus = MakeButton(this, "BtnFOPlus", "+");
  BtnSOPlus = MakeButton(this, "BtnSOPlus", "+");
  BtnSOMinus = MakeButton(this, "BtnSOMinus", "-");
  Label4 = MakeLabel(this, "Label4", "100%", Qt::AlignRight);
  Label6 = MakeLabel(this, "Label6", "100%", Qt::AlignRight);
  WeiterBtn = MakeButton(this, "WeiterBtn", "Fortsetzen");
  ResetBtn = MakeButton(this, "ResetBtn", "Neustart");
  Label7 = MakeLabel(this, "Label7", QString::fromUtf8("Arbeitsprozeß läuft..."), Qt::AlignHCenter);
  WeiterBtn->setDefault(true);

  connect(StopBtn, &QPushButton::clicked, this, [this] { StopBtnClick(); });
  // The four override buttons share one handler, and each connection captures its button to tell
  // it which one was clicked.
  for (QPushButton* button : {BtnFOMinus, BtnFOPlus, BtnSOPlus, BtnSOMinus}) {
    connect(button, &QPushButton::clicked, this, [this, button] { BtnFOMinusClick(button); });
  }
  connect(WeiterBtn, &QPushButton::clicked, this, [] { RequestJobResume(); });
  connect(ResetBtn, &QPushButton::clicked, this, [] { RequestJobRestart(); });

  auto* grid = new QGridLayout;
  grid->addWidget(Label1, 0, 0);
  grid->addWidget(Label2, 0, 3);
  grid->addWidget(Label3, 1, 0);
  grid->addWidget(BtnFOMinus, 1, 1);
  grid->addWidget(BtnFOPlus, 1, 2);
  grid->addWidget(Label4, 1, 3);
  grid->addWidget(Label5, 2, 0);
  grid->addWidget(BtnSOMinus, 2, 1);
  grid->addWidget(BtnSOPlus, 2, 2);
  grid->addWidget(Label6, 2, 3);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(StopBtn);
  buttons->addStretch(1);
  buttons->addWidget(WeiterBtn);
  buttons->addWidget(ResetBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(Label7);
  layout->addLayout(buttons);
  resize(kClientWidth, kClientHeight);

  // A stored place replaces the screen centre where the dialog lies wholly on a screen there.
  RestoreWindowPlace(*this, setting::JobLeft, setting::JobTop);
  ProtocolNote("Plot dialog");
}

TPlottenPanel::~TPlottenPanel() {
  // Position is read in the destructor's body, while the QDialog base still exists, so it is
  // stored however the dialog came to its end.
  WriteSetting(setting::JobLeft, x(), 0, nullptr);
  WriteSetting(setting::JobTop, y(), 0, nullptr);
  ProtocolNote("Plot dialog end");
  Windows().HighlightFileListLine(0);
}

void TPlottenPanel::StopBtnClick() {
  SessionLog("Job canceled");
  // Only the runner is told; this handler does not close the window itself.
  CancelJob();
}

void TPlottenPanel::BtnFOMinusClick(QPushButton* sender) {
  // The sign of the code gives the direction and its size the row: 1 for Vorschub, 2 for Spindel.
  // BtnSOMinus therefore sends -2.
  if (sender == BtnFOMinus) SetJobOverrideKey(-1);
  if (sender == BtnFOPlus) SetJobOverrideKey(1);
  if (sender == BtnSOMinus) SetJobOverrideKey(-2);
  if (sender == BtnSOPlus) SetJobOverrideKey(2);
}

void TPlottenPanel::FormKeyDown(int32_t virtualKey) {
  // Pad 4 and 6 send the codes of the Vorschub buttons, pad 2 and 8 those of the Spindel buttons.
  // Plus and minus send 3 and -3, which no button does.
  switch (virtualKey) {
    case vk::Add: SetJobOverrideKey(3); break;
    case vk::Subtract: SetJobOverrideKey(-3); break;
    case kNumpad4: SetJobOverrideKey(-1); break;
    case kNumpad6: SetJobOverrideKey(1); break;
    case kNumpad2: SetJobOverrideKey(-2); break;
    case kNumpad8: SetJobOverrideKey(2); break;
    default: break;
  }
}

void TPlottenPanel::FormKeyUp(int32_t virtualKey) {
  // Only plus and minus send a code of their own on release, and 10 is none of the press codes.
  // Letting go of a digit key sends nothing.
  if (virtualKey == vk::Add || virtualKey == vk::Subtract) SetJobOverrideKey(10);
}

void TPlottenPanel::keyPressEvent(QKeyEvent* event) {
  const int32_t key = OverrideKeyOf(*event);
  if (key == 0) {
    // Keys outside the pad set must reach QDialog, or Enter would no longer press the default
    // button.
    QDialog::keyPressEvent(event);
    return;
  }
  // A held key repeats by itself in the runner; the system's repeats would
  // only restart it.
  if (!event->isAutoRepeat()) FormKeyDown(key);
  // A swallowed repeat is accepted as well, so that it does not travel on to a parent widget.
  event->accept();
}

void TPlottenPanel::keyReleaseEvent(QKeyEvent* event) {
  const int32_t key = OverrideKeyOf(*event);
  if (key == 0) {
    QDialog::keyReleaseEvent(event);
    return;
  }
  // While a key is held, auto-repeat can deliver releases too. Without this check a held plus key
  // would send 10 although it is still down.
  if (!event->isAutoRepeat()) FormKeyUp(key);
  event->accept();
}
