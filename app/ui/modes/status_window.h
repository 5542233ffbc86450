// The status window TSteuerung ("Statusinformationen"): the controller's
// firmware version and date, its number, the machine and spindle running
// times, the buffer underruns, the soft PLC, the program's version and date
// and the size of the session log; BitBtn1 closes it.
#pragma once

#include <QDialog>

#include "modes/special/special_windows.h"

class QLabel;

class TSteuerung final : public QDialog {
 public:
  // extendedView: the buffer-underrun row (Label10, Label13) is shown.
  explicit TSteuerung(bool extendedView);
  QLabel* ValueLabel(TStatusLabel label) const { return values_[static_cast<int32_t>(label)]; }

 private:
  QLabel* values_[kStatusLabelCount] = {};
};
