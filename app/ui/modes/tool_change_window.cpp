// The tool-change window.
#include "ui/modes/tool_change_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/base/param_table.h"
#include "modes/tool_change/tool_change.h"
#include "modes/tool_change/tool_window.h"
#include "ui/modes/qt_mode_windows.h"
#include "ui/qt_text.h"

// Runs the tool-change dialog: ToolWindowCreated supplies the starting states, the constructor
// builds one row per tool, and clicks go to ToolWindowClick with the control, the tool and whether
// a change is running. The enabled state of the Stop button is that running flag: SetRunning sets
// it, and the click handlers and reject() read it. The window registers itself with QtModeWindows
// once it is built and withdraws in its destructor.
TToolChangeWindow::TToolChangeWindow(bool mainColletEnabled, QWidget* owner) : QDialog(owner) {
  setObjectName("Twerkwaehlenform");
  setWindowTitle(QString::fromUtf8("Werkzeug w\u00e4hlen"));
  const TToolWindowStart start = ToolWindowCreated(mainColletEnabled);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel("Vermessen", this), 0, 2);
  grid->addWidget(new QLabel("Aufnehmen", this), 0, 3);
  for (int32_t tool = 1; tool <= kToolCount; ++tool) {
    // Tools count from 1 and the name table from 0. Grid row 0 holds the headings, so the tool
    // number is also its row.
    auto* name = new QLabel(FromCp1252(gToolNames[tool - 1]), this);
    name->setObjectName(QString("Label%1").arg(tool));
    // The offsets keep a row's object names apart: tool 3 has Label3, Label13, BitBtn13 and
    // BitBtn33.
    auto* select = MakeButton(QString("Label%1").arg(10 + tool), QString::number(tool), QString());
    select->setFlat(true);
    auto* measure = MakeButton(QString("BitBtn%1").arg(10 + tool), "L", "Werkzeug vermessen");
    measure->setEnabled(start.measureEnabled);
    auto* grab = MakeButton(QString("BitBtn%1").arg(30 + tool), "+", "Werkzeug aufnehmen");
    connect(select, &QPushButton::clicked, this,
            [this, tool] { ToolWindowClick(TToolControl::Select, tool, stopButton_->isEnabled()); });
    connect(measure, &QPushButton::clicked, this,
            [this, tool] { ToolWindowClick(TToolControl::Measure, tool, stopButton_->isEnabled()); });
    connect(grab, &QPushButton::clicked, this,
            [this, tool] { ToolWindowClick(TToolControl::Grab, tool, stopButton_->isEnabled()); });
    grid->addWidget(select, tool, 0);
    grid->addWidget(name, tool, 1);
    grid->addWidget(measure, tool, 2);
    grid->addWidget(grab, tool, 3);
  }
  auto* release = MakeButton("BitBtn1", "Ablegen", "Werkzeug ablegen");
  connect(release, &QPushButton::clicked, this,
          [this] { ToolWindowClick(TToolControl::Release, 0, stopButton_->isEnabled()); });
  auto* collet = MakeButton("SpeedBtn1", "Spannzange", "Spannzange auf/zu");
  collet->setCheckable(true);
  collet->setEnabled(start.colletEnabled);
  // setChecked shows the collet's present state without emitting clicked, so opening the window
  // does not operate it.
  collet->setChecked(start.colletDown);
  connect(collet, &QPushButton::clicked, this,
          [this] { ToolWindowClick(TToolControl::Collet, 0, stopButton_->isEnabled()); });
  okButton_ = MakeButton("OkBtn", "OK", QString::fromUtf8("Fenster schlie\u00dfen"));
  connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
  stopButton_ = MakeButton("StopBtn", "&Stop", "Maschine stoppen");
  stopButton_->setEnabled(false);
  connect(stopButton_, &QPushButton::clicked, this, [] { AbortToolChange(); });
  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {release, collet, okButton_, stopButton_}) buttons->addWidget(button);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  // Registration comes last because SetRunning uses both buttons without a null check.
  QtModeWindows().SetToolWindow(this);
}

TToolChangeWindow::~TToolChangeWindow() {
  // Withdrawn first, so that ToolWindowClosed and whatever it calls no longer find a
  // half-destroyed window here.
  QtModeWindows().SetToolWindow(nullptr);
  ToolWindowClosed();
}

QPushButton* TToolChangeWindow::MakeButton(const QString& name, const QString& text, const QString& hint) {
  auto* button = new QPushButton(text, this);
  button->setObjectName(name);
  if (!hint.isEmpty()) button->setToolTip(hint);
  // Push buttons in a dialog are auto-default, so Enter could press one and start a tool action.
  button->setAutoDefault(false);
  return button;
}

void TToolChangeWindow::SetRunning(bool running) {
  // OK and Stop are always set to opposite states, so the window offers either leaving or
  // stopping.
  stopButton_->setEnabled(running);
  okButton_->setEnabled(!running);
}

void TToolChangeWindow::reject() {
  // While a change runs, Esc and the title bar's close button have no effect.
  if (!stopButton_->isEnabled()) QDialog::reject();
}

void ShowToolChangeWindow(QWidget* owner, bool mainColletEnabled) {
  TToolChangeWindow window(mainColletEnabled, owner);
  // exec() blocks until the dialog closes. The window is then destroyed on return, so
  // ToolWindowClosed has run before the caller continues.
  window.exec();
}
