// The motor-test window TMotortestform ("Motortest"): the axis (achse), the
// speed (ges), ramp (rampe), distance (weg) and pause (pause), and the
// buttons "Fahren" (FahrBtn), "Stop" (StopBtn) and "Ende" (EndeBtn). Its
// logic is the motor test's (modes/special/special.h).
#pragma once

#include <QDialog>

#include "modes/special/special_windows.h"

class QComboBox;
class QDoubleSpinBox;
class QPushButton;
class QSpinBox;

class TMotortestform final : public QDialog {
 public:
  // fourthAxis: the item "4" is offered.
  TMotortestform(const TMotorTestFields& fields, bool fourthAxis);
  ~TMotortestform() override;

  TMotorTestFields Fields() const;
  void SetRamp(int32_t ramp_ms);
  // A test that runs: hourglass, Fahren and Ende disabled, Stop enabled.
  void SetRunning(bool running);

  QComboBox* achse = nullptr;
  QDoubleSpinBox* ges = nullptr;
  QSpinBox* rampe = nullptr;
  QDoubleSpinBox* weg = nullptr;
  QSpinBox* pause = nullptr;
  QPushButton* StopBtn = nullptr;
  QPushButton* FahrBtn = nullptr;
  QPushButton* EndeBtn = nullptr;

 protected:
  // Closing the window is "Ende", which a running test does not offer.
  void reject() override;

 private:
  bool hourglass_ = false;
};
