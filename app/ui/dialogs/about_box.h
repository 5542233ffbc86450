// The About box TAboutBox: the program's picture (Image1), product name
// (Label1), release date (Label10) and version (Label11). A double click on
// the picture opens the hidden functions.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class TAboutBox final : public QDialog {
 public:
  TAboutBox();
  QLabel* Image1;
  QLabel* Label1;
  QLabel* Label10;
  QLabel* Label11;
  QPushButton* BitBtn1;

  // The parameter dialog's page TSSystem and the extended status view; with
  // macros the macro menu and page; the position check in the menu.
  static void Image1Click();
};

// UeberTorvik1Click: the About box, modal.
void ShowAboutBox();
