// The motor-test window.
#include "ui/modes/motor_test_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <utility>

#include "modes/special/special.h"
#include "ui/modes/mode_buttons.h"

namespace {

// Four digits before the point.
constexpr double kFieldMaximum = 9999.99;
// The ramp and the pause stop here; setValue cuts a larger starting value down to it.
constexpr int kIntegerMaximum = 9999;

// A field of the window: named as its component, from 0 to its maximum.
template <typename TField, typename TValue>
TField* MakeField(QWidget* parent, const char* name, TValue maximum, TValue value) {
  auto* field = new TField(parent);
  field->setObjectName(name);
  // The range must come before the value, because setValue clamps to the range in force. Qt's
  // default top for an integer field is 99, so a ramp of 500 set first would end as 99.
  field->setRange(0, maximum);
  field->setValue(value);
  return field;
}

}  // namespace

TMotortestform::TMotortestform(const TMotorTestFields& fields, bool fourthAxis) {
  setObjectName("TMotortestform");
  setWindowTitle("Motortest");
  auto* heading = new QLabel("Geschwindigkeitstest der Motoren", this);
  heading->setObjectName("Label1");
  achse = new QComboBox(this);
  achse->setObjectName("achse");
  achse->addItems({"X", "Y", "Z", "XY"});
  if (fourthAxis) achse->addItem("4");
  // Without the fourth axis the list has 4 items, so axis 4 falls back to index 0, "X"; with it,
  // index 4 selects "4".
  achse->setCurrentIndex(fields.axis < achse->count() ? fields.axis : 0);
  ges = MakeField<QDoubleSpinBox>(this, "ges", kFieldMaximum, fields.speed_mm_s);
  rampe = MakeField<QSpinBox>(this, "rampe", kIntegerMaximum, fields.ramp_ms);
  weg = MakeField<QDoubleSpinBox>(this, "weg", kFieldMaximum, fields.distance_mm);
  pause = MakeField<QSpinBox>(this, "pause", kIntegerMaximum, fields.pause_ms);
  auto* form = new QFormLayout;
  const std::pair<const char*, QWidget*> rows[] = {
      {"Achse", achse}, {"Geschwindigkeit (mm/s)", ges}, {"Rampe (ms)", rampe}, {"Wegstrecke (mm)", weg},
      {"Pausenzeit (ms)", pause}};
  // Label1 is the heading, so the row captions run from Label2 (Achse) to Label6 (Pausenzeit), the
  // names the form's text table uses.
  int number = 2;
  for (const auto& [caption, field] : rows) {
    auto* label = new QLabel(caption, this);
    label->setObjectName(QString("Label%1").arg(number++));
    form->addRow(label, field);
  }
  StopBtn = MakeButton(this, "StopBtn", "Stop");
  FahrBtn = MakeButton(this, "FahrBtn", "Fahren");
  EndeBtn = MakeButton(this, "EndeBtn", "Ende");
  connect(StopBtn, &QPushButton::clicked, this, [] { StopMotorTest(); });
  connect(FahrBtn, &QPushButton::clicked, this, [] { StartMotorTestMove(); });
  // The test is ended before the dialog closes. It closes through done, not reject, because reject
  // itself clicks this button.
  connect(EndeBtn, &QPushButton::clicked, this, [this] {
    EndMotorTest();
    done(1);
  });
  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {StopBtn, FahrBtn, EndeBtn}) buttons->addWidget(button);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading);
  layout->addLayout(form);
  layout->addLayout(buttons);
}

// Gives back the wait cursor if the window goes while a test runs. The buttons still exist here,
// as child widgets are deleted later, in the base destructor.
TMotortestform::~TMotortestform() { SetRunning(false); }

TMotorTestFields TMotortestform::Fields() const {
  // The values are matched by position, so their order must follow the members of
  // TMotorTestFields.
  return {ges->value(), rampe->value(), weg->value(), pause->value(), achse->currentIndex()};
}

void TMotortestform::SetRamp(int32_t ramp_ms) { rampe->setValue(ramp_ms); }

void TMotortestform::SetRunning(bool running) {
  FahrBtn->setEnabled(!running);
  EndeBtn->setEnabled(!running);
  StopBtn->setEnabled(running);
  // Qt stacks override cursors, and each one set needs one restore. Repeated calls with the same
  // state therefore stop here, after the buttons are updated.
  if (running == hourglass_) return;
  hourglass_ = running;
  if (running) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

void TMotortestform::reject() {
  // The click runs the same steps as the button, EndMotorTest and then done(1); with the button
  // disabled the window stays open.
  if (EndeBtn->isEnabled()) EndeBtn->click();
}
