// The message window TEMeldForm: the text of an external message in Label1
// and its picture in EMeldBild.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class TEMeldForm final : public QDialog {
 public:
  TEMeldForm();
  QLabel* Label1;
  QLabel* EMeldBild;
  QPushButton* BitBtn1;
};
