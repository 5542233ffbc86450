// The selection window of the first start and its timer.
#include "setupdlg/typwahl_form.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/base/protocol_trace.h"
#include "core/seams/progress_window.h"
#include "ui/dialogs/dialog_service.h"

namespace {

// Builds the window with its two choosers and runs it from a polling timer, not from the code that
// creates it. The constructor only prepares the widgets and starts the timer; the timer's handler
// sees a request flag, runs the window modally and hands the outcome to MachineTypeChosen.
// TQtMachineTypeWindow owns the current form and replaces or drops it on demand.
constexpr int kWidth = 500;
constexpr int kHeight = 360;
constexpr int kTimerInterval_ms = 5;

// The label has no parent yet; the panel takes ownership when the label is added to its layout.
QLabel* NamedLabel(const char* name, const char* text) {
  auto* label = new QLabel(QString::fromUtf8(text));
  label->setObjectName(name);
  return label;
}

}  // namespace

TTypwahlForm::TTypwahlForm(const std::vector<std::string>& languages, int32_t language,
                           const std::vector<std::string>& machines) {
  setWindowTitle("Torvik");
  // CustomizeWindowHint turns off the default title bar hints, so only the title is asked for and
  // no close button.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  resize(kWidth, kHeight);
  auto* panel = new QWidget;
  panel->setObjectName("Panel1");
  auto* column = new QVBoxLayout(panel);
  QLabel* languageLabels[] = {NamedLabel("Label1", "Bitte w\u00e4hlen Sie die Sprache...."),
                              NamedLabel("Label2", "Please select your language....")};
  CBSprache = new QComboBox;
  CBSprache->setObjectName("CBSprache");
  QLabel* machineLabels[] = {NamedLabel("Label3", "Bitte Maschinentyp w\u00e4hlen...."),
                             NamedLabel("Label4", "Please select your machine type....")};
  CBMaschine = new QComboBox;
  CBMaschine->setObjectName("CBMaschine");
  for (QLabel* label : languageLabels) column->addWidget(label);
  column->addWidget(CBSprache);
  for (QLabel* label : machineLabels) column->addWidget(label);
  column->addWidget(CBMaschine);
  column->addStretch(1);
  for (const std::string& name : languages) CBSprache->addItem(QString::fromStdString(name));
  // With no languages the index stays at -1.
  CBSprache->setCurrentIndex(language);
  // This must follow the addWidget calls: a widget without a parent would open as a window of its
  // own when made visible. An empty list hides its labels and box, but the box still exists for
  // Timer1Timer to read.
  for (QWidget* widget : {static_cast<QWidget*>(languageLabels[0]), static_cast<QWidget*>(languageLabels[1]),
                          static_cast<QWidget*>(CBSprache)}) {
    widget->setVisible(!languages.empty());
  }
  for (const std::string& name : machines) CBMaschine->addItem(QString::fromStdString(name));
  CBMaschine->setCurrentIndex(0);
  for (QWidget* widget : {static_cast<QWidget*>(machineLabels[0]), static_cast<QWidget*>(machineLabels[1]),
                          static_cast<QWidget*>(CBMaschine)}) {
    widget->setVisible(!machines.empty());
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("OkBtn");
  buttons->button(QDialogButtonBox::Cancel)->setObjectName("CancelBtn");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(panel, 1);
  layout->addWidget(buttons);
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  // Runs from construction on, since the window is still hidden and only the handler shows it.
  Timer1->start(kTimerInterval_ms);
}

// Each request flag is cleared before its window is shown, since the state
// keeps stepping inside the modal loops.
void TTypwahlForm::Timer1Timer() {
  if (gShowMachineTypeWindow) {
    gShowMachineTypeWindow = false;
    ProtocolNote("SelectMachineType");
    const bool ok = Dialogs().Exec(*this) == QDialog::Accepted;
    // -1 tells that no language was on offer.
    const int32_t language = CBSprache->count() > 0 ? CBSprache->currentIndex() : -1;
    // Called after a cancel too, with ok false. Without machines the index is -1 and the text is
    // empty.
    MachineTypeChosen(ok, language, CBMaschine->currentIndex(), CBMaschine->currentText().toStdString());
  }
  // Tested after the selection, so a progress request raised by then is served in the same tick.
  if (gShowSetupProgress) {
    gShowSetupProgress = false;
    ProgressWindows().ShowModal();
  }
}

TQtMachineTypeWindow::~TQtMachineTypeWindow() { delete form_; }

void TQtMachineTypeWindow::Create(const std::vector<std::string>& languages, int32_t language,
                                  const std::vector<std::string>& machines) {
  // Lets go of an earlier form, so that form_ never loses one that is still owned.
  Destroy();
  form_ = new TTypwahlForm(languages, language, machines);
}

// Deferred: the state may end inside the window's own timer handler.
void TQtMachineTypeWindow::Destroy() {
  if (form_ != nullptr) form_->deleteLater();
  // Cleared at once, so the destructor can't delete a form that is already due for deletion.
  form_ = nullptr;
}
