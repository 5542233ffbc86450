// The message window TEMeldForm: the text of an external message in Label1,
// its picture in EMeldBild (in Panel1), a stop sign beside it and the OK
// button OKBtn, at the places of its form.
#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

class TEMeldForm final : public QDialog {
 public:
  TEMeldForm();
  QLabel* Label1;
  QFrame* Panel1;
  QLabel* EMeldBild;
  QLabel* Image1;
  QPushButton* OKBtn;
};
