// The digitizing window TMessForm: the area, spacing and heights as typed
// fields, the corner buttons, the run's buttons, the point counter, the
// machine position and the probe LED, and the group that saves, loads,
// exports and transforms the grid.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;
class QToolButton;
class TAutoLed;
class TVarEdit;

class TMessForm final : public QDialog {
 public:
  TMessForm();

  // minx, miny, maxx, maxy, diffx, diffy, startz, hochz.
  TVarEdit* Fields[8];
  QPushButton* AnfahrBtn1;
  QPushButton* AnfahrBtn2;
  QCheckBox* cbmvorrueck;
  QLabel* Label11;
  TAutoLed* led;
  QPushButton* StartBtn;
  QPushButton* StopBtn;
  QPushButton* EndeBtn;
  QLabel* AbsPos[3];
  QPushButton* LadBtn;
  QPushButton* SpeichBtn1;
  QPushButton* SpeichBtn2;
  QCheckBox* cbkreuz;
  QCheckBox* cbvorrueck;
  // minvertbtn, mduprebtn, mduplibtn, mdupobbtn, mdupunbtn.
  QToolButton* TransformBtns[5];
  QTimer* Timer1;

 protected:
  // Esc and the close box act as the Ende button.
  void reject() override;
};
