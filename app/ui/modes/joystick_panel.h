// The joystick jogging panel TManJoyPanel ("Manuell Fahren (Joystick)"): the
// store mode (Label1), the machine (AbsPosX..Z) and workpiece positions
// (RelPosX..Z), "Ende" (endebtn, modal result 2) and "Stop" (stopbtn).
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class TManJoyPanel final : public QDialog {
 public:
  TManJoyPanel();
  QLabel* Label1 = nullptr;
  QLabel* AbsPos[3] = {};
  QLabel* RelPos[3] = {};
  QPushButton* endebtn = nullptr;
  QPushButton* stopbtn = nullptr;

 protected:
  // Closing the panel is "Ende", which a moving machine does not offer.
  void reject() override;
};
