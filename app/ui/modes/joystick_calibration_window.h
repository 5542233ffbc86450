// The joystick calibration window Tjoycal ("Joystick calibrieren"): the four
// instructions Label1..Label8, "Abbruch" (cancelbtn, modal result 2), "Ok"
// (okbtn, 1) and "Sichern" (savebtn), which saves the parameter files.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class Tjoycal final : public QDialog {
 public:
  Tjoycal();
  QLabel* Labels[9] = {};  // Label1..Label8 at 1..8
  QPushButton* cancelbtn = nullptr;
  QPushButton* okbtn = nullptr;
  QPushButton* savebtn = nullptr;
};
