// The teach-in window TTeachinForm: the format choice and the zero point,
// then the recording controls (tool, lift or lower, spindle, coolant, feed,
// line, arc, take over, delete, program end), the list of program lines,
// saving and the end.
#pragma once

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTimer;
class TVarEdit;

class TTeachinForm final : public QDialog {
 public:
  TTeachinForm();

  QListWidget* ListBox1;
  QGroupBox* Panel1;
  QRadioButton* rbHPGL;
  QRadioButton* rbBohren;
  QRadioButton* rbDINISO;
  QPushButton* Button1;
  QPushButton* Button2;
  QGroupBox* Panel2;
  QRadioButton* ToolButtons[10];  // RadioButton1..10
  QRadioButton* RadioButton11;
  QRadioButton* RadioButton12;
  QCheckBox* CheckBox1;
  QCheckBox* CheckBox2;
  QLabel* Label1;
  TVarEdit* VarEdit1;
  QPushButton* Button3;
  QPushButton* Button7;
  QPushButton* Button4;
  QPushButton* Button5;
  QPushButton* Button6;
  QPushButton* BitBtn1;
  QPushButton* EndeBtn;
  QTimer* Timer1;

 protected:
  // Esc acts as the Ende button.
  void reject() override;
};
