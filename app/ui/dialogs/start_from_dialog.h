// The start-from dialog Tstartab: where a job is to begin. RadioButton1 a
// percentage of the job (VarEdit1), RadioButton2 the line marked in the
// NC-file line list, RadioButton3 a percentage before the abort point
// (VarEdit2), RadioButton4 a number of lines before it (VarEdit3); Start
// (BitBtn1) or Abbruch (BitBtn2).
#pragma once

#include <QDialog>

#include <cstdint>
#include <optional>

class QLabel;
class QPushButton;
class QRadioButton;
class TVarEdit;

class Tstartab final : public QDialog {
 public:
  explicit Tstartab(QWidget* owner = nullptr);
  QLabel* Label1;
  QRadioButton* RadioButton1;
  QRadioButton* RadioButton2;
  QRadioButton* RadioButton3;
  QRadioButton* RadioButton4;
  TVarEdit* VarEdit1;
  TVarEdit* VarEdit2;
  TVarEdit* VarEdit3;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;
};

struct TStartFromChoice {
  int32_t mode;   // 1..4, by the checked button
  int32_t value;  // its field's integer, or the marked line's number
};

// Made, labelled (form 21) and shown modally: the marked-line choice only
// with markedLine (the line list is shown), the abort-point choices and their
// fields only with resumePoint. The choice on Start, nothing on Abbruch.
std::optional<TStartFromChoice> AskStartFrom(bool markedLine, bool resumePoint);
