// The uninstaller's two dialogs, built in code from their templates: the
// progress dialog "UNINSTDLG" and the restart dialog "RESTARTDLG". Every
// control's objectName is its id in the template ("101", "131", "1002").
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace retrax {

class ProgressDialog final : public QDialog {
 public:
  explicit ProgressDialog(QWidget* parent = nullptr);

  void setLine(int item, const QString& text);
  void setPosition(int position);
  void centreOnScreen();

 private:
  QLabel* line1_;
  QLabel* line2_;
  QProgressBar* bar_;
};

class RestartDialog final : public QDialog {
 public:
  explicit RestartDialog(QWidget* parent = nullptr);

  // Adds a file to the sorted list, once.
  void addLockedFile(const QString& path);
  void setItemText(int item, const QString& text);
  void setButtonTexts(const QString* yes, const QString* no);

 private:
  QLabel* lines_[3];
  QListWidget* list_;
  QPushButton* yes_;
  QPushButton* no_;
};

}  // namespace retrax
